#include "ScreencopyScreenGrabber.h"

#include "engine/Error.h"

#include "wlr-screencopy-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace platform {

namespace {

constexpr engine::Failure grabFailed = engine::Failure::ScreenUnreadable;
constexpr engine::Failure grabTimedOut = engine::Failure::CompositorCopyTimedOut;

engine::Error grabRefused()
{
    return engine::Error(engine::ErrorKind::Refused, engine::Failure::CompositorCopyFailed);
}

// What the compositor says about one copy, filled by the frame's events.
struct CopyState
{
    bool shmOffered = false;
    std::uint32_t format = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t stride = 0;
    std::uint32_t flags = 0;
    bool buffersListed = false;
    bool ready = false;
    bool failed = false;
};

void onBuffer(void* data,
              zwlr_screencopy_frame_v1*,
              std::uint32_t format,
              std::uint32_t width,
              std::uint32_t height,
              std::uint32_t stride)
{
    auto* state = static_cast<CopyState*>(data);
    state->shmOffered = true;
    state->format = format;
    state->width = width;
    state->height = height;
    state->stride = stride;
}

void onFlags(void* data, zwlr_screencopy_frame_v1*, std::uint32_t flags)
{
    static_cast<CopyState*>(data)->flags = flags;
}

void onReady(void* data, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t)
{
    static_cast<CopyState*>(data)->ready = true;
}

void onFailed(void* data, zwlr_screencopy_frame_v1*)
{
    static_cast<CopyState*>(data)->failed = true;
}

void onDamage(void*,
              zwlr_screencopy_frame_v1*,
              std::uint32_t,
              std::uint32_t,
              std::uint32_t,
              std::uint32_t)
{}

void onDmabuf(void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t) {}

void onBufferDone(void* data, zwlr_screencopy_frame_v1*)
{
    static_cast<CopyState*>(data)->buffersListed = true;
}

const zwlr_screencopy_frame_v1_listener frameListener = {
    onBuffer, onFlags, onReady, onFailed, onDamage, onDmabuf, onBufferDone,
};

// Destroys the frame object however the grab ends.
struct FrameGuard
{
    zwlr_screencopy_frame_v1* frame;
    ~FrameGuard() { zwlr_screencopy_frame_v1_destroy(frame); }
};

} // namespace

bool toBgrxInPlace(std::uint8_t* data,
                   int width,
                   int height,
                   std::size_t stride,
                   std::uint32_t format,
                   bool yInvert,
                   std::vector<std::uint8_t>& row)
{
    const bool swapRedBlue = format == WL_SHM_FORMAT_XBGR8888 || format == WL_SHM_FORMAT_ABGR8888;
    if (!swapRedBlue && format != WL_SHM_FORMAT_XRGB8888 && format != WL_SHM_FORMAT_ARGB8888) {
        return false;
    }
    const auto rowBytes = static_cast<std::size_t>(width) * 4;
    if (yInvert) {
        if (row.size() < rowBytes) {
            row.resize(rowBytes);
        }
        for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
            std::uint8_t* a = data + static_cast<std::size_t>(top) * stride;
            std::uint8_t* b = data + static_cast<std::size_t>(bottom) * stride;
            std::memcpy(row.data(), a, rowBytes);
            std::memcpy(a, b, rowBytes);
            std::memcpy(b, row.data(), rowBytes);
        }
    }
    if (swapRedBlue) {
        for (int y = 0; y < height; ++y) {
            std::uint8_t* p = data + static_cast<std::size_t>(y) * stride;
            for (int x = 0; x < width; ++x, p += 4) {
                std::swap(p[0], p[2]);
            }
        }
    }
    return true;
}

ScreencopyScreenGrabber::ScreencopyScreenGrabber(std::unique_ptr<WaylandConnection> connection)
    : m_connection(std::move(connection))
{}

