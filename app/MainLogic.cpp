#include "MainLogic.h"

#include "FolderTools.h"
#include "support/IniHelper.h"

#include "engine/CursorImage.h"
#include "engine/Error.h"
#include "engine/PicturePath.h"
#include "engine/TextValues.h"
#include "engine/Utf8Path.h"
#include "platform/AtomicFile.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace app {
namespace {

using support::ReadIniInt;
using support::ReadIniString;
using support::WriteIniInt;
using support::WriteIniString;

const std::string Main = "Main";
constexpr std::string_view CleanQuestion =
    "清空后不能恢复，是否继续清空？\n\n【是】清空\n【否】取消";

bool isFolder(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(engine::utf8Path(path), ec);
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
}

MainLogic::~MainLogic()
{
    m_services.clearMemoryTimer.onTimeout = nullptr;
    m_services.timeTimer.onTimeout = nullptr;
    m_services.intervalTimer.onTimeout = nullptr;
    m_services.hotkeys.onPressed = nullptr;
}

void MainLogic::reportError(const std::string& message)
{
    if (!m_openErrors.insert(message).second) {
        return;
    }
    try {
        m_view.showError(message);
    } catch (...) {
        m_openErrors.erase(message);
        throw;
    }
    m_openErrors.erase(message);
}

// ---- start-up and close --------------------------------------------------------------------

void MainLogic::FormCreate()
{
    // The clock and the trim timer run from the start to the end, whatever loading finds.
    m_services.timeTimer.start(1000);
    m_services.clearMemoryTimer.start(1000);

    FJpeg = std::make_unique<engine::PictureEncoder>();
    LoadSettings();
    BuildMark();
    FPicTime = engine::NoTimeSentinel;
    m_view.showPage(0);
    showCountdown();
    RegisterHotKeyFor("HotKeyShow", ControlId::edtHotKeyShow, ControlId::edtHotKeyCapture);
    RegisterHotKeyFor("HotKeyCapture", ControlId::edtHotKeyCapture, ControlId::edtHotKeyShow);
}

void MainLogic::LoadSettings()
{
    applyText(ControlId::edtRootSavePath,
              ReadIniString(Main, "RootSavePath", m_services.defaultRoot));

    const bool autoCapture = engine::strToBool(ReadIniString(Main, "AutoCapture", "True"));

    const std::string interval = ReadIniString(Main, "Interval", "15");
    applyText(ControlId::edtInterval, interval);
    m_schedule.intervalChanged(interval);
    showCountdown();
    setUpDownPosition(ControlId::udInterval, engine::strToInt(interval));

    setRunning(autoCapture);

    const int picType = ReadIniInt(Main, "PicType", 0);
    const std::string quality = ReadIniString(Main, "PicQuality", "90");
    m_view.setItemIndex(ControlId::cbbPicType, picType);
    applyText(ControlId::edtPicQuality, quality);
    setUpDownPosition(ControlId::udPicQuality,
                      engine::strToInt(m_view.text(ControlId::edtPicQuality)));

    applyText(ControlId::edtMarkPreText, ReadIniString(Main, "MarkPreText", ""));
    m_view.setItemIndex(ControlId::cbMarkDate, ReadIniInt(Main, "MarkDate", 1));
    m_view.setItemIndex(ControlId::cbMarkTime, ReadIniInt(Main, "MarkTime", 1));
    applyText(ControlId::edtMarkSufText, ReadIniString(Main, "MarkSufText", ""));

    // Stored styles are only ever added to the font's, never taken away.
    m_markFont.face = ReadIniString(Main, "MarkName", "宋体");
    m_markFont.styles =
        engine::addFontStylesFromText(m_markFont.styles, ReadIniString(Main, "MarkStyle", ""));
    m_markFont.pointSize = ReadIniInt(Main, "MarkSize", 18);
    m_markFont.color = engine::stringToColor(ReadIniString(Main, "MarkColor", "clRed"));
    m_view.setMarkPreview(FMarkText, m_markFont);

    m_view.setItemIndex(ControlId::cbMarkPosition, ReadIniInt(Main, "MarkPosition", 0));

    applyText(ControlId::edtMarkHorPix, ReadIniString(Main, "MarkHorPix", "0"));
    setUpDownPosition(ControlId::udMarkHorPix,
                      engine::strToInt(m_view.text(ControlId::edtMarkHorPix)));
    applyText(ControlId::edtMarkVerPix, ReadIniString(Main, "MarkVerPix", "0"));
    setUpDownPosition(ControlId::udMarkVerPix,
                      engine::strToInt(m_view.text(ControlId::edtMarkVerPix)));

    const std::string showKey = ReadIniString(Main, "HotKeyShow", "3");
    const std::string captureKey = ReadIniString(Main, "HotKeyCapture", "4");
    applyText(ControlId::edtHotKeyShow, showKey);
    applyText(ControlId::edtHotKeyCapture, captureKey);
    setUpDownPosition(ControlId::udHotKeyShow, engine::strToInt(showKey));
    setUpDownPosition(ControlId::udHotKeyCapture, engine::strToInt(captureKey));

    applyChecked(ControlId::ckbSysAutorun, ReadIniString(Main, "SysAutorun", "True") == "True");
    applyChecked(ControlId::chkIncludeCur, ReadIniString(Main, "IncludeCur", "True") == "True");
}

void MainLogic::FormClose()
{
    m_services.intervalTimer.stop();
    m_services.timeTimer.stop();
    m_services.clearMemoryTimer.stop();
    m_services.hotkeys.unregisterAll();
    FJpeg.reset();
    m_encoded = {};
}

void MainLogic::tmrTimeTimer()
{
    m_view.setClock("时间: " + engine::formatDateTime("yyyy-MM-dd hh:mm:ss",
                                                      m_services.clock.now(),
                                                      m_services.format));
}

void MainLogic::btnExitClick()
{
    m_view.closeWindow();
}

// ---- capture -------------------------------------------------------------------------------

void MainLogic::CaptureScreen()
{
    const std::string extension = m_view.itemText(ControlId::cbbPicType);
    const std::string name = engine::pictureFileName(FPicTime, extension);

    const platform::ScreenRect rect = m_services.grabber.primaryRect();
    const engine::FrameView frame = m_services.grabber.grab();

    if (m_view.checked(ControlId::chkIncludeCur)) {
        engine::CursorImage cursor;
        if (m_services.cursor.current(cursor)) {
            cursor.x -= rect.x;
            cursor.y -= rect.y;
            engine::blendCursor(frame, cursor);
        }
    }

    BuildMark();
    m_services.painter.draw(frame, FMarkText, m_markFont, FMarkLeft, FMarkTop);

    BuildTodayPath();
    platform::ensureFolder(FPicPath);
    FPicPath += name;

    const int quality = engine::strToInt(m_view.text(ControlId::edtPicQuality));
    if (!FJpeg) {
        FJpeg = std::make_unique<engine::PictureEncoder>();
    }
    FJpeg->encode(engine::pictureTypeForExtension(extension), frame, quality, m_encoded);
    platform::writeFileAtomic(engine::utf8Path(FPicPath), m_encoded);

    m_view.setMessage(" 截屏成功 (时间: " +
                      engine::formatDateTime(m_services.format.longTimeFormat,
                                             m_services.clock.now(),
                                             m_services.format) +
                      ")");
}

void MainLogic::BuildTodayPath()
{
    FPicPath = engine::todayFolder(FRootPath, m_services.clock.now(), m_services.separator);
}

void MainLogic::btnCapClick()
{
    m_view.minimize();
    m_view.wait(10);
    FPicTime = m_services.clock.now();
    CaptureScreen();
    BuildTodayPath();
    m_services.opener.openFolder(FPicPath);
}

// ---- watermark -----------------------------------------------------------------------------

void MainLogic::BuildMark()
{
    engine::MarkParts parts;
    parts.prefix = m_view.text(ControlId::edtMarkPreText);
    parts.dateIndex = m_view.itemIndex(ControlId::cbMarkDate);
    parts.datePattern = m_view.itemText(ControlId::cbMarkDate);
    parts.timeIndex = m_view.itemIndex(ControlId::cbMarkTime);
    parts.timePattern = m_view.itemText(ControlId::cbMarkTime);
    parts.suffix = m_view.text(ControlId::edtMarkSufText);
    FMarkText = engine::composeMarkText(parts, m_services.clock.now(), m_services.format);

    m_view.setMarkPreview(FMarkText, m_markFont);
    const platform::TextExtent extent = m_services.painter.measure(FMarkText, m_markFont);

    const platform::ScreenRect screen = m_services.grabber.primaryRect();
    const engine::MarkPoint anchor = engine::placeMark(m_view.itemText(ControlId::cbMarkPosition),
                                                       screen.width,
                                                       screen.height,
                                                       extent.width,
                                                       extent.height,
                                                       0,
                                                       0);
    FMarkLeft = anchor.left;
    FMarkTop = anchor.top;
    FMarkLeft += engine::strToInt(m_view.text(ControlId::edtMarkHorPix));
    FMarkTop += engine::strToInt(m_view.text(ControlId::edtMarkVerPix));

    m_view.setPreviewScrollRange(extent.width + 1);
}

void MainLogic::btnMarkFontClick()
{
    if (const auto chosen = m_view.chooseFont(m_markFont)) {
        WriteIniString(Main, "MarkName", chosen->face);
        WriteIniInt(Main, "MarkSize", chosen->pointSize);
        WriteIniInt(Main, "MarkColor", static_cast<int>(chosen->color));
        m_markFont.color = chosen->color;
        // The whole style set is stored, so bold and italic together survive a restart.
        WriteIniString(Main, "MarkStyle", engine::fontStylesToText(chosen->styles));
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
        WriteIniString(Main, "MarkColor", engine::colorToString(*chosen));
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
                        FPicTime = pictureTime;
                        CaptureScreen();
                    });
}

