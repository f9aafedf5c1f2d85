#include "MainLogic.h"

#include "FolderTools.h"

#include "engine/Error.h"
#include "engine/PicturePath.h"
#include "engine/Retention.h"
#include "engine/TextValues.h"
#include "engine/Utf8Path.h"
#include "platform/AtomicFile.h"
#include "platform/StaleFiles.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <system_error>
#include <utility>

namespace app {
namespace {

const std::string Main(SettingsSection);
constexpr std::string_view CleanQuestion =
    "清空后不能恢复，是否继续清空？\n\n【是】清空\n【否】取消";

std::string joinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += (text.empty() ? "" : "\n") + line;
    }
    return text;
}

bool isFolder(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(engine::utf8Path(path), ec);
}

std::string keyOf(SettingKind kind)
{
    return std::string(settingOfKind(kind).key);
}

std::string boolText(bool value)
{
    return value ? "True" : "False";
}

// The up-down control whose buddy is the edit; frmMain when it has none.
ControlId upDownOf(ControlId edit)
{
    for (const ControlDef& def : mainFormControls()) {
        if (def.kind == ControlKind::UpDown && def.buddy == edit) {
            return def.id;
        }
    }
    return ControlId::frmMain;
}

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

// Restores the countdown label from the schedule however the tick ends.
class CountdownSync
{
public:
    explicit CountdownSync(std::function<void()> sync)
        : m_sync(std::move(sync))
    {}
    ~CountdownSync() { m_sync(); }
    CountdownSync(const CountdownSync&) = delete;
    CountdownSync& operator=(const CountdownSync&) = delete;

private:
    std::function<void()> m_sync;
};

} // namespace

MainLogic::MainLogic(MainView& view, MainServices services)
    : m_view(view)
    , m_services(std::move(services))
    , m_hotkeyBinder(m_services.hotkeys,
                     { [this](const std::string& text) { m_view.setMessage(text); },
                       [this](const std::string& key, const std::string& value) {
                           return store(key, value);
                       } })
{
    for (const ControlDef& def : mainFormControls()) {
        if (def.kind == ControlKind::UpDown) {
            m_upDownPositions.emplace_back(def.id, engine::strToInt(def.initial));
        }
    }
    m_services.clearMemoryTimer.onTimeout = [this] { run([this] { tmrClearMemoryTimer(); }); };
    m_services.timeTimer.onTimeout = [this] { run([this] { tmrTimeTimer(); }); };
    m_services.intervalTimer.onTimeout = [this] { run([this] { tmrIntervalTimer(); }); };
    m_services.hotkeys.onPressed = [this](int n) { run([this, n] { WMHotKey(n); }); };
    // A settings file that cannot be read is said at once, before any value read from it
    // fails; a write that fails goes to the message line instead of vanishing.
    m_services.settings.setProblemHandler([this](const std::string& message) {
        // A write that fails is said by store(), naming the keys that are not saved.
        m_writeProblem = message;
        if (message.rfind("读取", 0) == 0) {
            reportError(message);
        }
    });
}

MainLogic::~MainLogic()
{
    m_services.settings.setProblemHandler({});
    stopCleaning();
    m_writer.reset();
    m_services.clearMemoryTimer.onTimeout = nullptr;
    m_services.timeTimer.onTimeout = nullptr;
    m_services.intervalTimer.onTimeout = nullptr;
    m_services.hotkeys.onPressed = nullptr;
}

void MainLogic::reportError(const std::string& message)
{
    // An error box runs a modal loop in which timers go on; a failing capture every second
    // would otherwise open box inside box until the stack runs out.
    const bool forCapture = std::exchange(m_captureFailed, false);
    if (m_errorBoxOpen) {
        ++m_unshownErrors;
        m_view.setMessage(message + "（又失败 " + std::to_string(m_unshownErrors) + " 次）");
        return;
    }
    m_errorBoxOpen = true;
    m_errorBoxForCapture = forCapture;
    m_unshownErrors = 0;
    try {
        m_view.showError(message);
    } catch (...) {
        m_errorBoxOpen = false;
        m_errorBoxForCapture = false;
        throw;
    }
    m_errorBoxOpen = false;
    m_errorBoxForCapture = false;
}

void MainLogic::reportCaptureError(const std::string& message)
{
    m_captureFailed = true;
    reportError(message);
}

// ---- start-up and close --------------------------------------------------------------------

void MainLogic::FormCreate()
{
    // The clock and the trim timer run from the start to the end, whatever loading finds.
    m_services.timeTimer.start(1000);
    m_services.clearMemoryTimer.start(1000);
    // Settings writes killed half-way leave temporaries; before the first write of this run.
    m_services.settings.removeStaleTemporaries();

    m_capture = std::make_unique<CapturePipeline>(
        m_services.grabber, m_services.cursor, m_services.painter);
    LoadSettings();
    BuildMark();
    m_state.FPicTime = engine::NoTimeSentinel;
    m_view.showPage(0);
    showCountdown();
    for (const ControlId edit : { ControlId::edtHotKeyShow, ControlId::edtHotKeyCapture }) {
        RegisterHotKeyFor(std::string(settingFor(edit)->key), edit, otherHotkeyEdit(edit));
    }
    BuildTodayPath();
    refreshFreeSpace();
    countTodaysPictures();
    if (!m_loadNotice.empty()) {
        m_view.setMessage(m_loadNotice);
    }
    startHousekeeping();
}

std::string MainLogic::readSetting(const SettingDef& setting, const std::string& fallback)
{
    return m_services.settings.ReadIniString(Main, std::string(setting.key), fallback);
}