ScreencopyScreenGrabber::~ScreencopyScreenGrabber()
{
    dropBuffer(m_buffer);
    for (Buffer& buffer : m_outputBuffers) {
        dropBuffer(buffer);
    }
}

bool ScreencopyScreenGrabber::embedPointer(bool wanted)
{
    m_overlayCursor = wanted;
    return true;
}

ScreenRect ScreencopyScreenGrabber::primaryRect()
{
    try {
        m_connection->sync();
    } catch (const engine::Error&) {
        return {};
    }
    const auto& outputs = m_connection->outputs();
    return outputs.empty() ? ScreenRect{} : outputs.front()->logical;
}

const WaylandOutput& ScreencopyScreenGrabber::selectedOutput()
{
    const auto& outputs = m_connection->outputs();
    if (m_selection.kind == ScreenSelection::Kind::Named) {
        for (const auto& output : outputs) {
            if (output->name == m_selection.monitor) {
                return *output;
            }
        }
        throw grabFailure(engine::Failure::MonitorNotFound, m_selection.monitor);
    }
    if (outputs.empty()) {
        throw grabFailure(grabFailed);
    }
    return *outputs.front();
}

GrabbedFrame ScreencopyScreenGrabber::grab()
{
    // Brings the monitor list up to date as well.
    m_connection->sync();
    if (m_selection.kind == ScreenSelection::Kind::All && m_connection->outputs().size() > 1) {
        return grabAll();
    }
    // Copied: the monitor may go away while the events below are handled.
    const ScreenRect place = selectedOutput().logical;
    copyOutput(selectedOutput(), m_buffer);
    return { { m_buffer.data, m_buffer.width, m_buffer.height, m_buffer.stride },
             { place.x, place.y, m_buffer.width, m_buffer.height } };
}

GrabbedFrame ScreencopyScreenGrabber::grabAll()
{
    // Copied: monitors may go away while the copies are made.
    std::vector<ScreenRect> places;
    std::vector<wl_output*> outputs;
    for (const auto& output : m_connection->outputs()) {
        places.push_back(output->logical);
        outputs.push_back(output->output);
    }
    while (m_outputBuffers.size() > outputs.size()) {
        dropBuffer(m_outputBuffers.back());
        m_outputBuffers.pop_back();
    }
    m_outputBuffers.resize(outputs.size());
    std::vector<bool> copied(outputs.size(), false);
    int left = places.front().x;
    int top = places.front().y;
    int right = left + places.front().width;
    int bottom = top + places.front().height;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        for (const auto& output : m_connection->outputs()) {
            if (output->output == outputs[i]) {
                copyOutput(*output, m_outputBuffers[i]);
                copied[i] = true;
            }
        }
        left = std::min(left, places[i].x);
        top = std::min(top, places[i].y);
        right = std::max(right, places[i].x + places[i].width);
        bottom = std::max(bottom, places[i].y + places[i].height);
    }
    const int width = right - left;
    const int height = bottom - top;
    if (width <= 0 || height <= 0) {
        throw grabFailure(grabFailed);
    }
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    m_composite.assign(stride * static_cast<std::size_t>(height), 0);
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const Buffer& from = m_outputBuffers[i];
        const ScreenRect& place = places[i];
        if (!copied[i] || place.width <= 0 || place.height <= 0) {
            continue;
        }
        // Nearest pixel: at the usual whole scales every n-th pixel of the larger picture.
        for (int y = 0; y < place.height; ++y) {
            const int fromY =
                static_cast<int>(static_cast<long long>(y) * from.height / place.height);
            const std::uint8_t* fromRow = from.data + static_cast<std::size_t>(fromY) * from.stride;
            std::uint8_t* toRow = m_composite.data() +
                                  static_cast<std::size_t>(place.y - top + y) * stride +
                                  static_cast<std::size_t>(place.x - left) * 4;
            if (from.width == place.width) {
                std::memcpy(toRow, fromRow, static_cast<std::size_t>(place.width) * 4);
                continue;
            }
            for (int x = 0; x < place.width; ++x) {
                const auto fromX =
                    static_cast<std::size_t>(static_cast<long long>(x) * from.width / place.width);
                std::memcpy(toRow + static_cast<std::size_t>(x) * 4, fromRow + fromX * 4, 4);
            }
        }
    }
    return { { m_composite.data(), width, height, stride }, { left, top, width, height } };
}

