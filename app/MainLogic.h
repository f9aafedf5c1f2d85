#pragma once

#include "BackgroundQueue.h"
#include "CapturePipeline.h"
#include "DayFolders.h"
#include "HotkeyBinder.h"
#include "MainFormLayout.h"
#include "MainView.h"
#include "SettingsTable.h"

#include "engine/CaptureSchedule.h"
#include "engine/DateTime.h"
#include "engine/DateTimeFormat.h"
#include "engine/Watermark.h"
#include "platform/Autostart.h"
#include "platform/DesktopOpener.h"
#include "platform/GlobalHotkeys.h"
#include "platform/MemoryTrimmer.h"
#include "platform/ScreenGrabber.h"
#include "platform/SystemColors.h"
#include "platform/TextPainter.h"
#include "platform/Timer.h"
#include "platform/UiDispatcher.h"
#include "support/IniHelper.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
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
    support::IniHelper& settings;
    // Resolves stored system colours (clWindowText …) when the settings are loaded.
    platform::SystemColors& systemColors;
    engine::FormatSettings format;
    std::filesystem::path executable;
    // The root folder used when the settings file has none (with its trailing separator).
    std::string defaultRoot;
    char separator = '/';
    // When set, pictures are encoded and written, and today's folder is deleted, off the
    // window's thread, and their outcomes come back through it. Without it all of that
    // happens within the handler that asks for it.
    platform::UiDispatcher* dispatcher = nullptr;
    // Free bytes on the file system of an existing folder; nullopt when it cannot be told.
    // Empty: std::filesystem::space.
    std::function<std::optional<std::uintmax_t>(const std::filesystem::path&)> freeSpace = {};
};

// The fields the handlers share.
struct MainState
{
    std::string FRootPath;
    // Today's folder; after a capture, the picture's full path.
    std::string FPicPath;
    std::string FMarkText;
    std::int32_t FMarkLeft = 0;
    std::int32_t FMarkTop = 0;
    int FHotKeyAtom = 0;
    // Names the next picture.
    engine::DateTime FPicTime = engine::NoTimeSentinel;
};

// The main window's behaviour without a toolkit: start-up and loading of the settings, the
// watermark, the schedule, the hotkeys, the folder commands and every change action. A
// capture is read off the window into a CaptureRequest and taken by the CapturePipeline. The
// window forwards each event to the method of the same name through run(), which shows a
// failure in a message box and lets the program go on.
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

    // Capture. CaptureScreen names the picture by FPicTime; takePicture sets it first. With a
    // dispatcher the picture is written in the background: the success message (and
    // `afterWrite`) or the failure report follow once the file is on disk, in capture order.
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

    // Hotkeys.
    void RegisterHotKeyFor(const std::string& name, ControlId edit, ControlId otherEdit);
    void WMHotKey(int functionKey);
    void ToggleVisible();
    // The capture hotkey's picture: named by the moment asked, not taken when the disk is
    // below the free-space limit.
    void hotkeyCapture();
    // `dravin --capture`: as the capture hotkey, but refused while a dialog is open, and
    // answered once the picture is on disk: `done` gets "" or why there is no picture.
    void commandCapture(std::function<void(const std::string& failure)> done);

    // Folder commands.
    void btnBrowserFolderClick();
    void btnOpenRootFolderClick();
    void btnOpenTodayFolderClick();
    void btnCleanTodayPicClick();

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
    engine::DateTime FLastCapTime() const { return m_schedule.lastCapTime(); }
    MainServices& services() { return m_services; }
    const engine::CaptureSchedule& schedule() const { return m_schedule; }
    // Why captures are being skipped for want of disk space; empty while there is enough.
    const std::string& lowSpaceWarning() const { return m_lowSpaceText; }
    const engine::MarkFont& markFont() const { return m_markFont; }
    int upDownPosition(ControlId upDown) const;
    int clearMemoryTag() const { return m_clearMemoryTag; }

    static constexpr int ClearMemoryInterval = 10;

    // Waits until every picture asked for so far is written (or failed).
    void waitForWrites();
    bool cleaning() const { return m_cleaning; }

    // Deletes this program's pictures from the day folders older than the days to keep (in the
    // background when there is a dispatcher), unless the clock looks wrong. Runs at start,
    // after the leftovers of an earlier run are dealt with, and every hour.
    void ApplyRetention();
    bool retaining() const { return m_housekeeping.joinable() && m_housekeepingBusy; }

    static constexpr int RetentionIntervalSeconds = 3600;

