#include "SettingsTable.h"

#include "engine/ScreenMasks.h"
#include "engine/TextValues.h"
#include "engine/WorkingHours.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace app {
namespace {

using enum ControlId;
using K = SettingKind;

bool nonNegative(std::string_view value)
{
    const auto number = engine::tryStrToInt(value);
    return number && *number >= 0;
}

bool clockTimeOrEmpty(std::string_view value)
{
    return engine::trim(value).empty() || engine::parseClockTime(value).has_value();
}

bool wellFormedMasks(std::string_view value)
{
    return !engine::parseMaskRects(value).malformed;
}

bool weekdayDigits(std::string_view value)
{
    return engine::parseWeekdays(value).has_value();
}

constexpr std::array WeekdayBoxes{ chkDay1, chkDay2, chkDay3, chkDay4, chkDay5, chkDay6, chkDay7 };

// clang-format off
constexpr std::array Settings{
    SettingDef{ "RootSavePath",  edtRootSavePath,  K::RootFolder, ""      },
    SettingDef{ "AutoCapture",   btnControl,       K::Running,    "True"  },
    SettingDef{ "Interval",      edtInterval,      K::Interval,   "15"    },
    SettingDef{ "PicType",       cbbPicType,       K::Index,      "0"     },
    SettingDef{ "PicQuality",    edtPicQuality,    K::Text,       "90"    },
    SettingDef{ "MarkPreText",   edtMarkPreText,   K::Text,       "",     true },
    SettingDef{ "MarkDate",      cbMarkDate,       K::Index,      "1",    true },
    SettingDef{ "MarkTime",      cbMarkTime,       K::Index,      "1",    true },
    SettingDef{ "MarkSufText",   edtMarkSufText,   K::Text,       "",     true },
    SettingDef{ "MarkName",      frmMain,          K::FontFace,   "宋体"  },
    SettingDef{ "MarkStyle",     frmMain,          K::FontStyle,  ""      },
    SettingDef{ "MarkSize",      frmMain,          K::FontSize,   "18"    },
    SettingDef{ "MarkColor",     frmMain,          K::FontColor,  "clRed" },
    SettingDef{ "MarkPosition",  cbMarkPosition,   K::Index,      "0",    true },
    SettingDef{ "MarkHorPix",    edtMarkHorPix,    K::Text,       "0",    true },
    SettingDef{ "MarkVerPix",    edtMarkVerPix,    K::Text,       "0",    true },
    SettingDef{ "HotKeyShow",    edtHotKeyShow,    K::Hotkey,     "3"     },
    SettingDef{ "HotKeyCapture", edtHotKeyCapture, K::Hotkey,     "4"     },
    SettingDef{ "SysAutorun",    ckbSysAutorun,    K::Autorun,    "True"  },
    SettingDef{ "IncludeCur",    chkIncludeCur,    K::Checked,    "True"  },
    // Written only when their controls change: their defaults are the controls' first values,
    // and a bad stored value reads as that.
    SettingDef{ "KeepDays",       edtKeepDays,       K::Text,  "0",     false, true },
    SettingDef{ "MinFreeMB",      edtMinFreeMB,      K::Text,  "500",   false, true },
    SettingDef{ "SkipUnchanged",  chkSkipUnchanged,  K::Flag,  "False", false, true },
    SettingDef{ "CaptureScreens", cbbCaptureScreens, K::Index, "0",     false, true },
    SettingDef{ "CaptureMonitor", edtCaptureMonitor, K::Text,  "",      false, true },
    // The capture rules: all off but the lock guard, which is on as its box starts.
    SettingDef{ "IdleMinutes",     edtIdleMinutes,     K::Text,     "0",       false, true, nonNegative },
    SettingDef{ "SkipLocked",      chkSkipLocked,      K::Flag,     "True",    false, true },
    SettingDef{ "CaptureFrom",     edtCaptureFrom,     K::Text,     "",        false, true, clockTimeOrEmpty },
    SettingDef{ "CaptureTo",       edtCaptureTo,       K::Text,     "",        false, true, clockTimeOrEmpty },
    SettingDef{ "CaptureDays",     chkDay1,            K::Weekdays, "1111111", false, true, weekdayDigits },
    SettingDef{ "ExcludeWindows",  edtExcludeWindows,  K::Text,     "",        false, true },
    SettingDef{ "ExcludeMaskOnly", chkExcludeMaskOnly, K::Flag,     "False",   false, true },
    SettingDef{ "MaskRects",       edtMaskRects,       K::Text,     "",        false, true, wellFormedMasks },
    SettingDef{ "TextIndex",       chkTextIndex,       K::Flag,     "False",   false, true },
};
// clang-format on

} // namespace

std::span<const SettingDef> settingsTable()
{
    return Settings;
}

const SettingDef* settingFor(ControlId control)
{
    if (control == frmMain) {
        return nullptr;
    }
    if (std::find(WeekdayBoxes.begin(), WeekdayBoxes.end(), control) != WeekdayBoxes.end()) {
        control = chkDay1;
    }
    for (const SettingDef& setting : Settings) {
        if (setting.control == control) {
            return &setting;
        }
    }
    return nullptr;
}

std::span<const ControlId> weekdayBoxes()
{
    return WeekdayBoxes;
}

const SettingDef& settingOfKind(SettingKind kind)
{
    for (const SettingDef& setting : Settings) {
        if (setting.kind == kind) {
            return setting;
        }
    }
    throw std::out_of_range("no setting of that kind");
}

} // namespace app
