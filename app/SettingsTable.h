#pragma once

#include "MainFormLayout.h"

#include <span>
#include <string_view>

namespace app {

inline constexpr std::string_view SettingsSection = "Main";

// How a key is read into its control and written back when the control changes.
enum class SettingKind
{
    RootFolder, // an edit's text, trimmed; the default is the user's picture folder
    Running,    // the start/stop state, "True"/"False" or a number
    Interval,   // an edit's text, stored trimmed; restarts the countdown
    Text,       // an edit's text as it stands
    Index,      // a list's selected index, read as an integer
    Hotkey,     // an edit's n of Ctrl+Fn, stored only once the key is registered
    Checked,    // a check box: exactly "True" is checked
    Flag,       // a check box read like the start/stop state: "True"/"False" or a number
    Autorun,    // a check box that also registers the program to start at log-on
    Weekdays,   // seven check boxes, Monday first, stored as seven "0"/"1" digits
    FontFace,   // the watermark font (no control: the font dialog writes these)
    FontStyle,
    FontSize,
    FontColor,
};

// One key of Config.ini. The table's order is the order in which the keys are loaded.
struct SettingDef
{
    std::string_view key;
    ControlId control;
    SettingKind kind;
    std::string_view defaultValue;
    // Whether a change of the control rebuilds the watermark.
    bool rebuildsMark = false;
    // A stored value that cannot be read as the control's kind reads as the default (and is
    // said) instead of stopping the loading.
    bool lenient = false;
    // For a lenient key: whether a stored value is one the rule it feeds can use; anything
    // else reads as the default.
    bool (*valid)(std::string_view value) = nullptr;
};

std::span<const SettingDef> settingsTable();
// The key a control's change writes; nullptr for a control without one.
const SettingDef* settingFor(ControlId control);
// The week's check boxes, Monday first, which together hold one key.
std::span<const ControlId> weekdayBoxes();
// The first key of that kind (the kinds without a control have one key each).
const SettingDef& settingOfKind(SettingKind kind);

} // namespace app