// Loading sets each control as a user change would, so a value that differs from the
// control's initial one runs its change action (and writes it back); lists are set silently.
void MainLogic::LoadSettings()
{
    std::optional<bool> running;
    std::string badKeys;
    for (const SettingDef& setting : settingsTable()) {
        if (setting.lenient && !readableSetting(setting)) {
            // The control keeps its first value, which is the key's default.
            badKeys += (badKeys.empty() ? "" : "、") + std::string(setting.key);
            continue;
        }
        loadSetting(setting);
        if (setting.kind == SettingKind::Running) {
            // Parsed in its turn, applied once the interval is in place.
            running = engine::strToBool(readSetting(setting, std::string(setting.defaultValue)));
        } else if (setting.kind == SettingKind::Interval && running) {
            setRunning(*running);
        }
    }
    m_loadNotice = badKeys.empty() ? "" : "设置 " + badKeys + " 的值无效，已按默认值使用";
}

bool MainLogic::readableSetting(const SettingDef& setting)
{
    const std::string value = readSetting(setting, std::string(setting.defaultValue));
    try {
        switch (setting.kind) {
            case SettingKind::Flag:
                engine::strToBool(value);
                return true;
            case SettingKind::Text:
                // An edit with arrows holds a number.
                return upDownOf(setting.control) == ControlId::frmMain ||
                       engine::tryStrToInt(value).has_value();
            default:
                return true;
        }
    } catch (const std::exception&) {
        return false;
    }
}

void MainLogic::loadSetting(const SettingDef& setting)
{
    support::IniHelper& ini = m_services.settings;
    const std::string key(setting.key);
    const std::string fallback(setting.defaultValue);
    switch (setting.kind) {
        case SettingKind::RootFolder:
            applyText(setting.control, readSetting(setting, m_services.defaultRoot));
            break;
        case SettingKind::Running:
            break;
        case SettingKind::Interval: {
            const std::string interval = readSetting(setting, fallback);
            applyText(setting.control, interval);
            m_schedule.intervalChanged(interval);
            showCountdown();
            syncUpDown(setting.control);
            break;
        }
        case SettingKind::Text:
        case SettingKind::Hotkey:
            applyText(setting.control, readSetting(setting, fallback));
            syncUpDown(setting.control);
            break;
        case SettingKind::Index:
            m_view.setItemIndex(setting.control,
                                ini.ReadIniInt(Main, key, engine::strToInt(fallback)));
            break;
        case SettingKind::Checked:
        case SettingKind::Autorun:
            applyChecked(setting.control, readSetting(setting, fallback) == "True");
            break;
        case SettingKind::Flag:
            applyChecked(setting.control, engine::strToBool(readSetting(setting, fallback)));
            break;
        case SettingKind::FontFace:
            m_markFont.face = readSetting(setting, fallback);
            break;
        case SettingKind::FontStyle:
            // Stored styles are only ever added to the font's, never taken away.
            m_markFont.styles =
                engine::addFontStylesFromText(m_markFont.styles, readSetting(setting, fallback));
            break;
        case SettingKind::FontSize:
            m_markFont.pointSize = ini.ReadIniInt(Main, key, engine::strToInt(fallback));
            break;
        case SettingKind::FontColor:
            m_markFont.color = engine::resolveColor(
                engine::stringToColor(readSetting(setting, fallback)),
                [this](int index) { return m_services.systemColors.color(index); });
            m_view.setMarkPreview(m_state.FMarkText, m_markFont);
            break;
    }
}

bool MainLogic::writeSetting(SettingKind kind, const std::string& value)
{
    return store(keyOf(kind), value);
}

bool MainLogic::store(const std::string& key, const std::string& value)
{
    support::IniHelper& ini = m_services.settings;
    if (!ini.WriteIniString(Main, key, value)) {
        m_unsaved.insert_or_assign(key, value);
        showUnsaved();
        return false;
    }
    m_unsaved.erase(key);
    // The file takes writes again: what could not be saved before is saved now.
    for (auto it = m_unsaved.begin(); it != m_unsaved.end();) {
        it = ini.WriteIniString(Main, it->first, it->second) ? m_unsaved.erase(it) : std::next(it);
    }
    return true;
}

void MainLogic::showUnsaved()
{
    if (m_unsaved.empty()) {
        return;
    }
    std::string keys;
    for (const auto& unsaved : m_unsaved) {
        keys += (keys.empty() ? "" : "、") + unsaved.first;
    }
    m_view.setMessage("设置 " + keys + " 未保存：" + m_writeProblem);
}

void MainLogic::FormClose()
{
    m_services.intervalTimer.stop();
    m_services.timeTimer.stop();
    m_services.clearMemoryTimer.stop();
    m_hotkeyBinder.releaseAll();
    stopCleaning();
    // The pictures asked for are finished, so none is left half-written as a temporary.
    m_writer.reset();
    m_capture.reset();
}

void MainLogic::tmrTimeTimer()
{
    ++m_ticks;
    // A change that could not be saved is said again now and then, until it is.
    if (m_ticks % 10 == 0) {
        showUnsaved();
    }
    if (m_ticks % 5 == 0) {
        refreshFreeSpace();
    }
    if (++m_retentionTicks >= RetentionIntervalSeconds) {
        m_retentionTicks = 0;
        ApplyRetention();
    }
    m_view.setClock("时间: " + engine::formatDateTime("yyyy-MM-dd hh:mm:ss",
                                                      m_services.clock.now(),
                                                      m_services.format));
}

void MainLogic::btnExitClick()
{
    m_view.closeWindow();
}

// ---- capture -------------------------------------------------------------------------------

