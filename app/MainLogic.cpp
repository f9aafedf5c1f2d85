#include "MainLogic.h"

#include "FolderTools.h"

#include "engine/Error.h"
#include "engine/PicturePath.h"
#include "engine/TextValues.h"
#include "engine/Utf8Path.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <system_error>
#include <utility>

namespace app {
namespace {

// The other hotkey edit.
ControlId otherHotkeyEdit(ControlId edit)
{
    for (const SettingDef& setting : settingsTable()) {
        if (setting.kind == SettingKind::Hotkey && setting.control != edit) {
            return setting.control;
        }
    }
    return edit;
}

} // namespace

MainLogic::MainLogic(MainView& view, MainServices services)
    : m_view(view)
    , m_services(std::move(services))
    , m_offThread(m_services.dispatcher)
    , m_errorBox(view)
    , m_rules(view, m_services)
    , m_settings(view,
                 m_services.settings,
                 m_services.systemColors,
                 m_state,
                 { [this](const std::string& interval) { m_schedule.intervalChanged(interval); },
                   [this](bool running) { m_schedule.setRunning(running); },
                   [this](const std::string& key, ControlId edit) {
                       RegisterHotKeyFor(key, edit, otherHotkeyEdit(edit));
                   },
                   [this] { ApplyAutorun(); },
                   [this] { BuildMark(); },
                   [this](ControlId id) { ruleChanged(id); } })
    , m_hotkeyBinder(m_services.hotkeys,
                     { [this](const std::string& text) { m_view.setMessage(text); },
                       [this](const std::string& key, const std::string& value) {
                           return m_settings.store(key, value);
                       } })
    , m_mark(view, m_services, m_state, m_settings)
    , m_schedule(view,
                 m_services,
                 m_state,
                 m_settings,
                 [this] { return m_rules.outsideHours(m_services.clock.now()); })
    , m_totals(view, m_offThread, m_services.freeSpace)
    , m_retention(view,
                  m_offThread,
                  [this](const std::vector<std::filesystem::path>& folders) {
                      m_textIndex.picturesDeleted(folders);
                  })
    , m_writer(std::make_unique<BackgroundQueue>())
    , m_textIndex(m_offThread, m_services.textIndex, [this](const TextIndexState& state) {
        textIndexReported(state);
    })
{
    m_capture = std::make_unique<CaptureController>(
        view,
        m_services,
        m_state,
        m_errorBox,
        m_totals,
        m_offThread,
        *m_writer,
        m_rules,
        CaptureController::Hooks{ [this] { return m_mark.compose(); },
                                  [this] { BuildTodayPath(); },
                                  [this] { m_schedule.retryNextTick(); },
                                  [this](const std::string& file, std::uintmax_t bytes) {
                                      pictureWritten(file, bytes);
                                  } });
    m_cleaner = std::make_unique<TodayCleaner>(
        view,
        m_errorBox,
        m_offThread,
        *m_writer,
        [this] { return m_services.settings.ConfigFilePath(); },
        [this] { countTodaysPictures(); },
        [this](const std::vector<std::filesystem::path>& folders) {
            m_textIndex.picturesDeleted(folders);
        });
    m_forecast = std::make_unique<ForecastLine>(
        view,
        m_totals,
        ForecastLine::Sources{
            [this] { return m_capture->recentSkipRate(); },
            [this] { return m_rules.workingHours(); },
            [this] { return m_schedule.schedule().running() || m_capture->hasGrabbed(); },
            [this](std::function<void(std::optional<std::uintmax_t>)> then) {
                m_capture->estimatePictureSize(std::move(then));
            } });
    m_totals.onShown([this] { m_forecast->show(); });
    m_services.clearMemoryTimer.onTimeout = [this] { run([this] { tmrClearMemoryTimer(); }); };
    m_services.timeTimer.onTimeout = [this] { run([this] { tmrTimeTimer(); }); };
    m_services.intervalTimer.onTimeout = [this] { run([this] { tmrIntervalTimer(); }); };
    m_services.hotkeys.onPressed = [this](int n) { run([this, n] { WMHotKey(n); }); };
    // A settings file that cannot be read is said at once, before any value read from it
    // fails; a write that fails goes to the message line instead of vanishing.
    m_services.settings.setProblemHandler(
        [this](support::IniHelper::Problem problem, const engine::Error& error) {
            switch (problem) {
                case support::IniHelper::Problem::Unreadable:
                    reportError(errorText(error));
                    break;
                case support::IniHelper::Problem::Unwritable:
                    // Said by the store that failed, naming the keys that are not saved.
                    m_settings.writeFailed(errorText(error));
                    break;
            }
        });
}

MainLogic::~MainLogic()
{
    m_services.settings.setProblemHandler({});
    m_cleaner->stop();
    m_retention.stop();
    m_textIndex.requestStop();
    // The writer's jobs use the capture controller and the totals: it goes first.
    m_writer.reset();
    m_services.clearMemoryTimer.onTimeout = nullptr;
    m_services.timeTimer.onTimeout = nullptr;
    m_services.intervalTimer.onTimeout = nullptr;
    m_services.hotkeys.onPressed = nullptr;
}

void MainLogic::reportError(const std::string& message)
{
    m_errorBox.report(message);
}

void MainLogic::reportCaptureError(const std::string& message)
{
    m_errorBox.reportCapture(message);
}

// ---- start-up and close --------------------------------------------------------------------

void MainLogic::FormCreate()
{
    // The clock and the trim timer run from the start to the end, whatever loading finds.
    m_services.timeTimer.start(1000);
    m_services.clearMemoryTimer.start(1000);
    // Settings writes killed half-way leave temporaries; before the first write of this run.
    m_services.settings.removeStaleTemporaries();

    LoadSettings();
    m_rules.showAvailability();
    m_rules.watchIdle();
    BuildMark();
    m_state.FPicTime = engine::NoTimeSentinel;
    m_view.showPage(0);
    m_schedule.showCountdown();
    for (const ControlId edit : { ControlId::edtHotKeyShow, ControlId::edtHotKeyCapture }) {
        RegisterHotKeyFor(std::string(settingFor(edit)->key), edit, otherHotkeyEdit(edit));
    }
    BuildTodayPath();
    refreshFreeSpace();
    countTodaysPictures();
    updateTextIndex();
    if (!m_settings.loadNotice().empty()) {
        m_view.setMessage(m_settings.loadNotice());
    }
    if (!m_state.FRootPath.empty()) {
        m_retention.startHousekeeping(
            rootFolder(),
            [this](const ClearResult& cleared) { run([&] { m_cleaner->finished(cleared); }); },
            [this] {
                run([this] {
                    countTodaysPictures();
                    ApplyRetention();
                });
            });
    }
}

void MainLogic::LoadSettings()
{
    m_settings.load(m_services.defaultRoot);
}

void MainLogic::FormClose()
{
    m_services.intervalTimer.stop();
    m_services.timeTimer.stop();
    m_services.clearMemoryTimer.stop();
    m_hotkeyBinder.releaseAll();
    m_cleaner->stop();
    m_retention.stop();
    // The pictures asked for are finished, so none is left half-written as a temporary.
    m_capture->finish();
}

void MainLogic::tmrTimeTimer()
{
    ++m_ticks;
    const bool retentionDue = m_retention.tick(m_ticks);
    // A change that could not be saved is said again now and then, until it is.
    if (m_ticks % 10 == 0) {
        m_settings.showUnsaved();
    }
    if (m_ticks % 5 == 0) {
        refreshFreeSpace();
    }
    if (retentionDue) {
        ApplyRetention();
    }
    m_view.setClock(clockText(
        engine::formatDateTime("yyyy-MM-dd hh:mm:ss", m_services.clock.now(), m_services.format)));
}

void MainLogic::btnExitClick()
{
    m_view.closeWindow();
}

// ---- capture -------------------------------------------------------------------------------

void MainLogic::CaptureScreen()
{
    captureReportingFailure(CaptureKind::Manual, {});
}

void MainLogic::takePicture(engine::DateTime pictureTime, std::function<void()> afterWrite)
{
    m_state.FPicTime = pictureTime;
    captureReportingFailure(CaptureKind::Manual,
                            [afterWrite = std::move(afterWrite)](const std::string& failure) {
                                if (failure.empty() && afterWrite) {
                                    afterWrite();
                                }
                            });
}

void MainLogic::captureReportingFailure(CaptureKind kind, CaptureDone done)
{
    try {
        m_capture->capture(kind, std::move(done));
    } catch (...) {
        // The failure goes on to run(), which reports it; the box is to know a capture failed.
        m_errorBox.markCaptureFailure();
        throw;
    }
}

void MainLogic::commandCapture(CaptureDone done)
{
    // A picture taken once the box is closed would be named by a later moment than asked.
    if (m_view.dialogOpen()) {
        done(dialogOpenAnswer());
        return;
    }
    m_state.FPicTime = m_services.clock.now();
    captureReportingFailure(CaptureKind::Hotkey, std::move(done));
}

void MainLogic::pictureWritten(const std::string& file, std::uintmax_t bytes)
{
    const std::string folder = file.substr(0, file.rfind(m_services.separator) + 1);
    m_retention.folderWritten(folder);
    if (!m_totals.addPicture(folder, bytes)) {
        countTodaysPictures();
    }
    m_textIndex.pictureWritten(engine::utf8Path(file));
    if (m_pictureListener) {
        m_pictureListener(engine::utf8Path(file));
    }
}

void MainLogic::updateTextIndex()
{
    m_textIndex.set(m_view.checked(ControlId::chkTextIndex),
                    m_state.FRootPath.empty() ? std::filesystem::path() : rootFolder());
    m_view.setEnabled(ControlId::btnIndexExisting, m_textIndex.on());
}

void MainLogic::textIndexReported(const TextIndexState& state)
{
    m_indexState = state;
    if (!state.error.empty()) {
        m_view.setMessage(state.error);
    } else if (!state.text.empty()) {
        m_view.setMessage(state.text);
    }
    if (m_indexStateListener) {
        m_indexStateListener(state);
    }
}

void MainLogic::btnIndexExistingClick()
{
    m_textIndex.indexExisting();
}

void MainLogic::refreshFreeSpace()
{
    m_totals.refreshFreeSpace(besideExecutable(m_state.FRootPath));
}

void MainLogic::countTodaysPictures()
{
    BuildTodayPath();
    m_totals.countPictures(m_state.FPicPath, *m_writer);
}

void MainLogic::waitForWrites()
{
    m_writer->waitIdle();
}

void MainLogic::waitForBackground()
{
    m_writer->waitIdle();
    m_totals.waitIdle();
    m_retention.wait();
    m_cleaner->wait();
}

void MainLogic::ApplyRetention()
{
    const auto keepDays = engine::tryStrToInt(m_view.text(ControlId::edtKeepDays));
    if (!keepDays || *keepDays <= 0 || m_state.FRootPath.empty()) {
        return;
    }
    m_retention.apply(rootFolder(), m_services.clock.now(), *keepDays);
}

void MainLogic::BuildTodayPath()
{
    m_state.FPicPath = besideExecutable(
        engine::todayFolder(m_state.FRootPath, m_services.clock.now(), m_services.separator));
}

std::filesystem::path MainLogic::rootFolder() const
{
    return withoutTrailingSeparators(
        engine::utf8Path(besideExecutable(m_state.FRootPath)).lexically_normal());
}

std::string MainLogic::besideExecutable(const std::string& path) const
{
    // A relative root must not depend on the folder the program was started from: a start
    // at log-on and one from a terminal file their pictures in the same place.
    if (m_state.FRootPath.empty() || !engine::utf8Path(path).is_relative()) {
        return path;
    }
    std::string folder = engine::utf8Text(m_services.executable.parent_path());
    if (!folder.empty() && folder.back() != m_services.separator) {
        folder += m_services.separator;
    }
    return folder + path;
}

void MainLogic::btnCapClick()
{
    m_view.minimize();
    m_view.wait(10);
    takePicture(m_services.clock.now(), [this] {
        BuildTodayPath();
        m_services.opener.openFolder(m_state.FPicPath);
    });
}

// ---- watermark -----------------------------------------------------------------------------

void MainLogic::BuildMark()
{
    m_mark.build();
}

void MainLogic::btnMarkFontClick()
{
    m_mark.chooseFont();
}

void MainLogic::btnMarkColorClick()
{
    m_mark.chooseColor();
}

// ---- schedule ------------------------------------------------------------------------------

void MainLogic::tmrIntervalTimer()
{
    m_schedule.tick([this] { captureReportingFailure(CaptureKind::Scheduled, {}); });
}

void MainLogic::btnControlClick()
{
    m_schedule.toggle();
}

// ---- settings change actions ---------------------------------------------------------------

void MainLogic::controlChanged(ControlId id)
{
    m_settings.controlChanged(id);
}

void MainLogic::ruleChanged(ControlId id)
{
    const auto boxes = weekdayBoxes();
    if (id == ControlId::edtIdleMinutes) {
        m_rules.watchIdle();
    } else if (id == ControlId::chkTextIndex || id == ControlId::edtRootSavePath) {
        updateTextIndex();
    } else if (id == ControlId::edtCaptureFrom || id == ControlId::edtCaptureTo ||
               std::find(boxes.begin(), boxes.end(), id) != boxes.end()) {
        m_schedule.showCountdown();
    }
    m_forecast->settingChanged(id);
}

bool MainLogic::edtIntervalKeyPress(char32_t typed)
{
    return (typed >= U'0' && typed <= U'9') || typed == 8;
}

std::optional<ScreenPreview> MainLogic::maskPreview(engine::PreviewSize box)
{
    return m_capture->screenPreview(box);
}

// ---- hotkeys -------------------------------------------------------------------------------

void MainLogic::RegisterHotKeyFor(const std::string& name, ControlId edit, ControlId otherEdit)
{
    m_state.FHotKeyAtom = m_hotkeyBinder.bind(name, m_view.text(edit), m_view.text(otherEdit));
}

void MainLogic::WMHotKey(int functionKey)
{
    const int show = engine::strToInt(m_view.text(ControlId::edtHotKeyShow));
    const int capture = engine::strToInt(m_view.text(ControlId::edtHotKeyCapture));
    if (functionKey < 3 || functionKey > 12) {
        return;
    }
    if (show == functionKey) {
        ToggleVisible();
    }
    if (capture == functionKey) {
        hotkeyCapture();
    }
}

void MainLogic::hotkeyCapture()
{
    m_state.FPicTime = m_services.clock.now();
    captureReportingFailure(CaptureKind::Hotkey, {});
}

void MainLogic::ToggleVisible()
{
    if (m_view.isShown()) {
        m_view.hideCompletely();
    } else {
        m_view.showAndRaise();
    }
}

// ---- folder commands -----------------------------------------------------------------------

void MainLogic::btnBrowserFolderClick()
{
    const auto chosen = m_view.chooseFolder();
    if (!chosen || engine::trim(*chosen).empty()) {
        return;
    }
    std::string path = *chosen + m_services.separator;
    const std::string doubled(2, m_services.separator);
    if (const auto at = path.find(doubled); at != std::string::npos) {
        path.replace(at, 2, 1, m_services.separator);
    }
    applyText(ControlId::edtRootSavePath, path);
    m_settings.store(SettingKind::RootFolder, path);
}

void MainLogic::openIfFolder(const std::string& folder, const std::string& missing)
{
    // Asked off the window's thread: a share that stopped answering holds up only the answer.
    m_totals.whenFolder(folder, [this, folder, missing](bool there) {
        if (!there) {
            m_view.setMessage(missing);
            return;
        }
        run([&] { m_services.opener.openFolder(folder); });
    });
}

void MainLogic::btnOpenRootFolderClick()
{
    openIfFolder(besideExecutable(m_state.FRootPath), rootMissingText());
}

void MainLogic::btnOpenTodayFolderClick()
{
    BuildTodayPath();
    openIfFolder(m_state.FPicPath, todayMissingText());
}

void MainLogic::btnBrowseClick()
{
    m_view.showBrowser();
}

void MainLogic::btnCleanTodayPicClick()
{
    if (m_cleaner->cleaning()) {
        m_view.setMessage(stillClearingText());
        return;
    }
    if (!m_view.confirm(clearTodayQuestion())) {
        return;
    }
    BuildTodayPath();
    m_cleaner->clear(
        withoutTrailingSeparators(engine::utf8Path(m_state.FPicPath).lexically_normal()));
}

// ---- start at log-on and trimming ----------------------------------------------------------

void MainLogic::ApplyAutorun()
{
    if (m_view.checked(ControlId::ckbSysAutorun)) {
        m_settings.store(SettingKind::Autorun, boolText(true));
        if (!m_services.autostart.enable(m_services.executable)) {
            throw engine::Error(autorunFailedText());
        }
    } else {
        m_settings.store(SettingKind::Autorun, boolText(false));
        m_services.autostart.disable();
    }
}

void MainLogic::tmrClearMemoryTimer()
{
    --m_clearMemoryTag;
    if (m_clearMemoryTag == 0) {
        ClearMemory();
        m_clearMemoryTag = ClearMemoryInterval;
    }
}

void MainLogic::ClearMemory()
{
    // Letting pending events run may deliver another trim tick inside this one.
    if (m_inClearMemory) {
        return;
    }
    m_inClearMemory = true;
    m_services.trimmer.trim();
    try {
        m_view.processPendingEvents();
    } catch (...) {
        m_inClearMemory = false;
        throw;
    }
    m_inClearMemory = false;
}

// ---- control plumbing ----------------------------------------------------------------------

void MainLogic::applyText(ControlId id, const std::string& value)
{
    m_settings.applyText(id, value);
}

void MainLogic::applyChecked(ControlId id, bool value)
{
    m_settings.applyChecked(id, value);
}

void MainLogic::upDownClick(ControlId upDown, int step)
{
    m_settings.upDownClick(upDown, step);
}

} // namespace app
