#pragma once

#include "MainFormLayout.h"

#include "engine/TextValues.h"

#include <optional>
#include <span>

namespace app {

class MainLogic;

// What every front end of the main window does alike, whatever its toolkit: which handler a
// button runs, how an event reaches the logic, and the arithmetic of the countdown and preview.

using LogicHandler = void (MainLogic::*)();

// The handler a click on the button runs; null for a control that runs none.
LogicHandler buttonHandler(ControlId id);

// One entry of the notification-area icon's menu.
struct TrayCommand
{
    const char* text;
    // The button whose handler the entry runs; none for showing and hiding the window, which
    // runs the Ctrl+F3 hotkey's handler.
    std::optional<ControlId> button;
    bool separatorBefore = false;
};

// The menu, top to bottom; a separator keeps closing apart from the rest.
std::span<const TrayCommand> trayCommands();
// The handler an entry runs: its button's, or showing and hiding the window.
LogicHandler trayHandler(const TrayCommand& command);
// The icon's tip: the caption, the schedule's state, and why captures are skipped if they are.
std::string trayToolTip(bool running, const std::string& countdown, const std::string& warning);

// Each runs one event in the logic; a failure leaving the handler reaches its error report.
void forward(MainLogic& logic, LogicHandler handler);
void forwardChange(MainLogic& logic, ControlId id);
void forwardStep(MainLogic& logic, ControlId upDown, int step);

// Left edge of the countdown label: centred on the window's outer width, then 20 pixels to the
// left. The halving truncates toward zero, also for a label wider than the window.
int countdownLeft(int outerWidth, int labelWidth);

// Width of what the preview box scrolls over: the text's extent and a margin, never less than
// the visible width (so a short text shows no movable bar).
int previewScrollWidth(int textExtent, int visibleWidth);

struct RgbColor
{
    int red = 0;
    int green = 0;
    int blue = 0;
    friend bool operator==(const RgbColor&, const RgbColor&) = default;
};

// A colour to draw (0x00BBGGRR; the high byte is ignored) as its three channels, and back.
RgbColor toRgb(engine::Color color);
engine::Color fromRgb(RgbColor rgb);

} // namespace app