CaptureRequest MainLogic::captureRequest()
{
    CaptureRequest request;
    request.pictureTime = m_state.FPicTime;
    request.extension = m_view.itemText(ControlId::cbbPicType);
    request.includeCursor = m_view.checked(ControlId::chkIncludeCur);
    request.skipUnchanged = m_view.checked(ControlId::chkSkipUnchanged);
    switch (m_view.itemIndex(ControlId::cbbCaptureScreens)) {
        case 1:
            request.screen = { platform::ScreenSelection::Kind::Named,
                               engine::trim(m_view.text(ControlId::edtCaptureMonitor)) };
            break;
        case 2:
            request.screen.kind = platform::ScreenSelection::Kind::All;
            break;
        default:
            break;
    }

    const platform::TextExtent extent = composeMark();
    request.markText = m_state.FMarkText;
    request.markFont = m_markFont;
    request.markPosition = m_view.itemText(ControlId::cbMarkPosition);
    request.markHorOffset = engine::strToInt(m_view.text(ControlId::edtMarkHorPix));
    request.markVerOffset = engine::strToInt(m_view.text(ControlId::edtMarkVerPix));
    m_view.setPreviewScrollRange(extent.width + 1);

    BuildTodayPath();
    request.folder = m_state.FPicPath;
    request.quality = engine::strToInt(m_view.text(ControlId::edtPicQuality));
    return request;
}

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

void MainLogic::captureReportingFailure(CaptureKind kind,
                                        std::function<void(const std::string& failure)> done)
{
    try {
        capture(kind, std::move(done));
    } catch (...) {
        // The failure goes on to run(), which reports it; the box is to know a capture failed.
        m_captureFailed = true;
        throw;
    }
}

void MainLogic::commandCapture(std::function<void(const std::string& failure)> done)
{
    // A picture taken once the box is closed would be named by a later moment than asked.
    if (m_view.dialogOpen()) {
        done("程序中有对话框打开，未截屏：请先关闭对话框");
        return;
    }
    m_state.FPicTime = m_services.clock.now();
    captureReportingFailure(CaptureKind::Hotkey, std::move(done));
}

void MainLogic::capture(CaptureKind kind, std::function<void(const std::string& failure)> done)
{
    const bool scheduled = kind == CaptureKind::Scheduled;
    const auto finish = [&done](const std::string& failure) {
        if (done) {
            done(failure);
        }
    };
    if (kind != CaptureKind::Manual && !enoughFreeSpace()) {
        finish(engine::trim(m_lowSpaceText));
        return;
    }
    if (!m_capture) {
        m_capture = std::make_unique<CapturePipeline>(
            m_services.grabber, m_services.cursor, m_services.painter);
    }
    CaptureRequest request = captureRequest();
    request.requested = !scheduled;
    if (!m_services.dispatcher) {
        try {
            captureWritten(m_capture->capture(request));
        } catch (const std::exception& e) {
            finish(e.what());
            throw;
        }
        finish({});
        return;
    }

    CapturePipeline::Prepared prepared;
    try {
        prepared = m_capture->prepare(request);
    } catch (const std::exception& e) {
        finish(e.what());
        throw;
    }
    if (prepared.writerBusy) {
        // The disk has not finished the last two pictures (a share that stopped answering):
        // this one is skipped, said once for a run of them, and the schedule goes on.
        if (!m_writerBusyReported) {
            m_writerBusyReported = true;
            m_view.setMessage(" 上一张截图仍在写入，已跳过截屏 (时间: " +
                              engine::formatDateTime(m_services.format.longTimeFormat,
                                                     m_services.clock.now(),
                                                     m_services.format) +
                              ")");
        }
        finish("上一张截图仍在写入，未截屏");
        return;
    }
    m_state.FMarkLeft = prepared.mark.left;
    m_state.FMarkTop = prepared.mark.top;
    if (!m_writer) {
        m_writer = std::make_unique<BackgroundQueue>();
    }
    platform::UiDispatcher& dispatcher = *m_services.dispatcher;
    CapturePipeline& pipeline = *m_capture;
    const std::weak_ptr<int> alive = m_alive;
    m_writer->submit([this,
                      &dispatcher,
                      &pipeline,
                      alive,
                      prepared,
                      request,
                      scheduled,
                      done = std::move(done)] {
        std::optional<CapturePipeline::Result> result;
        std::string failure;
        try {
            result = pipeline.write(prepared, request);
        } catch (const std::exception& e) {
            failure = e.what();
        }
        // Asked here, where waiting on the disk costs nothing but this thread.
        const auto free = freeSpaceAt(request.folder);
        dispatcher.post([this, alive, result, failure, scheduled, done, free] {
            if (alive.expired()) {
                return;
            }
            m_freeSpace = free;
            m_writerBusyReported = false;
            if (!result) {
                // As when the grab fails inside the tick: the schedule tries again a second
                // later, and the failure is reported.
                if (scheduled) {
                    m_schedule.retryNextTick();
                    showCountdown();
                }
                // Answered before the box, which waits for the user.
                if (done) {
                    done(failure);
                }
                reportCaptureError(failure);
                return;
            }
            run([&] { captureWritten(*result); });
            if (done) {
                run([&] { done({}); });
            }
        });
    });
}

