#pragma once

#include "BackgroundQueue.h"
#include "CaptureController.h"
#include "CaptureRules.h"
#include "DiskTotals.h"
#include "ErrorBox.h"
#include "ForecastLine.h"
#include "HotkeyBinder.h"
#include "MainFormLayout.h"
#include "MainServices.h"
#include "MainState.h"
#include "MainView.h"
#include "MarkDesigner.h"
#include "OffThread.h"
#include "RetentionSweeper.h"
#include "ScheduleDriver.h"
#include "SettingsBinder.h"
#include "SettingsTable.h"
#include "Texts.h"
#include "TodayCleaner.h"

#include "engine/CaptureSchedule.h"
#include "engine/DateTime.h"
#include "engine/Watermark.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace app {

// The main window's behaviour without a toolkit, as the window's routing: the window forwards
// each event to the method of the same name through run(), which shows a failure in a message
// box and lets the program go on. The work is done in rooms of their own: the settings binder
// (loading, change actions), the hotkey binder, the watermark's designer, the schedule's driver,
// the capture rules, the capture controller (request → grab → write → message line), the disk
// totals, retention with the start-up housekeeping, and today's cleaner. Work off the window's
// thread goes through one OffThread, whose results come back through the dispatcher.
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
            reportError(failureText(e));
        }
    }
    // Shows the message in an error box. While a box is open (a timer keeps failing under its
    // modal loop), later failures open none: the newest one shows on the message line. A box
    // that reports a failed capture closes itself once a capture succeeds: what it said (a
    // screen not ready yet, a full disk) is over.
    void reportError(const std::string& message);
    void reportCaptureError(const std::string& message);

    // Start-up and close.
    void FormCreate();
    void LoadSettings();
    void FormClose();
    void tmrTimeTimer();
    void btnExitClick();

    // Capture. CaptureScreen names the picture by FPicTime; takePicture sets it first. The
    // picture is written in the background: the success message (and `afterWrite`) or the
    // failure report follow once the file is on disk, in capture order.
    void CaptureScreen();
    void takePicture(engine::DateTime pictureTime, std::function<void()> afterWrite = {});
    void BuildTodayPath();
    void btnCapClick();

    // Watermark.
    void BuildMark();
    void btnMarkFontClick();
    void btnMarkColorClick();

    // Schedule.
    void tmrIntervalTimer();
    void btnControlClick();

    // The keyboard filter of the numeric edits: digits and backspace only.
    static bool edtIntervalKeyPress(char32_t typed);

    // The screen fitted into the masked areas' preview box, when it can be read.
    std::optional<ScreenPreview> maskPreview(engine::PreviewSize box);

    // Hotkeys.
    void RegisterHotKeyFor(const std::string& name, ControlId edit, ControlId otherEdit);
    void WMHotKey(int functionKey);
    void ToggleVisible();
    // The capture hotkey's picture: named by the moment asked, not taken when the disk is
    // below the free-space limit.
    void hotkeyCapture();
    // `dravin --capture`: as the capture hotkey, but refused while a dialog is open, and
    // answered once the picture is on disk: `done` gets "" or why there is no picture.
    void commandCapture(CaptureDone done);

    // Folder commands.
    void btnBrowserFolderClick();
    void btnOpenRootFolderClick();
    void btnOpenTodayFolderClick();
    void btnCleanTodayPicClick();
    // Opens the window that browses the saved pictures; the schedule goes on meanwhile.
    void btnBrowseClick();
    // Has the text index take the pictures already saved, newest first.
    void btnIndexExistingClick();

    // Start at log-on and memory trimming.
    void ApplyAutorun();
    void tmrClearMemoryTimer();
    void ClearMemory();

    // A user edit, list or check box change: stores the control's key and runs its action.
    void controlChanged(ControlId id);
    // An arrow of an up-down control: one step up (+1) or down (-1) within its limits.
    void upDownClick(ControlId upDown, int step);

    // Applies a value as loading does: a differing value runs the control's change action,
    // an equal one runs nothing.
    void applyText(ControlId id, const std::string& value);
    void applyChecked(ControlId id, bool value);

    const MainState& state() const { return m_state; }
    engine::DateTime FLastCapTime() const { return m_schedule.schedule().lastCapTime(); }
    MainServices& services() { return m_services; }
    const engine::CaptureSchedule& schedule() const { return m_schedule.schedule(); }
    // The countdown as the window shows it ("--" outside the working hours).
    std::string countdownText() const { return m_schedule.shownCountdown(); }
    const CaptureRules& rules() const { return m_rules; }
    // Why captures are being skipped for want of disk space; empty while there is enough.
    const std::string& lowSpaceWarning() const { return m_totals.lowSpaceWarning(); }
    const engine::MarkFont& markFont() const { return m_state.markFont; }
    int upDownPosition(ControlId upDown) const { return m_settings.upDownPosition(upDown); }
    int clearMemoryTag() const { return m_clearMemoryTag; }

    static constexpr int ClearMemoryInterval = 10;

    // Waits until every picture asked for so far is written (or failed).
    void waitForWrites();
    // Waits until the work handed off the window's thread so far has ended; what it hands back
    // is posted, not yet run (tests).
    void waitForBackground();
    bool cleaning() const { return m_cleaner->cleaning(); }

    // Told of every picture written, with its file (the browsing window follows them).
    void setPictureListener(std::function<void(const std::filesystem::path&)> listener)
    {
        m_pictureListener = std::move(listener);
    }
    // Told of what the text index says of itself: its progress while behind, a failure once.
    void setIndexStateListener(std::function<void(const TextIndexState&)> listener)
    {
        m_indexStateListener = std::move(listener);
    }
    // What the text index said last (nothing while it is off or caught up).
    const TextIndexState& indexState() const { return m_indexState; }
    // The root as a folder path, made absolute beside the executable when it is relative.
    std::filesystem::path rootFolder() const;

    // Deletes this program's pictures from the day folders older than the days to keep, in
    // the background, unless the clock looks wrong. Runs at start, after the leftovers of an
    // earlier run are dealt with, and every hour.
    void ApplyRetention();
    bool retaining() const { return m_retention.busy(); }

    static constexpr int RetentionIntervalSeconds = RetentionSweeper::IntervalSeconds;