private:
    enum class CaptureKind
    {
        Manual,
        Scheduled,
        Hotkey,
    };
    // `done`, when given, learns the outcome: "" once the picture is on disk, else why not.
    void capture(CaptureKind kind, std::function<void(const std::string& failure)> done);
    // As capture(), and a failure that leaves it marks the box it opens as a capture's.
    void captureReportingFailure(CaptureKind kind,
                                 std::function<void(const std::string& failure)> done);
    void captureWritten(const CapturePipeline::Result& result);
    // False, with the reason on the message line, when the root's disk is below the limit.
    bool enoughFreeSpace();
    std::optional<std::uintmax_t> freeSpaceAt(const std::string& folder) const;
    // The root's free space as last told by a thread that may wait on the disk (asked at once
    // without a dispatcher); refreshFreeSpace asks again.
    std::optional<std::uintmax_t> freeSpaceNow();
    void refreshFreeSpace();
    // Opens the folder when it is there, else says `missing` on the message line.
    void openIfFolder(const std::string& folder, const std::string& missing);
    // Whether that much free space is below the limit the user set (none: never).
    bool belowLimit(std::optional<std::uintmax_t> free) const;
    // Today's picture count and size, and the free space, on the root page.
    void showDiskUse();
    void countTodaysPictures();
    void stopCleaning();
    // Start-up: finishes clearings an earlier run left, puts complete pictures of killed
    // writes in place in every day folder, then applies retention.
    void startHousekeeping();
    // Runs `job` off the window's thread (inline without a dispatcher); its result is handed to
    // `done` on the window's thread.
    // Hands a task from any thread to the window's thread, where it runs only while this
    // object lives. Made on the window's thread, with a dispatcher.
    using Post = std::function<void(std::function<void()>)>;
    Post postBack() const;
    struct Chores
    {
        std::function<bool()> keepGoing;
        Post post;
    };
    using Chore = std::function<std::function<void()>(const Chores&)>;
    void housekeep(Chore job);
    void retentionDone(const RetentionResult& result);
    void clearingDone(const ClearResult& result);
    // A box for failures by path: the first ones listed, all of them in a file it names.
    void reportFailures(const std::vector<FileFailure>& failures);
    std::vector<engine::DateTime> recentlyWrittenDays();
    CaptureRequest captureRequest();
    // A path made from a relative root, taken as relative to the executable's folder.
    std::string besideExecutable(const std::string& path) const;
    // Composes the watermark text, shows it in the preview and measures it.
    platform::TextExtent composeMark();
    std::string readSetting(const SettingDef& setting, const std::string& fallback);
    void loadSetting(const SettingDef& setting);
    // Whether the stored value of the setting can be read as its control's kind.
    bool readableSetting(const SettingDef& setting);
    bool writeSetting(SettingKind kind, const std::string& value);
    // Writes one key; a key that cannot be written is kept, said on the message line, and
    // written with the next write that succeeds.
    bool store(const std::string& key, const std::string& value);
    void showUnsaved();
    void setRunning(bool running);
    void setUpDownPosition(ControlId upDown, int position);
    void syncUpDown(ControlId edit);
    void showCountdown();

    MainView& m_view;
    MainServices m_services;
    MainState m_state;
    engine::CaptureSchedule m_schedule;
    engine::MarkFont m_markFont;
    std::unique_ptr<CapturePipeline> m_capture;
    std::unique_ptr<BackgroundQueue> m_writer;
    // Asks the file system questions (free space, whether a folder is there) that may hang.
    std::unique_ptr<BackgroundQueue> m_prober;
    std::optional<std::uintmax_t> m_freeSpace;
    bool m_freeSpaceAsked = false;
    bool m_writerBusyReported = false;
    // Why the last capture was skipped for want of disk space.
    std::string m_lowSpaceText;
    // Outcomes posted back from other threads run only while this object lives.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    std::jthread m_cleaner;
    bool m_cleaning = false;
    std::jthread m_housekeeping;
    bool m_housekeepingBusy = false;
    int m_retentionTicks = 0;
    // Seconds since start, and each day folder this run wrote to with the second it last did:
    // "written within the last hour" must not depend on the wall clock it checks.
    long long m_ticks = 0;
    std::vector<std::pair<engine::DateTime, long long>> m_daysWritten;
    // What retention said last, so an unchanged refusal or kept count is said once.
    std::string m_retentionNotice;
    bool m_retentionClockTrusted = false;
    // What loading found wrong with the stored settings, said once the start is done.
    std::string m_loadNotice;
    // Keys whose latest value is not in the settings file yet, and why.
    std::map<std::string, std::string> m_unsaved;
    std::string m_writeProblem;
    // Running totals of today's folder, valid for m_usageFolder.
    std::string m_usageFolder;
    std::uintmax_t m_todayCount = 0;
    std::uintmax_t m_todayBytes = 0;
    std::vector<std::pair<ControlId, int>> m_upDownPositions;
    HotkeyBinder m_hotkeyBinder;
    // A black picture was reported and none but black ones followed.
    bool m_blackReported = false;
    bool m_errorBoxOpen = false;
    // The open box reports a failed capture; the failure being reported is one.
    bool m_errorBoxForCapture = false;
    bool m_captureFailed = false;
    int m_unshownErrors = 0;
    int m_clearMemoryTag = ClearMemoryInterval;
    bool m_inClearMemory = false;
};

} // namespace app
