#pragma once

#include "MainServices.h"
#include "MainView.h"

#include "engine/DateTime.h"
#include "engine/ScreenMasks.h"
#include "engine/WorkingHours.h"
#include "platform/ActivitySources.h"

#include <string>
#include <string_view>
#include <vector>

namespace app {

enum class SkipReason
{
    None,
    OutsideHours,
    Locked,
    Idle,
    ExcludedWindow,
};

struct RulesVerdict
{
    SkipReason skip = SkipReason::None;
    // Frames of windows to black out, in the grabber's screen coordinates.
    std::vector<platform::ScreenRect> windowMasks;
};

// Whether a timed or hotkey picture is to be taken now, asked of the desktop just before the
// grab: not while the user is away, the screen is locked, outside the working hours, or while
// an excluded window is in front (or, when chosen, with that window blacked out). The values
// are read off the controls when asked, so a change counts from the next picture on.
class CaptureRules
{
public:
    CaptureRules(MainView& view, MainServices& services);

    // The first rule that says to skip, in the order of SkipReason; otherwise the windows to
    // mask, if any.
    RulesVerdict check(engine::DateTime now);
    // The fixed areas blacked out in every picture, in picture pixels.
    std::vector<engine::PixelRect> maskedAreas() const;
    engine::WorkingHours workingHours() const;
    bool outsideHours(engine::DateTime now) const { return !workingHours().contains(now); }

    // Tells the idle source what counts as idle, from the minutes control.
    void watchIdle();
    // Disables the controls whose source the desktop does not offer, saying why.
    void showAvailability();

private:
    MainView& m_view;
    MainServices& m_services;
};

// Whether the window's title or program name holds one of the `|`-separated patterns,
// ignoring the case of Latin letters. Empty patterns match nothing.
bool matchesExcluded(std::string_view patterns, const platform::ForegroundWindow& window);

// The message line's words for a skip; `time` as the locale writes the long time.
std::string skippedText(SkipReason reason, const std::string& time);

} // namespace app