void MainLogic::btnControlClick()
{
    const std::string interval = m_view.text(ControlId::edtInterval);
    if (m_schedule.running()) {
        m_schedule.stop(interval);
        FPicTime = engine::NoTimeSentinel;
        m_view.setControlImage(0);
        showCountdown();
        m_services.intervalTimer.stop();
        WriteIniString(Main, "AutoCapture", "False");
        m_view.setHint(ControlId::btnControl, std::string(StartHint));
    } else {
        m_schedule.start(interval);
        m_view.setControlImage(1);
        showCountdown();
        m_services.intervalTimer.start(1000);
        WriteIniString(Main, "AutoCapture", "True");
        m_view.setHint(ControlId::btnControl, std::string(StopHint));
    }
}

void MainLogic::edtIntervalChange()
{
    const std::string text = m_view.text(ControlId::edtInterval);
    WriteIniString(Main, "Interval", engine::trim(text));
    m_schedule.intervalChanged(text);
    showCountdown();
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

void MainLogic::edtRootSavePathChange()
{
    FRootPath = engine::trim(m_view.text(ControlId::edtRootSavePath));
    WriteIniString(Main, "RootSavePath", FRootPath);
}

void MainLogic::cbbPicTypeChange()
{
    WriteIniInt(Main, "PicType", m_view.itemIndex(ControlId::cbbPicType));
}

void MainLogic::edtPicQualityChange()
{
    WriteIniString(Main, "PicQuality", m_view.text(ControlId::edtPicQuality));
}

void MainLogic::edtMarkPreTextChange()
{
    WriteIniString(Main, "MarkPreText", m_view.text(ControlId::edtMarkPreText));
    BuildMark();
}

void MainLogic::edtMarkSufTextChange()
{
    WriteIniString(Main, "MarkSufText", m_view.text(ControlId::edtMarkSufText));
    BuildMark();
}

void MainLogic::cbMarkDateChange()
{
    WriteIniInt(Main, "MarkDate", m_view.itemIndex(ControlId::cbMarkDate));
    BuildMark();
}

void MainLogic::cbMarkTimeChange()
{
    WriteIniInt(Main, "MarkTime", m_view.itemIndex(ControlId::cbMarkTime));
    BuildMark();
}

void MainLogic::edtMarkHorPixChange()
{
    WriteIniString(Main, "MarkHorPix", m_view.text(ControlId::edtMarkHorPix));
    BuildMark();
}

void MainLogic::edtMarkVerPixChange()
{
    WriteIniString(Main, "MarkVerPix", m_view.text(ControlId::edtMarkVerPix));
    BuildMark();
}

void MainLogic::cbMarkPositionChange()
{
    WriteIniInt(Main, "MarkPosition", m_view.itemIndex(ControlId::cbMarkPosition));
    BuildMark();
}

void MainLogic::chkIncludeCurClick()
{
    WriteIniString(Main, "IncludeCur", m_view.checked(ControlId::chkIncludeCur) ? "True" : "False");
}

bool MainLogic::edtIntervalKeyPress(char32_t typed)
{
    return (typed >= U'0' && typed <= U'9') || typed == 8;
}

// ---- hotkeys -------------------------------------------------------------------------------

void MainLogic::RegisterHotKeyFor(const std::string& name, ControlId edit, ControlId otherEdit)
{
    const int n = engine::strToInt(m_view.text(edit));
    FHotKeyAtom = m_services.hotkeys.addAtom(name);
    if (n < 3 || n > 12) {
        m_view.setMessage("F 热键只能在 F3~F12 范围！");
        return;
    }
    if (m_view.text(edit) == m_view.text(otherEdit)) {
        m_view.setMessage("两个热键不能相同！");
        return;
    }
    try {
        switch (m_services.hotkeys.registerHotkey(FHotKeyAtom, n)) {
            case platform::GlobalHotkeys::Result::Registered:
                break;
            case platform::GlobalHotkeys::Result::Taken:
                // The previous combination stays active and the setting is not written.
                m_view.setMessage("热键 Ctrl+F" + std::to_string(n) + " 已被其他程序占用！");
                return;
            case platform::GlobalHotkeys::Result::Failed:
                throw engine::Error("无法注册热键 Ctrl+F" + std::to_string(n));
        }
        if (!WriteIniString(Main, name, std::to_string(n))) {
            throw engine::Error("无法保存设置 " + name);
        }
        m_view.setMessage("全局热键设置成功！");
    } catch (const std::exception& e) {
        m_view.setMessage(std::string("设置设置失败: ") + "Exception " + e.what());
    }
}

void MainLogic::edtHotKeyShowChange()
{
    RegisterHotKeyFor("HotKeyShow", ControlId::edtHotKeyShow, ControlId::edtHotKeyCapture);
}

void MainLogic::edtHotKeyCaptureChange()
{
    RegisterHotKeyFor("HotKeyCapture", ControlId::edtHotKeyCapture, ControlId::edtHotKeyShow);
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
        FPicTime = m_services.clock.now();
        CaptureScreen();
    }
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
    WriteIniString(Main, "RootSavePath", path);
}

