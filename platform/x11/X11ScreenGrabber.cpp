#include "X11ScreenGrabber.h"

#include "engine/Error.h"

#include <X11/Xutil.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <bit>
#include <cstring>

namespace platform {

namespace {

constexpr engine::Failure grabFailed = engine::Failure::ScreenUnreadable;

// Scales the bits of one colour channel to 0 … 255.
std::uint8_t channel(unsigned long pixel, unsigned long mask)
{
    if (mask == 0) {
        return 0;
    }
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    const unsigned long value = (pixel & mask) >> shift;
    if (bits >= 8) {
        return static_cast<std::uint8_t>(value >> (bits - 8));
    }
    const unsigned long top = (1UL << bits) - 1;
    return static_cast<std::uint8_t>((value * 255 + top / 2) / top);
}

unsigned long readPixel(const std::uint8_t* p, int bytes, bool lsbFirst)
{
    unsigned long value = 0;
    for (int i = 0; i < bytes; ++i) {
        const unsigned long byte = lsbFirst ? p[i] : p[bytes - 1 - i];
        value |= byte << (8 * i);
    }
    return value;
}

} // namespace

engine::FrameView bgrxView(const XImage& image, std::vector<std::uint8_t>& scratch)
{
    const bool lsbFirst = image.byte_order == LSBFirst;
    auto* data = reinterpret_cast<std::uint8_t*>(image.data);
    if (image.bits_per_pixel == 32 && lsbFirst && image.red_mask == 0xff0000 &&
        image.green_mask == 0x00ff00 && image.blue_mask == 0x0000ff) {
        return { data, image.width, image.height, static_cast<std::size_t>(image.bytes_per_line) };
    }
    const int bytes = image.bits_per_pixel / 8;
    if (image.bits_per_pixel % 8 != 0 || bytes < 2 || bytes > 4) {
        throw grabFailure(grabFailed);
    }
    const auto width = static_cast<std::size_t>(image.width);
    const auto height = static_cast<std::size_t>(image.height);
    const std::size_t stride = width * 4;
    scratch.resize(stride * height);
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* in = data + y * static_cast<std::size_t>(image.bytes_per_line);
        std::uint8_t* out = scratch.data() + y * stride;
        for (std::size_t x = 0; x < width; ++x, in += bytes, out += 4) {
            const unsigned long pixel = readPixel(in, bytes, lsbFirst);
            out[0] = channel(pixel, image.blue_mask);
            out[1] = channel(pixel, image.green_mask);
            out[2] = channel(pixel, image.red_mask);
            out[3] = 0;
        }
    }
    return { scratch.data(), image.width, image.height, stride };
}

X11ScreenGrabber::X11ScreenGrabber(std::shared_ptr<Display> display)
    : m_display(std::move(display))
{
    Display* d = m_display.get();
    const int screen = XDefaultScreen(d);
    m_root = XRootWindow(d, screen);
    m_visual = XDefaultVisual(d, screen);
    m_depth = XDefaultDepth(d, screen);

    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    // Monitors arrived with RandR 1.5.
    m_randr = XRRQueryExtension(d, &eventBase, &errorBase) != False &&
              XRRQueryVersion(d, &major, &minor) != 0 && (major > 1 || (major == 1 && minor >= 5));
    m_shmUsable = XShmQueryExtension(d) != False;
}

X11ScreenGrabber::~X11ScreenGrabber()
{
    for (Buffer& buffer : m_buffers) {
        dropSegment(buffer);
    }
}

void X11ScreenGrabber::disableSharedMemory()
{
    for (Buffer& buffer : m_buffers) {
        dropSegment(buffer);
    }
    m_shmUsable = false;
}

ScreenRect X11ScreenGrabber::primaryRect()
{
    Display* d = m_display.get();
    if (m_randr) {
        int count = 0;
        XErrorTrap trap(d);
        MonitorsPtr monitors(XRRGetMonitors(d, m_root, True, &count));
        if (monitors && count > 0) {
            const XRRMonitorInfo* chosen = monitors.get();
            for (int i = 0; i < count; ++i) {
                if (monitors.get()[i].primary != False) {
                    chosen = monitors.get() + i;
                    break;
                }
            }
            return { chosen->x, chosen->y, chosen->width, chosen->height };
        }
    }
    return rootRect();
}

ScreenRect X11ScreenGrabber::rootRect()
{
    Display* d = m_display.get();
    Window root = 0;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    XGetGeometry(d, m_root, &root, &x, &y, &width, &height, &border, &depth);
    return { 0, 0, static_cast<int>(width), static_cast<int>(height) };
}