void MainLogic::captureWritten(const CapturePipeline::Result& result)
{
    if (m_errorBoxOpen && m_errorBoxForCapture) {
        m_view.closeError();
    }
    const std::string time = engine::formatDateTime(
        m_services.format.longTimeFormat, m_services.clock.now(), m_services.format);
    if (result.skipped) {
        m_view.setMessage(" 画面无变化，未保存 (时间: " + time + ")");
        return;
    }
    m_state.FMarkLeft = result.mark.left;
    m_state.FMarkTop = result.mark.top;
    m_state.FPicPath = result.path;

    // A black picture is saved like any other, but the first of a run of them says why it
    // may be black instead of claiming success.
    if (result.black && !m_blackReported) {
        m_view.setMessage("截屏内容全黑：" + m_services.grabber.blackFrameCause() +
                          " (时间: " + time + ")");
    } else {
        m_view.setMessage(" 截屏成功 (时间: " + time + ")");
    }
    m_blackReported = result.black;
    const std::string folder = result.path.substr(0, result.path.rfind(m_services.separator) + 1);
    if (const auto day = engine::dayFolderDate(
            engine::utf8Text(withoutTrailingSeparators(engine::utf8Path(folder)).filename()))) {
        const auto known = std::find_if(m_daysWritten.begin(),
                                        m_daysWritten.end(),
                                        [&](const auto& written) { return written.first == *day; });
        if (known != m_daysWritten.end()) {
            known->second = m_ticks;
        } else {
            m_daysWritten.emplace_back(*day, m_ticks);
        }
    }
    if (folder == m_usageFolder) {
        ++m_todayCount;
        m_todayBytes += result.bytes;
        showDiskUse();
    } else {
        countTodaysPictures();
    }
}

std::optional<std::uintmax_t> MainLogic::freeSpaceAt(const std::string& folder) const
{
    // The folder itself may not exist yet: its nearest existing parent is on the same disk.
    std::filesystem::path path = engine::utf8Path(folder);
    std::error_code ec;
    while (!path.empty() && !std::filesystem::exists(path, ec)) {
        const std::filesystem::path parent = path.parent_path();
        if (parent == path) {
            break;
        }
        path = parent;
    }
    if (path.empty()) {
        path = ".";
    }
    if (m_services.freeSpace) {
        return m_services.freeSpace(path);
    }
    const std::filesystem::space_info info = std::filesystem::space(path, ec);
    if (ec) {
        return std::nullopt;
    }
    return info.available;
}

std::optional<std::uintmax_t> MainLogic::freeSpaceNow()
{
    if (!m_services.dispatcher) {
        return freeSpaceAt(besideExecutable(m_state.FRootPath));
    }
    return m_freeSpace;
}

void MainLogic::refreshFreeSpace()
{
    // One question at a time: on a disk that stopped answering, the one asked waits and no
    // more pile up behind it.
    if (!m_services.dispatcher || m_freeSpaceAsked) {
        return;
    }
    if (!m_prober) {
        m_prober = std::make_unique<BackgroundQueue>();
    }
    m_freeSpaceAsked = true;
    m_prober->submit([this, post = postBack(), root = besideExecutable(m_state.FRootPath)] {
        const auto free = freeSpaceAt(root);
        post([this, free] {
            m_freeSpaceAsked = false;
            m_freeSpace = free;
            showDiskUse();
            // Space that came back ends the warning without waiting for a capture.
            if (!belowLimit(free)) {
                m_lowSpaceText.clear();
            }
        });
    });
}

bool MainLogic::belowLimit(std::optional<std::uintmax_t> free) const
{
    const auto limit = engine::tryStrToInt(m_view.text(ControlId::edtMinFreeMB));
    constexpr std::uintmax_t MB = 1024 * 1024;
    return limit && *limit > 0 && free && *free < static_cast<std::uintmax_t>(*limit) * MB;
}

bool MainLogic::enoughFreeSpace()
{
    const auto limit = engine::tryStrToInt(m_view.text(ControlId::edtMinFreeMB));
    const auto free = limit && *limit > 0 ? freeSpaceNow() : std::nullopt;
    if (!belowLimit(free)) {
        m_lowSpaceText.clear();
        return true;
    }
    constexpr std::uintmax_t MB = 1024 * 1024;
    // A skipped capture is no failure: no box, and the next one tries again by itself.
    m_lowSpaceText = " 磁盘剩余空间不足 (剩余 " + std::to_string(*free / MB) + " MB，低于 " +
                     std::to_string(*limit) + " MB)，已跳过截屏";
    m_view.setMessage(m_lowSpaceText);
    return false;
}

namespace {

std::string sizeText(std::uintmax_t bytes)
{
    const char* units[] = { "B", "KB", "MB", "GB", "TB" };
    double value = static_cast<double>(bytes);
    std::size_t unit = 0;
    while (value >= 1024 && unit + 1 < std::size(units)) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", value, units[unit]);
    return text;
}

} // namespace

void MainLogic::showDiskUse()
{
    std::string text =
        "今天: " + std::to_string(m_todayCount) + " 张截图，共 " + sizeText(m_todayBytes);
    if (const auto free = freeSpaceNow()) {
        text += "；磁盘剩余 " + sizeText(*free);
    }
    m_view.setText(ControlId::lblDiskUse, text);
}