void MainLogic::btnOpenRootFolderClick()
{
    if (!isFolder(FRootPath)) {
        m_view.setMessage("根目录不存在！");
        return;
    }
    m_services.opener.openFolder(FRootPath);
}

void MainLogic::btnOpenTodayFolderClick()
{
    BuildTodayPath();
    if (!isFolder(FPicPath)) {
        m_view.setMessage("今天目录不存在！");
        return;
    }
    m_services.opener.openFolder(FPicPath);
}

void MainLogic::btnCleanTodayPicClick()
{
    if (!m_view.confirm(std::string(CleanQuestion))) {
        return;
    }
    BuildTodayPath();
    if (isFolder(FPicPath)) {
        removeFolderTree(engine::utf8Path(FPicPath));
        m_view.setMessage("清空今天截图成功！");
    } else {
        m_view.setMessage("目录不存在！");
    }
}

// ---- start at log-on and trimming ----------------------------------------------------------

void MainLogic::ApplyAutorun()
{
    if (m_view.checked(ControlId::ckbSysAutorun)) {
        WriteIniString(Main, "SysAutorun", "True");
        m_services.autostart.enable(m_services.executable);
    } else {
        WriteIniString(Main, "SysAutorun", "False");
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

void MainLogic::controlChanged(ControlId id)
{
    switch (id) {
        case ControlId::edtRootSavePath:
            edtRootSavePathChange();
            break;
        case ControlId::cbbPicType:
            cbbPicTypeChange();
            break;
        case ControlId::edtPicQuality:
            edtPicQualityChange();
            break;
        case ControlId::edtMarkPreText:
            edtMarkPreTextChange();
            break;
        case ControlId::edtMarkSufText:
            edtMarkSufTextChange();
            break;
        case ControlId::cbMarkDate:
            cbMarkDateChange();
            break;
        case ControlId::cbMarkTime:
            cbMarkTimeChange();
            break;
        case ControlId::edtMarkHorPix:
            edtMarkHorPixChange();
            break;
        case ControlId::edtMarkVerPix:
            edtMarkVerPixChange();
            break;
        case ControlId::cbMarkPosition:
            cbMarkPositionChange();
            break;
        case ControlId::chkIncludeCur:
            chkIncludeCurClick();
            break;
        case ControlId::ckbSysAutorun:
            ckbSysAutorunClick();
            break;
        case ControlId::edtInterval:
            edtIntervalChange();
            break;
        case ControlId::edtHotKeyShow:
            edtHotKeyShowChange();
            break;
        case ControlId::edtHotKeyCapture:
            edtHotKeyCaptureChange();
            break;
        default:
            break;
    }
}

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
