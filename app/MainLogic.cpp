#include "MainLogic.h"

#include "FolderTools.h"

#include "engine/Error.h"
#include "engine/PicturePath.h"
#include "engine/Retention.h"
#include "engine/TextValues.h"
#include "engine/Utf8Path.h"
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

std::string hotkeyTakenText(int functionKey)
{
    return "热键 Ctrl+F" + std::to_string(functionKey) + " 已被其他程序占用！请释放它或另选一个";
}

MainLogic::MainLogic(MainView& view, MainServices services)
    : m_view(view)
    , m_services(std::move(services))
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
    m_services.hotkeys.onLost = [this](int n) {
        std::erase_if(m_heldKeys, [n](const auto& held) { return held.second == n; });
        m_view.setMessage(hotkeyTakenText(n));
    };
    // A settings file that cannot be read is said at once, before any value read from it
    // fails; a write that fails goes to the message line instead of vanishing.
    m_services.settings.setProblemHandler([this](const std::string& message) {
        if (message.rfind("读取", 0) == 0) {
            reportError(message);
        } else {
            m_view.setMessage(message);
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
    m_services.hotkeys.onLost = nullptr;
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
    // A picture that was complete when an earlier run was killed gets its name.
    platform::recoverPictureTemporaries(engine::utf8Path(m_state.FPicPath));
    countTodaysPictures();
    ApplyRetention();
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
    for (const SettingDef& setting : settingsTable()) {
        loadSetting(setting);
        if (setting.kind == SettingKind::Running) {
            // Parsed in its turn, applied once the interval is in place.
            running = engine::strToBool(readSetting(setting, std::string(setting.defaultValue)));
        } else if (setting.kind == SettingKind::Interval && running) {
            setRunning(*running);
        }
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
    return m_services.settings.WriteIniString(Main, keyOf(kind), value);
}

void MainLogic::FormClose()
{
    m_services.intervalTimer.stop();
    m_services.timeTimer.stop();
    m_services.clearMemoryTimer.stop();
    m_services.hotkeys.unregisterAll();
    m_heldKeys.clear();
    stopCleaning();
    // The pictures asked for are finished, so none is left half-written as a temporary.
    m_writer.reset();
    m_capture.reset();
}

void MainLogic::tmrTimeTimer()
{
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
    captureReportingFailure(CaptureKind::Manual, std::move(afterWrite));
}

void MainLogic::captureReportingFailure(CaptureKind kind, std::function<void()> afterWrite)
{
    try {
        capture(kind, std::move(afterWrite));
    } catch (...) {
        // The failure goes on to run(), which reports it; the box is to know a capture failed.
        m_captureFailed = true;
        throw;
    }
}

void MainLogic::capture(CaptureKind kind, std::function<void()> afterWrite)
{
    const bool scheduled = kind == CaptureKind::Scheduled;
    if (kind != CaptureKind::Manual && !enoughFreeSpace()) {
        return;
    }
    if (!m_capture) {
        m_capture = std::make_unique<CapturePipeline>(
            m_services.grabber, m_services.cursor, m_services.painter);
    }
    const CaptureRequest request = captureRequest();
    if (!m_services.dispatcher) {
        captureWritten(m_capture->capture(request));
        if (afterWrite) {
            afterWrite();
        }
        return;
    }

    const CapturePipeline::Prepared prepared = m_capture->prepare(request);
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
                      afterWrite = std::move(afterWrite)] {
        std::optional<CapturePipeline::Result> result;
        std::string failure;
        try {
            result = pipeline.write(prepared, request);
        } catch (const std::exception& e) {
            failure = e.what();
        }
        dispatcher.post([this, alive, result, failure, scheduled, afterWrite] {
            if (alive.expired()) {
                return;
            }
            if (!result) {
                // As when the grab fails inside the tick: the schedule tries again a second
                // later, and the failure is reported.
                if (scheduled) {
                    m_schedule.retryNextTick();
                    showCountdown();
                }
                reportCaptureError(failure);
                return;
            }
            run([&] {
                captureWritten(*result);
                if (afterWrite) {
                    afterWrite();
                }
            });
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

bool MainLogic::enoughFreeSpace()
{
    const auto limit = engine::tryStrToInt(m_view.text(ControlId::edtMinFreeMB));
    if (!limit || *limit <= 0) {
        return true;
    }
    const auto free = freeSpaceAt(besideExecutable(m_state.FRootPath));
    constexpr std::uintmax_t MB = 1024 * 1024;
    if (!free || *free >= static_cast<std::uintmax_t>(*limit) * MB) {
        return true;
    }
    // A skipped capture is no failure: no box, and the next one tries again by itself.
    m_view.setMessage(" 磁盘剩余空间不足 (剩余 " + std::to_string(*free / MB) + " MB，低于 " +
                      std::to_string(*limit) + " MB)，已跳过截屏");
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
    if (const auto free = freeSpaceAt(besideExecutable(m_state.FRootPath))) {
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

void MainLogic::ApplyRetention()
{
    const auto keepDays = engine::tryStrToInt(m_view.text(ControlId::edtKeepDays));
    if (!keepDays || *keepDays <= 0 || m_retaining) {
        return;
    }
    const std::filesystem::path root = engine::utf8Path(besideExecutable(m_state.FRootPath));
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(root, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code typeError;
        // A day folder that is a link counts (only the link goes); files never do.
        if (it->is_directory(typeError) || it->is_symlink(typeError)) {
            names.push_back(engine::utf8Text(it->path().filename()));
        }
    }
    const std::vector<std::string> expired =
        engine::expiredDayFolders(names, m_services.clock.now(), *keepDays);
    if (expired.empty()) {
        return;
    }
    const auto removeAll = [root, expired](const std::function<bool(std::size_t)>& progress) {
        std::vector<std::string> failures;
        for (const std::string& name : expired) {
            const std::vector<std::string> more =
                removeFolderTree(root / engine::utf8Path(name), progress);
            failures.insert(failures.end(), more.begin(), more.end());
        }
        return failures;
    };
    const auto report = [this, count = expired.size()](const std::vector<std::string>& failures) {
        m_retaining = false;
        // A message, never a box: this runs every hour on an unattended machine.
        if (failures.empty()) {
            m_view.setMessage("已删除 " + std::to_string(count) + " 个过期的日期目录");
        } else {
            m_view.setMessage("删除过期截图时有 " + std::to_string(failures.size()) +
                              " 处失败: " + failures.front());
        }
    };
    m_retaining = true;
    if (!m_services.dispatcher) {
        report(removeAll({}));
        return;
    }
    platform::UiDispatcher& dispatcher = *m_services.dispatcher;
    const std::weak_ptr<int> alive = m_alive;
    m_retention = std::jthread([&dispatcher, alive, removeAll, report](std::stop_token stop) {
        const std::vector<std::string> failures =
            removeAll([&](std::size_t) { return !stop.stop_requested(); });
        if (stop.stop_requested()) {
            return;
        }
        dispatcher.post([alive, report, failures] {
            if (!alive.expired()) {
                report(failures);
            }
        });
    });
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
        m_services.settings.WriteIniInt(Main, keyOf(SettingKind::FontSize), chosen->pointSize);
        m_services.settings.WriteIniInt(
            Main, keyOf(SettingKind::FontColor), static_cast<int>(chosen->color));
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
    support::IniHelper& ini = m_services.settings;
    const std::string key(setting->key);
    switch (setting->kind) {
        case SettingKind::RootFolder:
            m_state.FRootPath = engine::trim(m_view.text(id));
            ini.WriteIniString(Main, key, m_state.FRootPath);
            break;
        case SettingKind::Interval: {
            const std::string text = m_view.text(id);
            ini.WriteIniString(Main, key, engine::trim(text));
            m_schedule.intervalChanged(text);
            showCountdown();
            break;
        }
        case SettingKind::Text:
            ini.WriteIniString(Main, key, m_view.text(id));
            break;
        case SettingKind::Index:
            ini.WriteIniInt(Main, key, m_view.itemIndex(id));
            break;
        case SettingKind::Hotkey:
            RegisterHotKeyFor(key, id, otherHotkeyEdit(id));
            break;
        case SettingKind::Checked:
        case SettingKind::Flag:
            ini.WriteIniString(Main, key, boolText(m_view.checked(id)));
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
    const int n = engine::strToInt(m_view.text(edit));
    m_state.FHotKeyAtom = m_services.hotkeys.addAtom(name);
    if (n < 3 || n > 12) {
        m_view.setMessage("F 热键只能在 F3~F12 范围！");
        return;
    }
    // The other edit may show a key its hotkey never got (a refused change); what it holds is
    // what counts, so the same key is never grabbed twice by this program.
    const auto heldByOther =
        std::find_if(m_heldKeys.begin(), m_heldKeys.end(), [&](const auto& held) {
            return held.first != name && held.second == n;
        });
    if (m_view.text(edit) == m_view.text(otherEdit) || heldByOther != m_heldKeys.end()) {
        m_view.setMessage("两个热键不能相同！");
        return;
    }
    try {
        const platform::GlobalHotkeys::Result result =
            m_services.hotkeys.registerHotkey(m_state.FHotKeyAtom, n);
        switch (result) {
            case platform::GlobalHotkeys::Result::Registered:
                m_heldKeys[name] = n;
                break;
            case platform::GlobalHotkeys::Result::Failed:
                throw engine::Error("无法注册热键 Ctrl+F" + std::to_string(n));
            case platform::GlobalHotkeys::Result::Taken:
            case platform::GlobalHotkeys::Result::Unsupported:
                break;
        }
        // Stored whatever the desktop said: the user's choice stands, and a first start writes
        // the same keys on every desktop. A refused key's previous combination stays active.
        if (!m_services.settings.WriteIniString(Main, name, std::to_string(n))) {
            throw engine::Error("无法保存设置 " + name);
        }
        switch (result) {
            case platform::GlobalHotkeys::Result::Taken:
                m_view.setMessage(hotkeyTakenText(n));
                break;
            case platform::GlobalHotkeys::Result::Unsupported:
                // The desktop's own key settings can run the commands (the README shows how);
                // the message line holds no more than this.
                m_view.setMessage("桌面不允许全局热键，请绑定 dravin --capture/--toggle");
                break;
            default:
                m_view.setMessage("全局热键设置成功！");
                break;
        }
    } catch (const std::exception& e) {
        m_view.setMessage(std::string("设置设置失败: ") + "Exception " + e.what());
    }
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

void MainLogic::btnOpenRootFolderClick()
{
    const std::string root = besideExecutable(m_state.FRootPath);
    if (!isFolder(root)) {
        m_view.setMessage("根目录不存在！");
        return;
    }
    m_services.opener.openFolder(root);
}

void MainLogic::btnOpenTodayFolderClick()
{
    BuildTodayPath();
    if (!isFolder(m_state.FPicPath)) {
        m_view.setMessage("今天目录不存在！");
        return;
    }
    m_services.opener.openFolder(m_state.FPicPath);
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
    if (!isFolder(m_state.FPicPath)) {
        m_view.setMessage("目录不存在！");
        return;
    }
    if (m_services.dispatcher) {
        cleanInBackground(m_state.FPicPath);
        return;
    }
    const std::vector<std::string> failures = removeFolderTree(engine::utf8Path(m_state.FPicPath));
    countTodaysPictures();
    if (!failures.empty()) {
        throw engine::Error(joinLines(failures));
    }
    m_view.setMessage("清空今天截图成功！");
}

void MainLogic::cleanInBackground(const std::string& folder)
{
    // What was there when the user said yes goes, and nothing taken after: pictures still
    // being written finish first, then the folder is moved aside in one step, so new
    // pictures go into a new folder of the same name while the old one is deleted.
    waitForWrites();
    std::filesystem::path doomed = withoutTrailingSeparators(engine::utf8Path(folder));
    const std::filesystem::path aside =
        doomed.parent_path() /
        ("." + engine::utf8Text(doomed.filename()) + ".deleting-" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::error_code ec;
    std::filesystem::rename(doomed, aside, ec);
    if (!ec) {
        doomed = aside;
    }

    m_cleaning = true;
    m_view.setMessage("正在清空今天截图……");
    platform::UiDispatcher& dispatcher = *m_services.dispatcher;
    const std::weak_ptr<int> alive = m_alive;
    m_cleaner = std::jthread([this, &dispatcher, alive, doomed](std::stop_token stop) {
        auto lastReport = std::chrono::steady_clock::now();
        const std::vector<std::string> failures =
            removeFolderTree(doomed, [&](std::size_t removed) {
                const auto now = std::chrono::steady_clock::now();
                if (now - lastReport >= std::chrono::milliseconds(200)) {
                    lastReport = now;
                    dispatcher.post([this, alive, removed] {
                        if (!alive.expired() && m_cleaning) {
                            m_view.setMessage("正在清空今天截图…… 已删除 " +
                                              std::to_string(removed) + " 个");
                        }
                    });
                }
                return !stop.stop_requested();
            });
        if (stop.stop_requested()) {
            return;
        }
        dispatcher.post([this, alive, failures] {
            if (alive.expired()) {
                return;
            }
            m_cleaning = false;
            if (m_cleaner.joinable()) {
                m_cleaner.join();
            }
            countTodaysPictures();
            if (failures.empty()) {
                m_view.setMessage("清空今天截图成功！");
            } else {
                reportError(joinLines(failures));
            }
        });
    });
}

void MainLogic::stopCleaning()
{
    for (std::jthread* worker : { &m_cleaner, &m_retention }) {
        if (worker->joinable()) {
            worker->request_stop();
            worker->join();
        }
    }
    m_cleaning = false;
    m_retaining = false;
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
