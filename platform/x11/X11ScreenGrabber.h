#pragma once

#include "X11Display.h"
#include "platform/ScreenGrabber.h"

#include <X11/extensions/XShm.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

// A BGRX view of a TrueColor image: the image's own memory when its pixels already lie as B, G,
// R, X bytes (the usual 24/32-bit visual), otherwise a conversion into scratch. Throws
// engine::Error for pixel sizes other than 16, 24 and 32 bits.
engine::FrameView bgrxView(const XImage& image, std::vector<std::uint8_t>& scratch);

// Grabs the primary monitor from the root window. Uses a shared-memory image that is kept from
// grab to grab and re-made only when the size changes; falls back to a plain XGetImage when the
// server cannot share memory with us (extension missing, remote display).
class X11ScreenGrabber : public ScreenGrabber
{
public:
    explicit X11ScreenGrabber(std::shared_ptr<Display> display);
    ~X11ScreenGrabber() override;
    X11ScreenGrabber(const X11ScreenGrabber&) = delete;
    X11ScreenGrabber& operator=(const X11ScreenGrabber&) = delete;

    ScreenRect primaryRect() override;
    void select(const ScreenSelection& selection) override { m_selection = selection; }
    GrabbedFrame grab() override;

    // Turns shared memory off, e.g. to compare both paths.
    void disableSharedMemory();
    bool usesSharedMemory() const { return m_shmUsable; }

private:
    ScreenRect rootRect();
    ScreenRect selectedRect();
    bool grabShared(const ScreenRect& rect);
    void grabPlain(const ScreenRect& rect);
    bool makeSegment(int width, int height);
    void dropSegment();

    std::shared_ptr<Display> m_display;
    Window m_root;
    Visual* m_visual;
    int m_depth;
    bool m_randr = false;
    bool m_shmUsable = false;
    ScreenSelection m_selection;
    XShmSegmentInfo m_segment{};
    XImagePtr m_shmImage;
    XImagePtr m_plainImage;
    // Only used when the server's pixel layout is not already B, G, R, X in memory.
    std::vector<std::uint8_t> m_converted;
};

} // namespace platform