ScreenRect X11ScreenGrabber::selectedRect()
{
    switch (m_selection.kind) {
        case ScreenSelection::Kind::Primary:
            break;
        case ScreenSelection::Kind::All:
            return rootRect();
        case ScreenSelection::Kind::Named: {
            Display* d = m_display.get();
            int count = 0;
            XErrorTrap trap(d);
            MonitorsPtr monitors(m_randr ? XRRGetMonitors(d, m_root, True, &count) : nullptr);
            for (int i = 0; monitors && i < count; ++i) {
                const XRRMonitorInfo& monitor = monitors.get()[i];
                const XFreePtr<char> name(XGetAtomName(d, monitor.name));
                if (name && m_selection.monitor == name.get()) {
                    return { monitor.x, monitor.y, monitor.width, monitor.height };
                }
            }
            throw grabFailure(engine::Failure::MonitorNotFound, m_selection.monitor);
        }
    }
    return primaryRect();
}

GrabbedFrame X11ScreenGrabber::grab()
{
    return grabInto(m_buffers[0]);
}

GrabbedFrame X11ScreenGrabber::grabKept(std::size_t buffer)
{
    return grabInto(m_buffers.at(buffer + 1));
}

GrabbedFrame X11ScreenGrabber::grabInto(Buffer& buffer)
{
    const ScreenRect rect = selectedRect();
    if (rect.width <= 0 || rect.height <= 0) {
        throw grabFailure(grabFailed);
    }
    if (m_shmUsable && grabShared(buffer, rect)) {
        return { bgrxView(*buffer.shmImage, buffer.converted), rect };
    }
    grabPlain(buffer, rect);
    return { bgrxView(*buffer.plainImage, buffer.converted), rect };
}

bool X11ScreenGrabber::grabShared(Buffer& buffer, const ScreenRect& rect)
{
    if (!buffer.shmImage || buffer.shmImage->width != rect.width ||
        buffer.shmImage->height != rect.height) {
        dropSegment(buffer);
        if (!makeSegment(buffer, rect.width, rect.height)) {
            m_shmUsable = false;
            return false;
        }
    }
    XErrorTrap trap(m_display.get());
    if (XShmGetImage(m_display.get(), m_root, buffer.shmImage.get(), rect.x, rect.y, AllPlanes) ==
            False ||
        trap.sync() != Success) {
        // Often a screen that changed size under us: the plain path answers this time, and the
        // next grab makes a segment of the new size.
        dropSegment(buffer);
        return false;
    }
    return true;
}

void X11ScreenGrabber::grabPlain(Buffer& buffer, const ScreenRect& rect)
{
    XErrorTrap trap(m_display.get());
    buffer.plainImage.reset(XGetImage(m_display.get(),
                                      m_root,
                                      rect.x,
                                      rect.y,
                                      static_cast<unsigned>(rect.width),
                                      static_cast<unsigned>(rect.height),
                                      AllPlanes,
                                      ZPixmap));
    if (!buffer.plainImage || trap.sync() != Success) {
        buffer.plainImage.reset();
        throw grabFailure(grabFailed);
    }
}

bool X11ScreenGrabber::makeSegment(Buffer& buffer, int width, int height)
{
    Display* d = m_display.get();
    XImagePtr image(XShmCreateImage(d,
                                    m_visual,
                                    static_cast<unsigned>(m_depth),
                                    ZPixmap,
                                    nullptr,
                                    &buffer.segment,
                                    static_cast<unsigned>(width),
                                    static_cast<unsigned>(height)));
    if (!image) {
        return false;
    }
    const auto bytes =
        static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(height);
    buffer.segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (buffer.segment.shmid < 0) {
        return false;
    }
    void* address = shmat(buffer.segment.shmid, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(buffer.segment.shmid, IPC_RMID, nullptr);
        return false;
    }
    buffer.segment.shmaddr = static_cast<char*>(address);
    buffer.segment.readOnly = False;
    image->data = buffer.segment.shmaddr;

    XErrorTrap trap(d);
    const bool attached = XShmAttach(d, &buffer.segment) != False && trap.sync() == Success;
    // Marked for removal as soon as both sides hold it, so the segment goes away with the
    // process whatever way it ends.
    shmctl(buffer.segment.shmid, IPC_RMID, nullptr);
    if (!attached) {
        shmdt(buffer.segment.shmaddr);
        buffer.segment = {};
        return false;
    }
    buffer.shmImage = std::move(image);
    return true;
}

void X11ScreenGrabber::dropSegment(Buffer& buffer)
{
    if (!buffer.shmImage) {
        return;
    }
    {
        XErrorTrap trap(m_display.get());
        XShmDetach(m_display.get(), &buffer.segment);
    }
    // The shared image's destroy routine frees only the structure, never the segment.
    buffer.shmImage.reset();
    shmdt(buffer.segment.shmaddr);
    buffer.segment = {};
}

} // namespace platform
