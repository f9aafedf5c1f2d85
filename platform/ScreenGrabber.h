#pragma once

#include "engine/CursorImage.h"
#include "engine/Error.h"
#include "engine/Frame.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

namespace platform {

// What a grab throws: the screen cannot be read now, a later grab may succeed.
inline engine::Error grabFailure(engine::Failure failure,
                                 std::string subject = {},
                                 engine::Cause cause = engine::Cause::InDetail,
                                 std::string detail = {})
{
    return engine::Error(
        engine::ErrorKind::ScreenNotReady, failure, std::move(subject), cause, std::move(detail));
}

// Why a grab may have come out black.
enum class BlackFrame
{
    LockedOrRefused,
    Locked,
    LockedOrStopped,
};

struct ScreenRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// A grabbed picture and the rectangle of the screen it was taken from, in root-window
// coordinates, so that whatever is placed on it uses the same rectangle.
struct GrabbedFrame
{
    engine::FrameView frame;
    ScreenRect rect;
};

// Which screen a grab takes.
struct ScreenSelection
{
    enum class Kind
    {
        Primary,
        // The monitor of that name as the system reports it (RandR's "HDMI-1", Windows'
        // "\\.\DISPLAY1" or "DISPLAY1").
        Named,
        // Every monitor: the whole desktop as one picture.
        All,
    };
    Kind kind = Kind::Primary;
    std::string monitor;

    bool operator==(const ScreenSelection&) const = default;
};

// Copies the primary screen into a buffer it owns and reuses; the view stays valid until the
// next grab or the grabber's end. Throws engine::Error when the screen cannot be read.
class ScreenGrabber
{
public:
    virtual ~ScreenGrabber() = default;
    // The primary monitor's rectangle in root-window coordinates.
    virtual ScreenRect primaryRect() = 0;
    // What the next grabs take; the primary monitor until told otherwise. A back end that
    // knows only the primary monitor keeps taking it.
    virtual void select(const ScreenSelection& selection) { static_cast<void>(selection); }
    // Asks the next grabs to carry the pointer, drawn in by the system itself. True when they
    // will, and then nothing else draws it; false (the default) leaves the pointer to the
    // CursorSource. Called before each grab with whether the pointer is wanted at all.
    virtual bool embedPointer(bool wanted)
    {
        static_cast<void>(wanted);
        return false;
    }
    // Throws engine::Error also when the selected monitor is not there.
    virtual GrabbedFrame grab() = 0;
    // A grabber that can hold frames apart says so: grabKept(k), for k of 0 and 1, then fills
    // a buffer of its own for k that no other grab touches, so the frame stays valid until the
    // next grabKept(k) and a caller writing one frame while grabbing the next needs no copy.
    virtual bool keepsFrames() const { return false; }
    virtual GrabbedFrame grabKept(std::size_t buffer)
    {
        static_cast<void>(buffer);
        return grab();
    }
    // When the next timed picture is due; none while none is scheduled (stopped, outside the
    // working hours). Told on every change of the schedule and every second while it runs, on
    // the thread that grabs. A back end whose source costs while it runs may rest it between
    // pictures; a grab at any time still takes the screen as it is then.
    virtual void nextPictureDue(std::optional<std::chrono::steady_clock::time_point> due)
    {
        static_cast<void>(due);
    }
    // The likely reason why a grab came out black (the app words it for the message line).
    virtual BlackFrame blackFrameCause() const { return BlackFrame::LockedOrRefused; }
};

// The current pointer picture and position (in root-window coordinates).
class CursorSource
{
public:
    virtual ~CursorSource() = default;
    // False when the pointer cannot be read (nothing is drawn then).
    virtual bool current(engine::CursorImage& out) = 0;
};

} // namespace platform
