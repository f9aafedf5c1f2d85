/*
 * Wraps one libjpeg compress object whose error handler longjmps back into the constructor or into
 * compress, which then throw or return false. Output goes through a destination manager that
 * writes into, and grows, the vector the caller passes to compress. State keeps libjpeg's structs
 * behind a pointer, out of the header, and every callback finds its data by casting the pointer
 * libjpeg holds back to the wrapping struct.
 */
#include "JpegCompressor.h"

#include "Error.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include <jpeglib.h>

#include <jerror.h>

// libjpeg reports errors through a callback that must not return. Throwing a C++ exception
// from it would unwind through C frames built without unwind tables, so the callback longjmps
// instead, back into a small function whose locals are all trivial.

namespace engine {

namespace {

constexpr std::size_t InitialOutputSize = 64 * 1024;

struct JpegErrorManager
{
    // Must stay the first member, so that the jpeg_error_mgr pointer libjpeg holds can be cast
    // back to the whole struct.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Writes straight into the caller's vector, growing it in place.
struct VectorDestination
{
    // First member for the same reason: destination callbacks cast cinfo->dest back to
    // VectorDestination.
    jpeg_destination_mgr pub;
    std::vector<std::uint8_t>* out;
};

[[noreturn]] void jpegErrorExit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    // The text is formatted before the jump, so message() and the constructor's Error can read it
    // afterwards.
    err->pub.format_message(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Drops libjpeg's warnings and trace messages instead of printing them to stderr.
void jpegOutputMessage(j_common_ptr) {}

[[noreturn]] void jpegFail(j_compress_ptr cinfo, int code)
{
    cinfo->err->msg_code = code;
    cinfo->err->error_exit(reinterpret_cast<j_common_ptr>(cinfo));
    std::abort(); // error_exit never returns
}

void destinationInit(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<VectorDestination*>(cinfo->dest);
    // The jump is made outside the catch block, so longjmp never skips the destruction of a live
    // exception.
    bool failed = false;
    try {
        // Starts at the vector's existing capacity, at least 64 KiB, so a vector reused across
        // pictures usually needs no reallocation.
        dest->out->resize(std::max(dest->out->capacity(), InitialOutputSize));
    } catch (const std::exception&) {
        failed = true;
    }
    if (failed)
        jpegFail(cinfo, JERR_OUT_OF_MEMORY);
    dest->pub.next_output_byte = dest->out->data();
    dest->pub.free_in_buffer = dest->out->size();
}

// Called when the buffer is full: the whole current size has been written.
boolean destinationEmpty(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<VectorDestination*>(cinfo->dest);
    const std::size_t used = dest->out->size();
    bool failed = false;
    try {
        // Doubling: a full 64 KiB buffer grows to 128 KiB, and writing resumes at offset 65536.
        // The pointer is re-read from data() because the buffer may have moved.
        dest->out->resize(used * 2);
    } catch (const std::exception&) {
        failed = true;
    }
    if (failed)
        jpegFail(cinfo, JERR_OUT_OF_MEMORY);
    dest->pub.next_output_byte = dest->out->data() + used;
    dest->pub.free_in_buffer = dest->out->size() - used;
    return TRUE;
}

void destinationTerm(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<VectorDestination*>(cinfo->dest);
    // Shrinking never reallocates, so this cannot throw.
    dest->out->resize(dest->out->size() - dest->pub.free_in_buffer);
}

} // namespace

struct JpegCompressor::State
{
    jpeg_compress_struct cinfo{};
    JpegErrorManager err{};
    VectorDestination dest{};
};

JpegCompressor::JpegCompressor()
    : m_state(std::make_unique<State>())
{
    State& s = *m_state;
    s.cinfo.err = jpeg_std_error(&s.err.pub);
    s.err.pub.error_exit = jpegErrorExit;
    s.err.pub.output_message = jpegOutputMessage;
    // Jumped to if jpeg_CreateCompress fails. The constructor then throws, so the destructor does
    // not run for a half-built object.
    if (setjmp(s.err.jump))
        throw Error(
            ErrorKind::Other, Failure::EncoderInitFailed, {}, Cause::InDetail, s.err.message);
    jpeg_CreateCompress(&s.cinfo, JPEG_LIB_VERSION, sizeof(s.cinfo));
    s.dest.pub.init_destination = destinationInit;
    s.dest.pub.empty_output_buffer = destinationEmpty;
    s.dest.pub.term_destination = destinationTerm;
    s.cinfo.dest = &s.dest.pub;
}

JpegCompressor::~JpegCompressor()
{
    jpeg_destroy_compress(&m_state->cinfo);
}

std::string JpegCompressor::message() const
{
    return m_state->err.message;
}

bool JpegCompressor::compress(const FrameView& frame,
                              int quality,
                              unsigned restartInterval,
                              std::vector<std::uint8_t>& out)
{
    j_compress_ptr ci = &m_state->cinfo;
    // Re-armed on every call, because the constructor's jmp_buf belongs to a frame that has
    // returned. jpeg_abort_compress returns the object to idle, so the next call can start afresh.
    if (setjmp(m_state->err.jump)) {
        jpeg_abort_compress(ci);
        return false;
    }
    // Set on each call; the vector must live until compress returns.
    m_state->dest.out = &out;
    ci->image_width = static_cast<JDIMENSION>(frame.width);
    ci->image_height = static_cast<JDIMENSION>(frame.height);
    ci->input_components = 4;
    // A libjpeg-turbo colour space that reads the four-byte BGRX pixels directly.
    ci->in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(ci);
    // TRUE limits the quantization tables to baseline values.
    jpeg_set_quality(ci, quality, TRUE);
    ci->restart_interval = restartInterval;
    jpeg_start_compress(ci, TRUE);

    // Rows are passed in batches to cut per-call overhead. For a height of 70, the batches are 32,
    // 32 and 6.
    constexpr JDIMENSION Batch = 32;
    JSAMPROW rows[Batch];
    while (ci->next_scanline < ci->image_height) {
        const JDIMENSION first = ci->next_scanline;
        const JDIMENSION count = std::min(Batch, ci->image_height - first);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = frame.row(static_cast<int>(first + i));
        jpeg_write_scanlines(ci, rows, count);
    }
    jpeg_finish_compress(ci);
    return true;
}

} // namespace engine