void ScreencopyScreenGrabber::copyOutput(const WaylandOutput& output, Buffer& buffer)
{
    CopyState state;
    const FrameGuard frame{ zwlr_screencopy_manager_v1_capture_output(
        m_connection->screencopy(), m_overlayCursor ? 1 : 0, output.output) };
    zwlr_screencopy_frame_v1_add_listener(frame.frame, &frameListener, &state);
    // Version 3 lists every buffer kind and then says so; before that the one shared-memory
    // buffer is all there is.
    const bool listsBuffers = m_connection->screencopyVersion() >= 3;
    if (!m_connection->dispatchUntil(
            [&] { return state.failed || (listsBuffers ? state.buffersListed : state.shmOffered); },
            WaylandConnection::timeout)) {
        throw grabFailure(grabTimedOut);
    }
    if (state.failed || !state.shmOffered || state.width == 0 || state.height == 0) {
        throw grabRefused();
    }
    const int width = static_cast<int>(state.width);
    const int height = static_cast<int>(state.height);
    if (buffer.buffer == nullptr || buffer.format != state.format || buffer.width != width ||
        buffer.height != height || buffer.stride != state.stride) {
        makeBuffer(buffer, state.format, width, height, state.stride);
    }

    zwlr_screencopy_frame_v1_copy(frame.frame, buffer.buffer);
    if (!m_connection->dispatchUntil([&] { return state.ready || state.failed; },
                                     WaylandConnection::timeout)) {
        throw grabFailure(grabTimedOut);
    }
    if (state.failed) {
        throw grabRefused();
    }
    const bool yInvert = (state.flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0;
    if (!toBgrxInPlace(buffer.data, width, height, buffer.stride, state.format, yInvert, m_row)) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08x", state.format);
        throw grabFailure(grabFailed, {}, engine::Cause::UnsupportedPixelFormat, code);
    }
}

void ScreencopyScreenGrabber::makeBuffer(Buffer& buffer,
                                         std::uint32_t format,
                                         int width,
                                         int height,
                                         std::size_t stride)
{
    dropBuffer(buffer);
    const std::size_t size = stride * static_cast<std::size_t>(height);
    const int fd = memfd_create("dravin-screencopy", MFD_CLOEXEC);
    if (fd < 0) {
        throw grabFailure(grabFailed);
    }
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
        close(fd);
        throw grabFailure(grabFailed);
    }
    void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
        close(fd);
        throw grabFailure(grabFailed);
    }
    buffer.fd = fd;
    buffer.data = static_cast<std::uint8_t*>(data);
    buffer.size = size;
    buffer.pool = wl_shm_create_pool(m_connection->shm(), fd, static_cast<std::int32_t>(size));
    buffer.buffer = wl_shm_pool_create_buffer(
        buffer.pool, 0, width, height, static_cast<std::int32_t>(stride), format);
    buffer.format = format;
    buffer.width = width;
    buffer.height = height;
    buffer.stride = stride;
    ++m_buffersMade;
}

void ScreencopyScreenGrabber::dropBuffer(Buffer& buffer)
{
    if (buffer.buffer != nullptr) {
        wl_buffer_destroy(buffer.buffer);
    }
    if (buffer.pool != nullptr) {
        wl_shm_pool_destroy(buffer.pool);
    }
    if (buffer.data != nullptr) {
        munmap(buffer.data, buffer.size);
    }
    if (buffer.fd >= 0) {
        close(buffer.fd);
    }
    buffer = Buffer{};
}

} // namespace platform
