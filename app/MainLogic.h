#pragma once

#include "MainFormLayout.h"
#include "MainView.h"

#include "engine/CaptureSchedule.h"
#include "engine/DateTime.h"
#include "engine/DateTimeFormat.h"
#include "engine/PictureEncoder.h"
#include "engine/Watermark.h"
#include "platform/Autostart.h"
#include "platform/DesktopOpener.h"
#include "platform/GlobalHotkeys.h"
#include "platform/MemoryTrimmer.h"
#include "platform/ScreenGrabber.h"
#include "platform/TextPainter.h"
#include "platform/Timer.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace app {

// Everything the window logic talks to besides the window itself.
struct MainServices
{
    platform::ScreenGrabber& grabber;
    platform::CursorSource& cursor;
    platform::GlobalHotkeys& hotkeys;
    platform::Autostart& autostart;
    platform::MemoryTrimmer& trimmer;
    platform::DesktopOpener& opener;
    platform::TextPainter& painter;
    engine::Clock& clock;
    platform::Timer& intervalTimer;
    platform::Timer& timeTimer;
    platform::Timer& clearMemoryTimer;
    engine::FormatSettings format;
    std::filesystem::path executable;
    // The root folder used when the settings file has none (with its trailing separator).
    std::string defaultRoot;
    char separator = '/';
};

// The main window's behaviour without a toolkit: start-up and loading of the settings, the
// capture, the watermark, the schedule, the hotkeys, the folder commands and every change
// action. The window forwards each event to the method of the same name through run(), which
// shows a failure in a message box and lets the program go on.
class MainLogic
{
public:
    MainLogic(MainView& view, MainServices services);
    ~MainLogic();
    MainLogic(const MainLogic&) = delete;
    MainLogic& operator=(const MainLogic&) = delete;

    // Runs one event handler; a failure leaving it is reported by reportError().
    template<typename Handler>
    void run(Handler&& handler)
    {
        try {
            handler();
        } catch (const std::exception& e) {
            reportError(e.what());
        }
    }
    // Shows the message in an error box, unless a box with the same message is still open
    // (a timer retrying every second must not stack boxes).
    void reportError(const std::string& message);

    // Start-up and close.
    void FormCreate();
    void LoadSettings();
    void FormClose();
    void tmrTimeTimer();
    void btnExitClick();

    // Capture.
    void CaptureScreen();
    void BuildTodayPath();
    void btnCapClick();

    // Watermark.
    void BuildMark();
    void btnMarkFontClick();
    void btnMarkColorClick();

    // Schedule.
    void tmrIntervalTimer();
    void btnControlClick();
    void edtIntervalChange();

    // Settings change actions.
    void edtRootSavePathChange();
    void cbbPicTypeChange();
    void edtPicQualityChange();
    void edtMarkPreTextChange();
    void edtMarkSufTextChange();
    void cbMarkDateChange();
    void cbMarkTimeChange();
    void edtMarkHorPixChange();
    void edtMarkVerPixChange();
    void cbMarkPositionChange();
    void chkIncludeCurClick();
    // The keyboard filter of the numeric edits: digits and backspace only.
    static bool edtIntervalKeyPress(char32_t typed);

    // Hotkeys.
    void RegisterHotKeyFor(const std::string& name, ControlId edit, ControlId otherEdit);
    void edtHotKeyShowChange();
    void edtHotKeyCaptureChange();
    void WMHotKey(int functionKey);
    void ToggleVisible();

    // Folder commands.
    void btnBrowserFolderClick();
    void btnOpenRootFolderClick();
    void btnOpenTodayFolderClick();
    void btnCleanTodayPicClick();

    // Start at log-on and memory trimming.
    void ApplyAutorun();
    void ckbSysAutorunClick() { ApplyAutorun(); }
    void tmrClearMemoryTimer();
    void ClearMemory();

    // A user edit or check box change, routed to its change action.
    void controlChanged(ControlId id);
    // An arrow of an up-down control: one step up (+1) or down (-1) within its limits.
    void upDownClick(ControlId upDown, int step);

    // Applies a value as loading does: a differing value runs the control's change action,
    // an equal one runs nothing.
    void applyText(ControlId id, const std::string& value);
    void applyChecked(ControlId id, bool value);

    // State shared by the handlers.
    std::string FRootPath;
    std::string FPicPath;
    std::string FMarkText;
    std::int32_t FMarkLeft = 0;
    std::int32_t FMarkTop = 0;
    int FHotKeyAtom = 0;
    engine::DateTime FPicTime = engine::NoTimeSentinel;
    engine::DateTime FLastCapTime() const { return m_schedule.lastCapTime(); }

    MainServices& services() { return m_services; }
    const engine::CaptureSchedule& schedule() const { return m_schedule; }
    const engine::MarkFont& markFont() const { return m_markFont; }
    int upDownPosition(ControlId upDown) const;
    int clearMemoryTag() const { return m_clearMemoryTag; }

    static constexpr int ClearMemoryInterval = 10;

private:
    void setRunning(bool running);
    void setUpDownPosition(ControlId upDown, int position);
    void showCountdown();

    MainView& m_view;
    MainServices m_services;
    engine::CaptureSchedule m_schedule;
    engine::MarkFont m_markFont;
    std::unique_ptr<engine::PictureEncoder> FJpeg;
    std::vector<std::uint8_t> m_encoded;
    std::set<std::string> m_openErrors;
    std::vector<std::pair<ControlId, int>> m_upDownPositions;
    int m_clearMemoryTag = ClearMemoryInterval;
    bool m_inClearMemory = false;
};

} // namespace app