void MainLogic::countTodaysPictures()
{
    BuildTodayPath();
    const std::string folder = m_state.FPicPath;
    m_usageFolder = folder;
    const auto count = [folder] {
        std::pair<std::uintmax_t, std::uintmax_t> totals{ 0, 0 };
        std::error_code ec;
        for (std::filesystem::directory_iterator it(engine::utf8Path(folder), ec), end;
             !ec && it != end;
             it.increment(ec)) {
            const std::string name = engine::utf8Text(it->path().filename());
            std::error_code sizeError;
            if (!name.empty() && name.front() != '.' && it->is_regular_file(sizeError)) {
                ++totals.first;
                totals.second += it->file_size(sizeError);
            }
        }
        return totals;
    };
    const auto apply = [this, folder](std::pair<std::uintmax_t, std::uintmax_t> totals) {
        // Pictures written before the count are in it; those after it add themselves.
        if (m_usageFolder == folder) {
            m_todayCount = totals.first;
            m_todayBytes = totals.second;
            showDiskUse();
        }
    };
    if (!m_services.dispatcher) {
        apply(count());
        return;
    }
    // On the writer's queue, so the count falls between two writes and no picture is counted
    // twice or missed.
    if (!m_writer) {
        m_writer = std::make_unique<BackgroundQueue>();
    }
    platform::UiDispatcher& dispatcher = *m_services.dispatcher;
    const std::weak_ptr<int> alive = m_alive;
    m_writer->submit([&dispatcher, alive, count, apply] {
        const auto totals = count();
        dispatcher.post([alive, apply, totals] {
            if (!alive.expired()) {
                apply(totals);
            }
        });
    });
}

std::vector<engine::DateTime> MainLogic::recentlyWrittenDays()
{
    constexpr long long Hour = 3600;
    std::vector<engine::DateTime> days;
    for (const auto& [day, tick] : m_daysWritten) {
        if (m_ticks - tick <= Hour) {
            days.push_back(day);
        }
    }
    return days;
}

MainLogic::Post MainLogic::postBack() const
{
    platform::UiDispatcher* dispatcher = m_services.dispatcher;
    return [dispatcher, alive = std::weak_ptr<int>(m_alive)](std::function<void()> task) {
        dispatcher->post([alive, task = std::move(task)] {
            if (!alive.expired()) {
                task();
            }
        });
    };
}

void MainLogic::housekeep(Chore job)
{
    m_housekeepingBusy = true;
    if (!m_services.dispatcher) {
        const std::function<void()> done = job({ [] { return true; }, [](auto task) { task(); } });
        m_housekeepingBusy = false;
        if (done) {
            done();
        }
        return;
    }
    if (m_housekeeping.joinable()) {
        m_housekeeping.join();
    }
    m_housekeeping = std::jthread([this, post = postBack(), job](std::stop_token stop) {
        const std::function<void()> done =
            job({ [&stop] { return !stop.stop_requested(); }, post });
        if (stop.stop_requested()) {
            return;
        }
        post([this, done] {
            m_housekeepingBusy = false;
            if (done) {
                run(done);
            }
        });
    });
}

namespace {

// Progress of a long deletion on the message line, at most five times a second.
class ProgressLine
{
public:
    ProgressLine(std::string text,
                 std::function<void(std::function<void()>)> post,
                 std::function<void(const std::string&)> show)
        : m_text(std::move(text))
        , m_post(std::move(post))
        , m_show(std::move(show))
    {}
    void operator()(std::size_t removed)
    {
        const auto now = std::chrono::steady_clock::now();
        if (now - m_last >= std::chrono::milliseconds(200)) {
            m_last = now;
            m_post([show = m_show, line = m_text + " 已删除 " + std::to_string(removed) + " 个"] {
                show(line);
            });
        }
    }

private:
    std::string m_text;
    std::function<void(std::function<void()>)> m_post;
    std::function<void(const std::string&)> m_show;
    std::chrono::steady_clock::time_point m_last = std::chrono::steady_clock::now();
};

} // namespace

void MainLogic::startHousekeeping()
{
    if (m_state.FRootPath.empty()) {
        return;
    }
    const std::filesystem::path root = withoutTrailingSeparators(
        engine::utf8Path(besideExecutable(m_state.FRootPath)).lexically_normal());
    housekeep([this, root](const Chores& chores) -> std::function<void()> {
        // A clearing that an earlier run was stopped in (closed, killed) is finished first, so
        // nothing stays hidden in the folder it moved aside.
        const auto clearings = unfinishedClearings(root);
        ClearResult cleared;
        ProgressLine progress("正在完成上次未完成的清空……",
                              chores.post,
                              [this](const std::string& line) { m_view.setMessage(line); });
        for (const auto& [aside, day] : clearings) {
            const std::size_t before = cleared.removedFiles;
            ClearResult one = finishClearing(aside, day, [&](std::size_t removed) {
                progress(before + removed);
                return chores.keepGoing();
            });
            if (one.stopped) {
                return {};
            }
            cleared.removedFiles += one.removedFiles;
            cleared.othersKept = cleared.othersKept || one.othersKept;
            cleared.failures.insert(
                cleared.failures.end(), one.failures.begin(), one.failures.end());
            cleared.notMovedBack.insert(
                cleared.notMovedBack.end(), one.notMovedBack.begin(), one.notMovedBack.end());
        }
        // Complete pictures of writes killed on an earlier day get their names too.
        for (const std::filesystem::path& folder : dayFoldersUnder(root)) {
            if (!chores.keepGoing()) {
                return {};
            }
            platform::recoverPictureTemporaries(folder);
        }
        return [this, cleared, finished = !clearings.empty()] {
            if (finished) {
                clearingDone(cleared);
            }
            countTodaysPictures();
            ApplyRetention();
        };
    });
}

