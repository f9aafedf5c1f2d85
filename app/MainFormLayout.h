#pragma once

#include <array>
#include <span>
#include <string_view>

// The main window's control inventory as data: every control with its holder, kind, caption,
// geometry, initial value, limits, items and hint. The Qt window is built from this table,
// and so will be any other front end, so the window's contents are defined in one place.
namespace app {

inline constexpr std::string_view MainCaption = "Dravin自动定时截屏软件 D2015.12";
inline constexpr int MainClientWidth = 494;
inline constexpr int MainClientHeight = 472;
inline constexpr int ClockPanelWidth = 170;
inline constexpr int BaseFontPixels = 13;
inline constexpr int CountdownFontPixels = 107;

inline constexpr std::string_view StartHint = "点击【开启】自动截屏！";
inline constexpr std::string_view StopHint = "点击【停止】自动截屏！";

enum class ControlKind
{
    Window,
    PageControl,
    Page,
    GroupBox,
    ScrollBox,
    Label,
    PreviewLabel,
    CountdownLabel,
    Edit,
    NumericEdit,
    UpDown,
    ComboBox,
    Button,
    ImageButton,
    CheckBox,
    Image,
    StatusBar,
    // A small picture of the screen the masked areas are dragged on.
    MaskPreview,
};

enum class ControlId
{
    frmMain,
    pgc1,
    tsSavePath,
    sTabSheet2,
    tsMark,
    sTabSheet4,
    sTabSheet6,
    // "保存目录"
    sLabel1,
    edtRootSavePath,
    btnBrowserFolder,
    btnOpenRootFolder,
    btnOpenTodayFolder,
    btnCleanTodayPic,
    // "图片质量"
    sLabel4,
    cbbPicType,
    sLabel5,
    edtPicQuality,
    udPicQuality,
    // "水印设置"
    scrlbx1,
    lblFullMarkText,
    lbl1,
    edtMarkPreText,
    lbl4,
    edtMarkSufText,
    lbl2,
    cbMarkDate,
    lbl3,
    cbMarkTime,
    sLabel9,
    edtMarkHorPix,
    udMarkHorPix,
    sLabel10,
    edtMarkVerPix,
    udMarkVerPix,
    sLabel8,
    cbMarkPosition,
    btnMarkColor,
    btnMarkFont,
    // "全局热键"
    sLabel13,
    sLabel12,
    edtHotKeyShow,
    udHotKeyShow,
    sLabel12Key,
    sLabel11,
    edtHotKeyCapture,
    udHotKeyCapture,
    sLabel11Key,
    // "更多选项"
    sLabel18,
    img1,
    gb2,
    chkIncludeCur,
    ckbSysAutorun,
    // below the pages
    sLabel3,
    edtInterval,
    udInterval,
    lblInterval,
    btnControl,
    btnCap,
    btnExit,
    sStatusBar1,
    // added since, in the pages' free space
    lblKeepDays,
    edtKeepDays,
    udKeepDays,
    lblKeepDaysUnit,
    lblMinFree,
    edtMinFreeMB,
    udMinFreeMB,
    lblMinFreeUnit,
    lblDiskUse,
    chkSkipUnchanged,
    lblCaptureScreens,
    cbbCaptureScreens,
    edtCaptureMonitor,
    // below the countdown's start, beside the capture and exit buttons
    btnBrowse,
    // the capture rules' page, after the others
    tsRules,
    lblIdle,
    edtIdleMinutes,
    udIdleMinutes,
    lblIdleUnit,
    chkSkipLocked,
    lblCaptureHours,
    edtCaptureFrom,
    lblCaptureTill,
    edtCaptureTo,
    lblCaptureDays,
    chkDay1,
    chkDay2,
    chkDay3,
    chkDay4,
    chkDay5,
    chkDay6,
    chkDay7,
    lblExcludeWindows,
    edtExcludeWindows,
    chkExcludeMaskOnly,
    lblMaskRects,
    edtMaskRects,
    lblRulesNote,
    // the text index, in the free rows of the more-options page's group
    chkTextIndex,
    btnIndexExisting,
    // on the root page, between the root folder and its buttons
    lblDiskForecast,
    // the masked areas' preview, in the capture rules' page's free space
    pnlMaskPreview,
};

struct ControlDef
{
    ControlId id;
    std::string_view name;
    ControlKind kind;
    ControlId holder;
    std::string_view caption;
    int left;
    int top;
    int width;
    int height;
    // Text of an edit, index of a list or up-down position ("-1": no selection),
    // "1" for a checked box.
    std::string_view initial = {};
    int minimum = 0;
    int maximum = 0;
    std::span<const std::string_view> items = {};
    std::string_view hint = {};
    // The edit an up-down belongs to.
    ControlId buddy = ControlId::frmMain;
};

std::span<const ControlDef> mainFormControls();
const ControlDef& controlDef(ControlId id);

// The picture type list's items; the index is what the settings file stores.
std::span<const std::string_view> pictureTypeItems();

// The screens list's items, by the index stored: the primary monitor, the one named in the
// edit beside the list, or every monitor as one picture.
inline constexpr std::array<std::string_view, 3> CaptureScreensItems{ "主显示器",
                                                                      "指定显示器",
                                                                      "全部显示器" };

// The inventory's sizes are for 96 DPI (100 %). A front end that lays out in device pixels
// scales them with the window's DPI; rounding is to the nearest pixel, halves away from zero.
inline constexpr int DefaultDpi = 96;
int scaleToDpi(int value, int dpi);
// Inverse of scaleToDpi, for turning a measured device size back into inventory units.
int unscaleFromDpi(int value, int dpi);

struct ScaledRect
{
    int left;
    int top;
    int width;
    int height;
    bool operator==(const ScaledRect&) const = default;
};
// A rectangle in inventory units at the given DPI. Its edges are scaled, not its size, so
// controls that touch in the inventory (an edit and its arrows) still touch at every DPI.
ScaledRect scaleRect(int left, int top, int width, int height, int dpi);

} // namespace app
