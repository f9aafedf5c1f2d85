/*
 * Loads a PNG stored as an RCDATA resource in the executable and decodes it with libpng's
 * simplified API into a top-down 32-bit DIB section whose colours are premultiplied by alpha.
 * draw() blends that bitmap, scaled, onto any DC. makeIcon() ignores the decoded bitmap and turns
 * the raw resource bytes into an icon. Every failure returns early and leaves the object without a
 * bitmap.
 */
#include "PngImage.h"

#include <png.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace forms::win32 {

PngImage::PngImage(const wchar_t* resourceName)
{
    const HMODULE module = GetModuleHandleW(nullptr);
    const HRSRC resource = FindResourceW(module, resourceName, MAKEINTRESOURCEW(10)); // RT_RCDATA
    if (!resource)
        return;
    const HGLOBAL loaded = LoadResource(module, resource);
    // The size is read even when locking fails; makeIcon() checks only m_data, so an icon can
    // still be made when decoding fails later.
    m_data = loaded ? LockResource(loaded) : nullptr;
    m_size = SizeofResource(module, resource);
    if (!m_data)
        return;

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, m_data, m_size))
        return;
    // BGRA matches the byte order of a 32-bit DIB, so each pixel is copied across unchanged apart
    // from premultiplying.
    image.format = PNG_FORMAT_BGRA;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = static_cast<LONG>(image.width);
    // A negative height makes the DIB top-down, matching the row order libpng writes with a row
    // stride of 0.
    info.bmiHeader.biHeight = -static_cast<LONG>(image.height);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    BitmapPtr bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap)
        return;
    // AlphaBlend with AC_SRC_ALPHA takes premultiplied colours.
    auto* out = static_cast<std::uint8_t*>(bits);
    // Example: a channel of 200 at alpha 128 becomes 200*128/255 = 100; alpha 255 leaves it
    // unchanged and alpha 0 gives black.
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        const unsigned alpha = pixels[i + 3];
        for (std::size_t c = 0; c < 3; ++c)
            out[i + c] = static_cast<std::uint8_t>(pixels[i + c] * alpha / 255);
        out[i + 3] = static_cast<std::uint8_t>(alpha);
    }
    // The members are set only after every step succeeds, so valid() stays false on any earlier
    // return.
    m_bitmap = std::move(bitmap);
    m_width = static_cast<int>(image.width);
    m_height = static_cast<int>(image.height);
}

void PngImage::draw(HDC dc, int left, int top, int width, int height) const
{
    if (!m_bitmap)
        return;
    const MemoryDcPtr memory(CreateCompatibleDC(dc));
    // Declared after the memory DC, so it is destroyed first and puts the old bitmap back before
    // the DC is deleted.
    const Selection selected(memory.get(), m_bitmap.get());
    BLENDFUNCTION blend{ AC_SRC_OVER, 0, 255, AC_SRC_ALPHA };
    SetStretchBltMode(dc, HALFTONE);
    AlphaBlend(dc, left, top, width, height, memory.get(), 0, 0, m_width, m_height, blend);
}

IconPtr PngImage::makeIcon() const
{
    if (!m_data)
        return nullptr;
    // The API takes a non-const pointer, hence the cast; widths of 0 keep the picture's own size.
    return IconPtr(CreateIconFromResourceEx(static_cast<PBYTE>(const_cast<void*>(m_data)),
                                            m_size,
                                            TRUE,
                                            0x00030000,
                                            0,
                                            0,
                                            LR_DEFAULTCOLOR));
}

} // namespace forms::win32
