#pragma once

#include "X11Display.h"
#include "platform/ScreenGrabber.h"

#include <X11/extensions/XShm.h>

#include <array>
#include <cstddef>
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
// server cannot share memory with us (extension missing, remote display). Kept frames each have
// an image of their own, so a picture being written is never grabbed over.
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
    bool keepsFrames() const override { return true; }
    GrabbedFrame grabKept(std::size_t buffer) override;

    // Turns shared memory off, e.g. to compare both paths.
    void disableSharedMemory();
    bool usesSharedMemory() const { return m_shmUsable; }

private:
    // Where one frame is grabbed to.
    struct Buffer
    {
        XShmSegmentInfo segment{};
        XImagePtr shmImage;
        XImagePtr plainImage;
        // Only used when the server's pixel layout is not already B, G, R, X in memory.
        std::vector<std::uint8_t> converted;
    };

    ScreenRect rootRect();
    ScreenRect selectedRect();
    GrabbedFrame grabInto(Buffer& buffer);
    bool grabShared(Buffer& buffer, const ScreenRect& rect);
    void grabPlain(Buffer& buffer, const ScreenRect& rect);
    bool makeSegment(Buffer& buffer, int width, int height);
    void dropSegment(Buffer& buffer);

    std::shared_ptr<Display> m_display;
    Window m_root;
    Visual* m_visual;
    int m_depth;
    bool m_randr = false;
    bool m_shmUsable = false;
    ScreenSelection m_selection;
    // The first for grab(), then one per kept frame.
    std::array<Buffer, 3> m_buffers;
};

} // namespace platform
