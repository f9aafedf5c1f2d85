#pragma once

// The floor the JPEG figures are measured against: the plainest libjpeg-turbo encode of BGRX
// rows on one thread, with what any careful caller keeps from picture to picture (one
// compressor, the row pointers, an output buffer that grows only when a picture does not fit).
// It frees and allocates nothing per picture once warm, as the program's encoder does, so the
// difference between the two is the program's own work.

#include "engine/Frame.h"

#include <cstddef>
#include <cstdint>
#include <cstdio> // jpeglib.h needs FILE
#include <vector>

#include <jpeglib.h>

namespace bench {

// Whether a JPEG was encoded in bands: it declares restart intervals (DRI) before its scan.
inline bool inBands(const std::vector<std::uint8_t>& jpeg)
{
    for (std::size_t i = 2; i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDD)
            return true;
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)
            return false;
    }
    return false;
}

class BareJpeg
{
public:
    BareJpeg()
    {
        m_cinfo.err = jpeg_std_error(&m_error);
        jpeg_create_compress(&m_cinfo);
        m_destination.self = this;
        m_destination.pub.init_destination = [](j_compress_ptr cinfo) {
            BareJpeg& self = *reinterpret_cast<Destination*>(cinfo->dest)->self;
            self.m_buffer.resize(self.m_buffer.empty() ? 64 * 1024 : self.m_buffer.size());
            cinfo->dest->next_output_byte = self.m_buffer.data();
            cinfo->dest->free_in_buffer = self.m_buffer.size();
        };
        m_destination.pub.empty_output_buffer = [](j_compress_ptr cinfo) -> boolean {
            BareJpeg& self = *reinterpret_cast<Destination*>(cinfo->dest)->self;
            const std::size_t used = self.m_buffer.size();
            self.m_buffer.resize(used * 2);
            cinfo->dest->next_output_byte = self.m_buffer.data() + used;
            cinfo->dest->free_in_buffer = self.m_buffer.size() - used;
            return TRUE;
        };
        m_destination.pub.term_destination = [](j_compress_ptr cinfo) {
            BareJpeg& self = *reinterpret_cast<Destination*>(cinfo->dest)->self;
            self.m_size = self.m_buffer.size() - cinfo->dest->free_in_buffer;
        };
        m_cinfo.dest = &m_destination.pub;
    }
    ~BareJpeg() { jpeg_destroy_compress(&m_cinfo); }
    BareJpeg(const BareJpeg&) = delete;
    BareJpeg& operator=(const BareJpeg&) = delete;

    // Quality as the program uses it, 4:2:0, every row handed over in one call.
    void encode(const engine::FrameView& frame, int quality)
    {
        m_rows.resize(static_cast<std::size_t>(frame.height));
        for (int y = 0; y < frame.height; ++y)
            m_rows[static_cast<std::size_t>(y)] = frame.row(y);
        m_cinfo.image_width = static_cast<JDIMENSION>(frame.width);
        m_cinfo.image_height = static_cast<JDIMENSION>(frame.height);
        m_cinfo.input_components = 4;
        m_cinfo.in_color_space = JCS_EXT_BGRX;
        jpeg_set_defaults(&m_cinfo);
        jpeg_set_quality(&m_cinfo, quality, TRUE);
        jpeg_start_compress(&m_cinfo, TRUE);
        while (m_cinfo.next_scanline < m_cinfo.image_height)
            jpeg_write_scanlines(&m_cinfo,
                                 m_rows.data() + m_cinfo.next_scanline,
                                 m_cinfo.image_height - m_cinfo.next_scanline);
        jpeg_finish_compress(&m_cinfo);
    }

    const std::uint8_t* data() const { return m_buffer.data(); }
    std::size_t size() const { return m_size; }

private:
    struct Destination
    {
        jpeg_destination_mgr pub;
        BareJpeg* self;
    };

    jpeg_compress_struct m_cinfo{};
    jpeg_error_mgr m_error{};
    Destination m_destination{};
    std::vector<JSAMPROW> m_rows;
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_size = 0;
};

} // namespace bench
