/*
 * Describes the main window as one constant table of control rows and answers lookups over it,
 * plus the arithmetic that turns the table's design coordinates into pixels at a given DPI. Each
 * row places its control relative to the holder it names, and holders nest: the window holds the
 * page control, pages hold controls and the group box gb2, and gb2 holds its own check boxes,
 * button and combo box. controlDef and mainFormControls both read the same table, and
 * pictureTypeItems hands out the same list that fills cbbPicType. scaleRect scales edges rather
 * than sizes, so controls that touch in the table still touch after scaling.
 */
#include "MainFormLayout.h"

// Chosen for the edition being built (app/linux/, app/win/).
#include "HelpText.h"

#include "engine/Watermark.h"

#include <array>
#include <stdexcept>

namespace app {
namespace {

using enum ControlId;
using K = ControlKind;

// The three picture extensions serve both as cbbPicType's items and as pictureTypeItems' result,
// so a combo index and an extension index always agree. cbbPicType's initial value "0" picks the
// first of them, ".jpg". Reordering the array changes which extension each index means.
constexpr std::array<std::string_view, 3> PictureTypes{ ".jpg", ".png", ".bmp" };

// Hint for edtKeepDays. The zero it gives as "keep everything" matches udKeepDays' minimum of 0,
// and that buddy's maximum is 36500 days.
constexpr std::string_view KeepDaysHint = "启动时和每小时删除更早的日期目录，0 表示全部保留";
// Hint for edtMinFreeMB, whose initial value is 500. The text says 0 turns the check off, which
// udMinFreeMB's range of 0 to 1000000 allows.
constexpr std::string_view MinFreeHint =
    "磁盘剩余空间低于此值时不再保存截图，空间恢复后自动继续；0 表示不检查";
// Hint for lblDiskUse. Its caption is empty in the table, so the label shows nothing until text is
// set on it.
constexpr std::string_view DiskUseHint = "今天目录里的截图数量和大小，以及根目录所在磁盘的剩余空间";
// Hint for pnlMaskPreview on the rules page. The limit of eight areas it gives is the same one
// MaskRectsHint states, so the two texts should change together.
constexpr std::string_view MaskPreviewHint =
    "在屏幕缩略图上拖动添加遮盖区域（最多 8 个），右键点击区域删除它";
// Hint for lblDiskForecast. Like lblDiskUse, it has an empty caption in the table, and the hint
// lists what the estimate draws on rather than any figures.
constexpr std::string_view DiskForecastHint =
    "按最近截图的平均大小、截屏间隔、截屏时段、无变化跳过的比例和保留天数估算";
// Hint for chkSkipUnchanged on the picture quality page; the box starts unchecked ("0").
constexpr std::string_view SkipUnchangedHint =
    "屏幕和上一张保存的截图相同时不保存（水印里的时间不算变化）";
// Hint for cbbCaptureScreens. Its items come from CaptureScreensItems in a header, not from this
// file, and its initial value "0" selects the first of them.
constexpr std::string_view CaptureScreensHint = "截取主显示器、指定名称的显示器或全部显示器";
// Hint for edtCaptureMonitor, which sits right beside cbbCaptureScreens in gb2. Per the hint, the
// name is used only when the combo selects a named display.
constexpr std::string_view CaptureMonitorHint = "显示器名称，如 HDMI-1（选择“指定显示器”时使用）";
// Hint for btnBrowse, the button placed above btnCap and btnExit in the window's bottom-left
// column.
constexpr std::string_view BrowseHint = "浏览已保存的截图，按时间查找";
// Hint for edtIdleMinutes. udIdleMinutes limits it to 0 through 1440, and 0 is the "no check"
// value the hint names.
constexpr std::string_view IdleHint = "键盘和鼠标超过这么多分钟没有动作时不截屏；0 表示不检查";
// Hint for chkTextIndex in gb2. The two adjacent literals are joined into one string by the
// language's literal concatenation. The box itself starts unchecked.
constexpr std::string_view TextIndexHint = "在后台识别每张新截图上的文字，以便在“浏览截图”窗口中按"
                                           "文字搜索；索引存放在用户数据目录，不写入截图目录";
// Hint for btnIndexExisting, the button below chkTextIndex in gb2.
constexpr std::string_view IndexExistingHint = "为保存目录中已有的截图建立文字索引，从最新的开始";
// Hint for chkSkipLocked. Its initial value is "1", so unlike most check boxes in the table it
// starts checked.
constexpr std::string_view SkipLockedHint = "屏幕锁定时不保存只有锁屏画面的截图";
// One hint shared by edtCaptureFrom and edtCaptureTo. Both edits start empty, which the hint gives
// as capturing all day.
constexpr std::string_view CaptureHoursHint =
    "只在这段时间内截屏，格式 09:00；可跨午夜，如 22:00–06:00；留空表示全天";
// Shared by all seven day boxes, chkDay1 through chkDay7, each of which starts checked ("1").
constexpr std::string_view CaptureDaysHint = "只在勾选的星期几截屏";
// Hint for edtExcludeWindows. Per the hint, entries are separated by | and matched without regard
// to case.
constexpr std::string_view ExcludeWindowsHint =
    "前台窗口的标题或程序名包含其中一项时不截屏，多项用 | 分隔，不区分大小写";
// Hint for chkExcludeMaskOnly, placed beside edtExcludeWindows on the same row; it starts
// unchecked.
constexpr std::string_view ExcludeMaskOnlyHint = "不跳过截屏，只把该窗口涂黑";
// Hint for edtMaskRects, which takes the areas as text in screenshot pixels.
constexpr std::string_view MaskRectsHint =
    "每张截图都涂黑的区域，按截图像素写 x,y,宽,高，多个用 ; 分隔，最多 8 个";

// One row per control, relative to its holder (the window's client area, a page or the group
// box): id, name, kind, holder, caption, left, top, width, height, then where a control has
// them its initial value, minimum, maximum, items, hint and buddy.
// clang-format off
constexpr std::array Controls{
    ControlDef{ frmMain,            "frmMain",            K::Window,         frmMain,    MainCaption,                                             0,   0,   MainClientWidth, MainClientHeight },
    ControlDef{ pgc1,               "pgc1",               K::PageControl,    frmMain,    "",                                                      5,   8,   484,             295 },
    ControlDef{ tsSavePath,         "tsSavePath",         K::Page,           pgc1,       "保存目录",                                              0,   0,   0,               0 },
    ControlDef{ sTabSheet2,         "sTabSheet2",         K::Page,           pgc1,       "图片质量",                                              0,   0,   0,               0 },
    ControlDef{ tsMark,             "tsMark",             K::Page,           pgc1,       "水印设置",                                              0,   0,   0,               0 },
    ControlDef{ sTabSheet4,         "sTabSheet4",         K::Page,           pgc1,       "全局热键",                                              0,   0,   0,               0 },
    ControlDef{ sTabSheet6,         "sTabSheet6",         K::Page,           pgc1,       "更多选项",                                              0,   0,   0,               0 },

    ControlDef{ sLabel1,            "sLabel1",            K::Label,          tsSavePath, "保存根目录:",                                           28,  60,  80,              16 },
    ControlDef{ edtRootSavePath,    "edtRootSavePath",    K::Edit,           tsSavePath, "",                                                      112, 56,  287,             24 },
    ControlDef{ btnBrowserFolder,   "btnBrowserFolder",   K::Button,         tsSavePath, "选择",                                                  404, 56,  40,              25 },
    ControlDef{ btnOpenRootFolder,  "btnOpenRootFolder",  K::Button,         tsSavePath, "打开根目录",                                            28,  120, 120,             25 },
    ControlDef{ btnOpenTodayFolder, "btnOpenTodayFolder", K::Button,         tsSavePath, "打开今天目录",                                          176, 120, 120,             25 },
    ControlDef{ btnCleanTodayPic,   "btnCleanTodayPic",   K::Button,         tsSavePath, "清空今天截图",                                          324, 120, 120,             25 },

    ControlDef{ sLabel4,            "sLabel4",            K::Label,          sTabSheet2, "图片类型:",                                             117, 85,  65,              16 },
    ControlDef{ cbbPicType,         "cbbPicType",         K::ComboBox,       sTabSheet2, "",                                                      188, 81,  150,             24,               "0", 0, 0, PictureTypes },
    ControlDef{ sLabel5,            "sLabel5",            K::Label,          sTabSheet2, "图片质量:",                                             117, 131, 65,              16 },
    ControlDef{ edtPicQuality,      "edtPicQuality",      K::NumericEdit,    sTabSheet2, "",                                                      188, 127, 150,             24,               "0" },
    ControlDef{ udPicQuality,       "udPicQuality",       K::UpDown,         sTabSheet2, "",                                                      338, 127, 16,              24,               "0", 0, 100, {}, {}, edtPicQuality },

    ControlDef{ scrlbx1,            "scrlbx1",            K::ScrollBox,      tsMark,     "水印文字",                                              0,   0,   476,             80 },
    ControlDef{ lblFullMarkText,    "lblFullMarkText",    K::PreviewLabel,   scrlbx1,    "",                                                      0,   0,   0,               0 },
    ControlDef{ lbl1,               "lbl1",               K::Label,          tsMark,     "水印前缀:",                                             22,  100, 65,              16 },
    ControlDef{ edtMarkPreText,     "edtMarkPreText",     K::Edit,           tsMark,     "",                                                      90,  96,  359,             24,               "Dravin自动定时截屏软件" },
    ControlDef{ lbl4,               "lbl4",               K::Label,          tsMark,     "水印后缀:",                                             22,  134, 65,              16 },
    ControlDef{ edtMarkSufText,     "edtMarkSufText",     K::Edit,           tsMark,     "",                                                      90,  130, 359,             24,               "好极了！" },
    ControlDef{ lbl2,               "lbl2",               K::Label,          tsMark,     "水印日期:",                                             22,  168, 65,              16 },
    ControlDef{ cbMarkDate,         "cbMarkDate",         K::ComboBox,       tsMark,     "",                                                      90,  164, 130,             24,               "-1", 0, 0, engine::MarkDateItems },
    ControlDef{ lbl3,               "lbl3",               K::Label,          tsMark,     "水印时间:",                                             252, 168, 65,              16 },
    ControlDef{ cbMarkTime,         "cbMarkTime",         K::ComboBox,       tsMark,     "",                                                      319, 164, 130,             24,               "0", 0, 0, engine::MarkTimeItems },
    ControlDef{ sLabel9,            "sLabel9",            K::Label,          tsMark,     "水平边距: ",                                            22,  202, 69,              16 },
    ControlDef{ edtMarkHorPix,      "edtMarkHorPix",      K::NumericEdit,    tsMark,     "",                                                      90,  198, 130,             24,               "0" },
    ControlDef{ udMarkHorPix,       "udMarkHorPix",       K::UpDown,         tsMark,     "",                                                      220, 198, 16,              24,               "0", -1000, 1000, {}, {}, edtMarkHorPix },
    ControlDef{ sLabel10,           "sLabel10",           K::Label,          tsMark,     "垂直边距:",                                             252, 202, 65,              16 },
    ControlDef{ edtMarkVerPix,      "edtMarkVerPix",      K::NumericEdit,    tsMark,     "",                                                      319, 198, 130,             24,               "0" },
    ControlDef{ udMarkVerPix,       "udMarkVerPix",       K::UpDown,         tsMark,     "",                                                      449, 198, 16,              24,               "0", -1000, 1000, {}, {}, edtMarkVerPix },
    ControlDef{ sLabel8,            "sLabel8",            K::Label,          tsMark,     "水印位置:",                                             22,  236, 65,              16 },
    ControlDef{ cbMarkPosition,     "cbMarkPosition",     K::ComboBox,       tsMark,     "",                                                      90,  232, 130,             24,               "-1", 0, 0, engine::MarkPositionItems },
    ControlDef{ btnMarkColor,       "btnMarkColor",       K::Button,         tsMark,     "水印颜色",                                              252, 231, 95,              25 },
    ControlDef{ btnMarkFont,        "btnMarkFont",        K::Button,         tsMark,     "水印风格",                                              354, 231, 95,              25 },

    ControlDef{ sLabel13,           "sLabel13",           K::Label,          sTabSheet4, "为避免热键冲突，只支持 Ctrl + ( F3 ~ F12 ) 类型的热键", 57,  57,  354,             16 },
    ControlDef{ sLabel12,           "sLabel12",           K::Label,          sTabSheet4, "显示软件主界面的热键:  Ctrl + F",                       57,  103, 208,             16 },
    ControlDef{ edtHotKeyShow,      "edtHotKeyShow",      K::NumericEdit,    sTabSheet4, "",                                                      265, 99,  110,             24,               "3" },
    ControlDef{ udHotKeyShow,       "udHotKeyShow",       K::UpDown,         sTabSheet4, "",                                                      375, 99,  16,              24,               "3", 3, 12, {}, {}, edtHotKeyShow },
    ControlDef{ sLabel12Key,        "sLabel12Key",        K::Label,          sTabSheet4, "键",                                                    396, 103, 20,              16 },
    ControlDef{ sLabel11,           "sLabel11",           K::Label,          sTabSheet4, "手动截取当前屏幕热键:  Ctrl + F",                       57,  149, 208,             16 },
    ControlDef{ edtHotKeyCapture,   "edtHotKeyCapture",   K::NumericEdit,    sTabSheet4, "",                                                      265, 145, 110,             24,               "4" },
    ControlDef{ udHotKeyCapture,    "udHotKeyCapture",    K::UpDown,         sTabSheet4, "",                                                      375, 145, 16,              24,               "4", 3, 12, {}, {}, edtHotKeyCapture },
    ControlDef{ sLabel11Key,        "sLabel11Key",        K::Label,          sTabSheet4, "键",                                                    396, 149, 20,              16 },

    ControlDef{ sLabel18,           "sLabel18",           K::Label,          sTabSheet6, HelpText,                                                8,   8,   405,             90 },
    ControlDef{ img1,               "img1",               K::Image,          sTabSheet6, "",                                                      8,   99,  243,             157,              {}, 0, 0, {}, "点击看大图" },
    ControlDef{ gb2,                "gb2",                K::GroupBox,       sTabSheet6, "其他选项",                                              264, 92,  197,             164 },
    ControlDef{ chkIncludeCur,      "chkIncludeCur",      K::CheckBox,       gb2,        "抓取屏幕包含鼠标指针",                                  14,  51,  177,             22,               "0" },
    ControlDef{ ckbSysAutorun,      "ckbSysAutorun",      K::CheckBox,       gb2,        "开机自动运行",                                          14,  103, 117,             22,               "0" },

    ControlDef{ sLabel3,            "sLabel3",            K::Label,          frmMain,    "设置截屏时间[秒]",                                      5,   311, 115,             16 },
    ControlDef{ edtInterval,        "edtInterval",        K::NumericEdit,    frmMain,    "",                                                      5,   327, 93,              24,               "10" },
    ControlDef{ udInterval,         "udInterval",         K::UpDown,         frmMain,    "",                                                      98,  327, 16,              24,               "10", 1, 10000000, {}, {}, edtInterval },
    ControlDef{ lblInterval,        "lblInterval",        K::CountdownLabel, frmMain,    "",                                                      212, 318, 58,              129,              "0" },
    ControlDef{ btnControl,         "btnControl",         K::ImageButton,    frmMain,    "",                                                      350, 311, 139,             139,              "0", 0, 0, {}, StartHint },
    ControlDef{ btnCap,             "btnCap",             K::Button,         frmMain,    "手动截屏",                                              5,   392, 108,             25 },
    ControlDef{ btnExit,            "btnExit",            K::Button,         frmMain,    "关闭程序",                                              5,   422, 108,             25 },
    ControlDef{ sStatusBar1,        "sStatusBar1",        K::StatusBar,      frmMain,    "",                                                      0,   453, 494,             19 },

    ControlDef{ lblKeepDays,        "lblKeepDays",        K::Label,          tsSavePath, "只保留最近",                                            28,  174, 70,              16 },
    ControlDef{ edtKeepDays,        "edtKeepDays",        K::NumericEdit,    tsSavePath, "",                                                      100, 170, 60,              24,               "0", 0, 0, {}, KeepDaysHint },
    ControlDef{ udKeepDays,         "udKeepDays",         K::UpDown,         tsSavePath, "",                                                      160, 170, 16,              24,               "0", 0, 36500, {}, {}, edtKeepDays },
    ControlDef{ lblKeepDaysUnit,    "lblKeepDaysUnit",    K::Label,          tsSavePath, "天的截图",                                              182, 174, 160,             16 },
    ControlDef{ lblMinFree,         "lblMinFree",         K::Label,          tsSavePath, "剩余空间低于",                                          28,  208, 80,              16 },
    ControlDef{ edtMinFreeMB,       "edtMinFreeMB",       K::NumericEdit,    tsSavePath, "",                                                      112, 204, 60,              24,               "500", 0, 0, {}, MinFreeHint },
    ControlDef{ udMinFreeMB,        "udMinFreeMB",        K::UpDown,         tsSavePath, "",                                                      172, 204, 16,              24,               "500", 0, 1000000, {}, {}, edtMinFreeMB },
    ControlDef{ lblMinFreeUnit,     "lblMinFreeUnit",     K::Label,          tsSavePath, "MB 时暂停定时截屏和热键截屏",                           194, 208, 250,             16 },
    ControlDef{ lblDiskUse,         "lblDiskUse",         K::Label,          tsSavePath, "",                                                      28,  240, 420,             16,               {}, 0, 0, {}, DiskUseHint },
    ControlDef{ chkSkipUnchanged,   "chkSkipUnchanged",   K::CheckBox,       sTabSheet2, "画面无变化时不保存",                                    117, 175, 221,             22,               "0", 0, 0, {}, SkipUnchangedHint },
    ControlDef{ lblCaptureScreens,  "lblCaptureScreens",  K::Label,          gb2,        "截取:",                                                 14,  138, 36,              16 },
    ControlDef{ cbbCaptureScreens,  "cbbCaptureScreens",  K::ComboBox,       gb2,        "",                                                      50,  134, 76,              24,               "0", 0, 0, CaptureScreensItems, CaptureScreensHint },
    ControlDef{ edtCaptureMonitor,  "edtCaptureMonitor",  K::Edit,           gb2,        "",                                                      128, 134, 62,              24,               "", 0, 0, {}, CaptureMonitorHint },
    ControlDef{ btnBrowse,          "btnBrowse",          K::Button,         frmMain,    "浏览截图",                                              5,   362, 108,             25,               {}, 0, 0, {}, BrowseHint },

    ControlDef{ tsRules,            "tsRules",            K::Page,           pgc1,       "截屏规则",                                              0,   0,   0,               0 },
    ControlDef{ lblIdle,            "lblIdle",            K::Label,          tsRules,    "用户空闲超过",                                          16,  18,  80,              16 },
    ControlDef{ edtIdleMinutes,     "edtIdleMinutes",     K::NumericEdit,    tsRules,    "",                                                      98,  14,  50,              24,               "0", 0, 0, {}, IdleHint },
    ControlDef{ udIdleMinutes,      "udIdleMinutes",      K::UpDown,         tsRules,    "",                                                      148, 14,  16,              24,               "0", 0, 1440, {}, {}, edtIdleMinutes },
    ControlDef{ lblIdleUnit,        "lblIdleUnit",        K::Label,          tsRules,    "分钟时暂停",                                            170, 18,  80,              16 },
    ControlDef{ chkSkipLocked,      "chkSkipLocked",      K::CheckBox,       tsRules,    "屏幕锁定时不截屏",                                      280, 15,  170,             22,               "1", 0, 0, {}, SkipLockedHint },
    ControlDef{ lblCaptureHours,    "lblCaptureHours",    K::Label,          tsRules,    "仅在以下时段截屏",                                      16,  56,  110,             16 },
    ControlDef{ edtCaptureFrom,     "edtCaptureFrom",     K::Edit,           tsRules,    "",                                                      128, 52,  56,              24,               "", 0, 0, {}, CaptureHoursHint },
    ControlDef{ lblCaptureTill,     "lblCaptureTill",     K::Label,          tsRules,    "–",                                                     190, 56,  12,              16 },
    ControlDef{ edtCaptureTo,       "edtCaptureTo",       K::Edit,           tsRules,    "",                                                      204, 52,  56,              24,               "", 0, 0, {}, CaptureHoursHint },
    ControlDef{ lblCaptureDays,     "lblCaptureDays",     K::Label,          tsRules,    "每周:",                                                 16,  92,  40,              16 },
    ControlDef{ chkDay1,            "chkDay1",            K::CheckBox,       tsRules,    "一",                                                    58,  89,  42,              22,               "1", 0, 0, {}, CaptureDaysHint },
    ControlDef{ chkDay2,            "chkDay2",            K::CheckBox,       tsRules,    "二",                                                    102, 89,  42,              22,               "1", 0, 0, {}, CaptureDaysHint },
    ControlDef{ chkDay3,            "chkDay3",            K::CheckBox,       tsRules,    "三",                                                    146, 89,  42,              22,               "1", 0, 0, {}, CaptureDaysHint },
    ControlDef{ chkDay4,            "chkDay4",            K::CheckBox,       tsRules,    "四",                                                    190, 89,  42,              22,               "1", 0, 0, {}, CaptureDaysHint },
    ControlDef{ chkDay5,            "chkDay5",            K::CheckBox,       tsRules,    "五",                                                    234, 89,  42,              22,               "1", 0, 0, {}, CaptureDaysHint },
    ControlDef{ chkDay6,            "chkDay6",            K::CheckBox,       tsRules,    "六",                                                    278, 89,  42,              22,               "1", 0, 0, {}, CaptureDaysHint },
    ControlDef{ chkDay7,            "chkDay7",            K::CheckBox,       tsRules,    "日",                                                    322, 89,  42,              22,               "1", 0, 0, {}, CaptureDaysHint },
    ControlDef{ lblExcludeWindows,  "lblExcludeWindows",  K::Label,          tsRules,    "排除窗口:",                                             16,  132, 70,              16 },
    ControlDef{ edtExcludeWindows,  "edtExcludeWindows",  K::Edit,           tsRules,    "",                                                      88,  128, 250,             24,               "", 0, 0, {}, ExcludeWindowsHint },
    ControlDef{ chkExcludeMaskOnly, "chkExcludeMaskOnly", K::CheckBox,       tsRules,    "仅遮盖该窗口",                                          346, 129, 120,             22,               "0", 0, 0, {}, ExcludeMaskOnlyHint },
    ControlDef{ lblMaskRects,       "lblMaskRects",       K::Label,          tsRules,    "遮盖区域:",                                             16,  172, 70,              16 },
    ControlDef{ edtMaskRects,       "edtMaskRects",       K::Edit,           tsRules,    "",                                                      88,  168, 370,             24,               "", 0, 0, {}, MaskRectsHint },
    ControlDef{ lblRulesNote,       "lblRulesNote",       K::Label,          tsRules,    "以上规则只管定时截屏和热键截屏，手动截屏照常保存；\n遮盖区域对每张截图都有效。", 16, 208, 440, 36 },
    ControlDef{ chkTextIndex,       "chkTextIndex",       K::CheckBox,       gb2,        "为截图建立文字索引\n（用于搜索）",                      14,  15,  177,             34,               "0", 0, 0, {}, TextIndexHint },
    ControlDef{ btnIndexExisting,   "btnIndexExisting",   K::Button,         gb2,        "为已有截图建立索引",                                    14,  76,  150,             24,               {}, 0, 0, {}, IndexExistingHint },
    ControlDef{ lblDiskForecast,    "lblDiskForecast",    K::Label,          tsSavePath, "",                                                      28,  92,  420,             16,               {}, 0, 0, {}, DiskForecastHint },
    ControlDef{ pnlMaskPreview,     "pnlMaskPreview",     K::MaskPreview,    tsRules,    "",                                                      372, 42,  96,              80,               {}, 0, 0, {}, MaskPreviewHint },
};
// clang-format on

} // namespace

// Gives the whole table in row order. Every holder's row comes before the rows of the controls it
// holds, and every UpDown's buddy edit comes before the UpDown, so walking the span in order meets
// each holder and buddy first. The hotkey UpDowns are limited to 3 through 12, matching the F3~F12
// rule stated in sLabel13's caption. Pages and lblFullMarkText carry zero geometry in their rows.
std::span<const ControlDef> mainFormControls()
{
    // The array has static storage, so the span stays valid for the whole run and callers may keep
    // it.
    return Controls;
}

// Finds a row by its id. The table is scanned rather than indexed by id, so this does not depend
// on the order of ControlId's values.
const ControlDef& controlDef(ControlId id)
{
    // Linear scan in table order; if two rows shared an id, the first would win.
    for (const ControlDef& def : Controls) {
        if (def.id == id) {
            return def;
        }
    }
    // Reached only for an id with no row in the table; callers that take ids from the table's own
    // rows never get here.
    throw std::out_of_range("unknown control");
}

// The same array cbbPicType is filled from, so index i of the combo is extension i here.
std::span<const std::string_view> pictureTypeItems()
{
    return PictureTypes;
}

// Scales a design coordinate given at DefaultDpi to dpi, rounding to the nearest integer with
// halves away from zero. With dpi at one and a half times DefaultDpi, 7 becomes 10.5 and rounds to
// 11, and -7 becomes -11. Plain integer division would give 10 and -10.
int scaleToDpi(int value, int dpi)
{
    // Multiplying in long long keeps value × dpi from overflowing int before the division; the
    // result is cast back to int.
    const long long product = static_cast<long long>(value) * dpi;
    // Adding half the divisor before dividing turns truncation into rounding to nearest.
    const long long half = DefaultDpi / 2;
    // Negative products are rounded on their magnitude and then negated. C++ division truncates
    // toward zero, so adding half to a negative product would round -10.5 to -10 instead of -11.
    return static_cast<int>(product >= 0 ? (product + half) / DefaultDpi
                                         : -((-product + half) / DefaultDpi));
}

// The inverse of scaleToDpi: it turns a pixel value at dpi back into a design coordinate at
// DefaultDpi, with the same half-away-from-zero rounding. A round trip need not return the start:
// at one and a half times DefaultDpi, 1 pixel unscales to 0.67, giving 1, which scales back to 2.
int unscaleFromDpi(int value, int dpi)
{
    // A zero or negative dpi would divide by zero or flip signs, so the value is handed back
    // unscaled instead.
    if (dpi <= 0)
        return value;
    // The product is formed in long long for the same overflow reason as in scaleToDpi.
    const long long product = static_cast<long long>(value) * DefaultDpi;
    // Half of dpi, which is now the divisor, rounds the quotient to nearest.
    const long long half = dpi / 2;
    // Same sign handling as scaleToDpi, so positive and negative values round symmetrically.
    return static_cast<int>(product >= 0 ? (product + half) / dpi : -((-product + half) / dpi));
}

// Scales a rectangle given in design coordinates. Width and height come from the scaled right and
// bottom edges minus the scaled left and top, not from scaling the sizes themselves.
ScaledRect scaleRect(int left, int top, int width, int height, int dpi)
{
    // Each edge is scaled once and reused, so the left edge in the result is exactly the one the
    // width is measured from.
    const int scaledLeft = scaleToDpi(left, dpi);
    const int scaledTop = scaleToDpi(top, dpi);
    // At one and a half times DefaultDpi, a control at left 5 with width 3 gets left 8 (7.5
    // rounded) and right edge 12, so width 4. A neighbour starting at 8 also gets left 12, so the
    // two still meet. Scaling the width alone would give 5 (4.5 rounded) and a right edge of 13,
    // overlapping the neighbour by one pixel.
    return { scaledLeft,
             scaledTop,
             scaleToDpi(left + width, dpi) - scaledLeft,
             scaleToDpi(top + height, dpi) - scaledTop };
}

} // namespace app