void MainLogic::ApplyRetention()
{
    const auto keepDays = engine::tryStrToInt(m_view.text(ControlId::edtKeepDays));
    if (!keepDays || *keepDays <= 0 || m_housekeepingBusy || m_state.FRootPath.empty()) {
        return;
    }
    const std::filesystem::path root = withoutTrailingSeparators(
        engine::utf8Path(besideExecutable(m_state.FRootPath)).lexically_normal());
    // Until a check has found the clock sane, the folders this run wrote to say nothing about
    // it: a clock that was wrong at start files them by its own wrong date.
    std::vector<engine::DateTime> writtenThisRun;
    if (!m_retentionClockTrusted) {
        for (const auto& written : m_daysWritten) {
            writtenThisRun.push_back(written.first);
        }
    }
    housekeep([this,
               root,
               today = m_services.clock.now(),
               keepDays = *keepDays,
               writtenThisRun,
               recent = recentlyWrittenDays()](const Chores& chores) -> std::function<void()> {
        const RetentionResult result =
            sweepExpiredDays(root, today, keepDays, writtenThisRun, recent, [&](std::size_t) {
                return chores.keepGoing();
            });
        return [this, result] { retentionDone(result); };
    });
}

void MainLogic::retentionDone(const RetentionResult& result)
{
    // A message, never a box: this runs every hour on an unattended machine. What did not
    // change since the last run is not said again.
    const std::string day = engine::formatDateTime("yyyy-MM-dd", result.clock.day);
    m_retentionClockTrusted = result.clock.verdict == engine::RetentionClock::Sane;
    std::string notice;
    switch (result.clock.verdict) {
        case engine::RetentionClock::PicturesAfterToday:
            notice = "根目录下有晚于今天的截图目录 " + day + "，系统时间可能不准，暂不删除过期截图";
            break;
        case engine::RetentionClock::NewestPicturesExpired:
            notice = "最新的截图目录 " + day + " 也已过期，系统时间可能不准，暂不删除过期截图";
            break;
        case engine::RetentionClock::RecentPicturesExpired:
            notice = "刚写入截图的目录 " + day + " 已过期，系统时间可能有跳变，暂不删除过期截图";
            break;
        case engine::RetentionClock::Sane:
            break;
    }
    if (notice.empty() && !result.failures.empty()) {
        const FileFailure& first = result.failures.front();
        m_view.setMessage("删除过期截图时有 " + std::to_string(result.failures.size()) +
                          " 处失败: " + engine::utf8Text(first.path) + " (" + first.reason + ")");
        m_retentionNotice.clear();
        return;
    }
    if (notice.empty() && (result.removedFolders > 0 || result.keptFolders > 0)) {
        notice = "已删除 " + std::to_string(result.removedFolders) + " 个过期的日期目录";
        if (result.keptFolders > 0) {
            notice += "，" + std::to_string(result.keptFolders) + " 个含有其他文件的目录已保留";
        }
    }
    if (!notice.empty() &&
        (notice != m_retentionNotice || result.removedFolders > 0 || result.removedFiles > 0)) {
        m_view.setMessage(notice);
    }
    m_retentionNotice = notice;
}

void MainLogic::waitForWrites()
{
    if (m_writer) {
        m_writer->waitIdle();
    }
}