private:
    // Takes a picture; a failure that leaves it marks the box it opens as a capture's.
    void captureReportingFailure(CaptureKind kind, CaptureDone done);
    // A control's key was stored: a rule that keeps state outside the controls follows it.
    void ruleChanged(ControlId id);
    // Opens the folder when it is there, else says `missing` on the message line.
    void openIfFolder(const std::string& folder, const std::string& missing);
    void countTodaysPictures();
    void refreshFreeSpace();
    void pictureWritten(const std::string& file, std::uintmax_t bytes);
    // The text index follows its box and the root.
    void updateTextIndex();
    void textIndexReported(const TextIndexState& state);
    // A path made from a relative root, taken as relative to the executable's folder.
    std::string besideExecutable(const std::string& path) const;

    MainView& m_view;
    MainServices m_services;
    MainState m_state;
    // The rooms. Each is made before the ones that use it and goes after them.
    OffThread m_offThread;
    ErrorBox m_errorBox;
    CaptureRules m_rules;
    SettingsBinder m_settings;
    HotkeyBinder m_hotkeyBinder;
    MarkDesigner m_mark;
    ScheduleDriver m_schedule;
    DiskTotals m_totals;
    RetentionSweeper m_retention;
    // Pictures are written, today's pictures counted and today's folder moved aside here, in
    // the order asked.
    std::unique_ptr<BackgroundQueue> m_writer;
    std::unique_ptr<CaptureController> m_capture;
    std::unique_ptr<TodayCleaner> m_cleaner;
    std::unique_ptr<ForecastLine> m_forecast;
    std::function<void(const std::filesystem::path&)> m_pictureListener;
    std::function<void(const TextIndexState&)> m_indexStateListener;
    TextIndexState m_indexState;
    TextIndexKeeper m_textIndex;
    // Seconds since start.
    long long m_ticks = 0;
    int m_clearMemoryTag = ClearMemoryInterval;
    bool m_inClearMemory = false;
};

} // namespace app