void MainLogic::BuildTodayPath()
{
    m_state.FPicPath = besideExecutable(
        engine::todayFolder(m_state.FRootPath, m_services.clock.now(), m_services.separator));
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

platform::TextExtent MainLogic::composeMark()
{
    engine::MarkParts parts;
    parts.prefix = m_view.text(ControlId::edtMarkPreText);
    parts.dateIndex = m_view.itemIndex(ControlId::cbMarkDate);
    parts.datePattern = m_view.itemText(ControlId::cbMarkDate);
    parts.timeIndex = m_view.itemIndex(ControlId::cbMarkTime);
    parts.timePattern = m_view.itemText(ControlId::cbMarkTime);
    parts.suffix = m_view.text(ControlId::edtMarkSufText);
    m_state.FMarkText = engine::composeMarkText(parts, m_services.clock.now(), m_services.format);

    m_view.setMarkPreview(m_state.FMarkText, m_markFont);
    return m_services.painter.measure(m_state.FMarkText, m_markFont);
}

void MainLogic::BuildMark()
{
    const platform::TextExtent extent = composeMark();
    const platform::ScreenRect screen = m_services.grabber.primaryRect();
    const engine::MarkPoint at =
        engine::placeMark(m_view.itemText(ControlId::cbMarkPosition),
                          screen.width,
                          screen.height,
                          extent.width,
                          extent.height,
                          engine::strToInt(m_view.text(ControlId::edtMarkHorPix)),
                          engine::strToInt(m_view.text(ControlId::edtMarkVerPix)));
    m_state.FMarkLeft = at.left;
    m_state.FMarkTop = at.top;
    m_view.setPreviewScrollRange(extent.width + 1);
}

void MainLogic::btnMarkFontClick()
{
    if (const auto chosen = m_view.chooseFont(m_markFont)) {
        writeSetting(SettingKind::FontFace, chosen->face);
        store(keyOf(SettingKind::FontSize), std::to_string(chosen->pointSize));
        store(keyOf(SettingKind::FontColor), std::to_string(static_cast<int>(chosen->color)));
        m_markFont.color = chosen->color;
        // The whole style set is stored, so bold and italic together survive a restart.
        writeSetting(SettingKind::FontStyle, engine::fontStylesToText(chosen->styles));
        m_markFont.face = chosen->face;
        m_markFont.styles = chosen->styles;
        m_markFont.pointSize = chosen->pointSize;
    }
    BuildMark();
}

void MainLogic::btnMarkColorClick()
{
    if (const auto chosen = m_view.chooseColor(m_markFont.color)) {
        m_markFont.color = *chosen;
        writeSetting(SettingKind::FontColor, engine::colorToString(*chosen));
    }
    BuildMark();
}

// ---- schedule ------------------------------------------------------------------------------

void MainLogic::tmrIntervalTimer()
{
    const CountdownSync sync([this] { showCountdown(); });
    m_schedule.tick(m_services.clock.now(),
                    m_view.text(ControlId::edtInterval),
                    [this](engine::DateTime pictureTime) {
                        m_state.FPicTime = pictureTime;
                        captureReportingFailure(CaptureKind::Scheduled, {});
                    });
}

void MainLogic::btnControlClick()
{
    const std::string interval = m_view.text(ControlId::edtInterval);
    if (m_schedule.running()) {
        m_schedule.stop(interval);
        m_state.FPicTime = engine::NoTimeSentinel;
        m_view.setControlImage(0);
        showCountdown();
        m_services.intervalTimer.stop();
        writeSetting(SettingKind::Running, boolText(false));
        m_view.setHint(ControlId::btnControl, std::string(StartHint));
    } else {
        m_schedule.start(interval);
        m_view.setControlImage(1);
        showCountdown();
        m_services.intervalTimer.start(1000);
        writeSetting(SettingKind::Running, boolText(true));
        m_view.setHint(ControlId::btnControl, std::string(StopHint));
    }
}

void MainLogic::setRunning(bool running)
{
    const std::string interval = m_view.text(ControlId::edtInterval);
    if (running) {
        m_schedule.start(interval);
        m_services.intervalTimer.start(1000);
    } else {
        m_schedule.stop(interval);
        m_services.intervalTimer.stop();
    }
    m_view.setControlImage(running ? 1 : 0);
    m_view.setHint(ControlId::btnControl, std::string(running ? StopHint : StartHint));
    showCountdown();
}

void MainLogic::showCountdown()
{
    m_view.setCountdown(m_schedule.countdownText());
}

// ---- settings change actions ---------------------------------------------------------------

void MainLogic::controlChanged(ControlId id)
{
    const SettingDef* setting = settingFor(id);
    if (!setting) {
        return;
    }
    const std::string key(setting->key);
    switch (setting->kind) {
        case SettingKind::RootFolder:
            m_state.FRootPath = engine::trim(m_view.text(id));
            store(key, m_state.FRootPath);
            break;
        case SettingKind::Interval: {
            const std::string text = m_view.text(id);
            store(key, engine::trim(text));
            m_schedule.intervalChanged(text);
            showCountdown();
            break;
        }
        case SettingKind::Text:
            store(key, m_view.text(id));
            break;
        case SettingKind::Index:
            store(key, std::to_string(m_view.itemIndex(id)));
            break;
        case SettingKind::Hotkey:
            RegisterHotKeyFor(key, id, otherHotkeyEdit(id));
            break;
        case SettingKind::Checked:
        case SettingKind::Flag:
            store(key, boolText(m_view.checked(id)));
            break;
        case SettingKind::Autorun:
            ApplyAutorun();
            break;
        case SettingKind::Running:
        case SettingKind::FontFace:
        case SettingKind::FontStyle:
        case SettingKind::FontSize:
        case SettingKind::FontColor:
            return;
    }
    if (setting->rebuildsMark) {
        BuildMark();
    }
}

bool MainLogic::edtIntervalKeyPress(char32_t typed)
{
    return (typed >= U'0' && typed <= U'9') || typed == 8;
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
    writeSetting(SettingKind::RootFolder, path);
}

void MainLogic::openIfFolder(const std::string& folder, const std::string& missing)
{
    const auto open = [this, folder, missing](bool there) {
        if (!there) {
            m_view.setMessage(missing);
            return;
        }
        m_services.opener.openFolder(folder);
    };
    if (!m_services.dispatcher) {
        open(isFolder(folder));
        return;
    }
    // Asked off the window's thread: a share that stopped answering holds up only the answer.
    if (!m_prober) {
        m_prober = std::make_unique<BackgroundQueue>();
    }
    m_prober->submit([post = postBack(), folder, open] {
        const bool there = isFolder(folder);
        post([open, there] { open(there); });
    });
}

void MainLogic::btnOpenRootFolderClick()
{
    openIfFolder(besideExecutable(m_state.FRootPath), "根目录不存在！");
}

void MainLogic::btnOpenTodayFolderClick()
{
    BuildTodayPath();
    openIfFolder(m_state.FPicPath, "今天目录不存在！");
}

void MainLogic::btnCleanTodayPicClick()
{
    if (m_cleaning) {
        m_view.setMessage("正在清空今天截图，请稍候……");
        return;
    }
    if (!m_view.confirm(std::string(CleanQuestion))) {
        return;
    }
    BuildTodayPath();
    const std::filesystem::path folder =
        withoutTrailingSeparators(engine::utf8Path(m_state.FPicPath).lexically_normal());
    // What was there when the user said yes goes, and nothing taken after: on the writer's
    // queue, pictures asked for before are written first; then the folder is moved aside in
    // one step, so new pictures go into a new folder of the same name while the old one is
    // cleared.
    const auto moveAside = [folder]() -> std::optional<std::filesystem::path> {
        std::error_code ec;
        const std::filesystem::file_status status = std::filesystem::symlink_status(folder, ec);
        if (!std::filesystem::is_directory(status)) {
            return std::nullopt;
        }
        const std::filesystem::path aside =
            clearingName(folder,
                         static_cast<std::uint64_t>(
                             std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::rename(folder, aside, ec);
        // A folder that cannot be moved (a mount point) is cleared where it is; the names are
        // taken before the first deletion, so a picture written meanwhile stays there too.
        return ec ? folder : aside;
    };
    const auto clear = [folder](const std::filesystem::path& aside, const KeepGoing& keepGoing) {
        if (aside == folder) {
            const SweepResult sweep = sweepPictures(folder, keepGoing);
            ClearResult result;
            result.removedFiles = sweep.removedFiles;
            result.othersKept = sweep.othersKept;
            result.failures = sweep.failures;
            result.stopped = sweep.stopped;
            return result;
        }
        return finishClearing(aside, folder, keepGoing);
    };
    const auto missing = [this, folder] {
        std::error_code ec;
        m_view.setMessage(std::filesystem::is_symlink(std::filesystem::symlink_status(folder, ec))
                              ? "今天目录是链接，其中的截图未删除"
                              : "目录不存在！");
    };

    if (!m_services.dispatcher) {
        const auto aside = moveAside();
        if (!aside) {
            missing();
            return;
        }
        const ClearResult result = clear(*aside, {});
        countTodaysPictures();
        clearingDone(result);
        return;
    }
    m_cleaning = true;
    m_view.setMessage("正在清空今天截图……");
    if (!m_writer) {
        m_writer = std::make_unique<BackgroundQueue>();
    }
    m_writer->submit([this, post = postBack(), moveAside, clear, missing] {
        const auto aside = moveAside();
        post([this, post, aside, clear, missing] {
            if (!aside) {
                m_cleaning = false;
                missing();
                return;
            }
            if (m_cleaner.joinable()) {
                m_cleaner.join();
            }
            m_cleaner = std::jthread([this, post, aside, clear](std::stop_token stop) {
                ProgressLine progress("正在清空今天截图……", post, [this](const std::string& line) {
                    if (m_cleaning) {
                        m_view.setMessage(line);
                    }
                });
                // Stopped by a close, the folder aside is finished at the next start.
                const ClearResult result = clear(*aside, [&](std::size_t removed) {
                    progress(removed);
                    return !stop.stop_requested();
                });
                if (stop.stop_requested()) {
                    return;
                }
                post([this, result] {
                    m_cleaning = false;
                    countTodaysPictures();
                    run([&] { clearingDone(result); });
                });
            });
        });
    });
}

void MainLogic::clearingDone(const ClearResult& result)
{
    std::vector<FileFailure> failures = result.failures;
    for (const FileFailure& failure : result.notMovedBack) {
        failures.push_back(failure);
    }
    if (!failures.empty()) {
        reportFailures(failures);
        return;
    }
    m_view.setMessage(result.othersKept ? "清空今天截图成功！其他文件已保留"
                                        : "清空今天截图成功！");
}

void MainLogic::reportFailures(const std::vector<FileFailure>& failures)
{
    // A box lists no more than fits a screen; the whole list goes to a file it names.
    constexpr std::size_t Listed = 20;
    std::vector<std::string> lines;
    std::string all;
    for (const FileFailure& failure : failures) {
        const std::string line =
            "删除失败:" + engine::utf8Text(failure.path) + " (" + failure.reason + ")";
        all += line + "\n";
        if (lines.size() < Listed) {
            lines.push_back(line);
        }
    }
    if (failures.size() > Listed) {
        lines.push_back("…以及其他 " + std::to_string(failures.size() - Listed) + " 个");
        const std::filesystem::path settings = m_services.settings.ConfigFilePath();
        if (!settings.empty()) {
            const std::filesystem::path list = settings.parent_path() / "删除失败列表.txt";
            try {
                platform::writeFileAtomic(list, all);
                lines.push_back("完整列表: " + engine::utf8Text(list));
            } catch (const std::exception&) {
            }
        }
    }
    reportError(joinLines(lines));
}

void MainLogic::stopCleaning()
{
    for (std::jthread* worker : { &m_cleaner, &m_housekeeping }) {
        if (worker->joinable()) {
            worker->request_stop();
            worker->join();
        }
    }
    m_cleaning = false;
    m_housekeepingBusy = false;
}

// ---- start at log-on and trimming ----------------------------------------------------------

void MainLogic::ApplyAutorun()
{
    if (m_view.checked(ControlId::ckbSysAutorun)) {
        writeSetting(SettingKind::Autorun, boolText(true));
        m_services.autostart.enable(m_services.executable);
    } else {
        writeSetting(SettingKind::Autorun, boolText(false));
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
    if (m_view.text(id) == value) {
        return;
    }
    m_view.setText(id, value);
    controlChanged(id);
}

void MainLogic::applyChecked(ControlId id, bool value)
{
    if (m_view.checked(id) == value) {
        return;
    }
    m_view.setChecked(id, value);
    controlChanged(id);
}

int MainLogic::upDownPosition(ControlId upDown) const
{
    for (const auto& [id, position] : m_upDownPositions) {
        if (id == upDown) {
            return position;
        }
    }
    return 0;
}

void MainLogic::setUpDownPosition(ControlId upDown, int position)
{
    const ControlDef& def = controlDef(upDown);
    for (auto& [id, current] : m_upDownPositions) {
        if (id == upDown) {
            current = std::clamp(position, def.minimum, def.maximum);
        }
    }
}

void MainLogic::syncUpDown(ControlId edit)
{
    if (const ControlId upDown = upDownOf(edit); upDown != ControlId::frmMain) {
        setUpDownPosition(upDown, engine::strToInt(m_view.text(edit)));
    }
}

void MainLogic::upDownClick(ControlId upDown, int step)
{
    // Like the system's up-down control, the arrows start from the edit's number when it
    // holds one, else from their own position.
    const ControlDef& def = controlDef(upDown);
    const int from = engine::tryStrToInt(m_view.text(def.buddy)).value_or(upDownPosition(upDown));
    const long long next = std::clamp(static_cast<long long>(from) + step,
                                      static_cast<long long>(def.minimum),
                                      static_cast<long long>(def.maximum));
    setUpDownPosition(upDown, static_cast<int>(next));
    applyText(def.buddy, std::to_string(next));
}

} // namespace app
