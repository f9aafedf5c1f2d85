#include "ufrmBrowse.h"

#include "Skin.h"
#include "WindowOwner.h"

#include "app/Palette.h"
#include "platform/win/DpiAwareness.h"
#include "platform/win/WideText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <iterator>

#include <windows.h>
// after windows.h, which they need
#include <commctrl.h>
#include <windowsx.h>

namespace forms::win32 {

namespace {

using platform::toUtf8;
using platform::toWide;
namespace palette = app::palette;

constexpr const wchar_t* BrowseClass = L"TfrmBrowse";
constexpr const wchar_t* PartClass = L"DravinBrowsePart";

enum : int
{
    IdDays = 100,
    IdTime,
    IdSearch,
    IdFound,
    IdFirstAction = 110,
};

// In layout units (pixels at 96 DPI).
constexpr int Margin = 8;
constexpr int Gap = 6;
constexpr int LeftColumn = 200;
constexpr int RowHeight = 25;
constexpr int CaptionHeight = 22;
constexpr int TimelineHeight = 52;
constexpr int StripHeight = 88;
constexpr int StatusHeight = 20;
constexpr int TimeEditWidth = 120;
constexpr int TimeLabelWidth = 66;
constexpr int DayRowHeight = 20;
constexpr int FoundRowHeight = 44;
constexpr int FoundThumbWidth = 64;
// Three lines: what the search found, and under it what the indexer says (progress or a failure).
constexpr int SearchStatusHeight = 44;
constexpr int SearchLabelHeight = 20;
constexpr int LabelHeight = 14;
constexpr int StartWidth = 1100;
constexpr int StartHeight = 720;
constexpr int MinimumWidth = 830;
constexpr int MinimumHeight = 520;

// What is drawn where a picture cannot be read.
constexpr COLORREF ProblemGrey = RGB(0x70, 0x70, 0x70);

struct ActionDef
{
    const wchar_t* caption;
    const wchar_t* hint;
    int width;
};
constexpr ActionDef Actions[] = {
    { L"打开图片", L"用看图程序打开这张截图", 86 },
    { L"在文件夹中显示", L"在资源管理器中显示这张截图", 112 },
    { L"复制图片", L"把这张截图复制到剪贴板", 86 },
    { L"删除所选时段", L"删除时间轴上选中的时段（按住 Shift 在时间轴上拖动来选择）", 104 },
};

void fill(HDC dc, const RECT& rect, COLORREF color)
{
    SetDCBrushColor(dc, color);
    FillRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

void frame(HDC dc, RECT rect, COLORREF color, int thickness)
{
    SetDCBrushColor(dc, color);
    for (int i = 0; i < thickness; ++i) {
        FrameRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
        InflateRect(&rect, -1, -1);
    }
}

void text(HDC dc, const std::wstring& value, RECT rect, COLORREF color, HFONT font, UINT format)
{
    const Selection selected(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, color);
    DrawTextW(dc,
              value.c_str(),
              static_cast<int>(value.size()),
              &rect,
              format | DT_SINGLELINE | DT_NOPREFIX);
}

// The picture's rows as a top-down 32-bit DIB describes them.
BITMAPINFO describe(const engine::DecodedPicture& picture)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = picture.width;
    info.bmiHeader.biHeight = -picture.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

void registerClass(const wchar_t* name, WNDPROC proc, HBRUSH background)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = proc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = background;
    windowClass.lpszClassName = name;
    RegisterClassExW(&windowClass);
}

} // namespace

TfrmBrowse::TfrmBrowse(HWND owner, app::BrowseServices services)
{
    m_formBrush.reset(CreateSolidBrush(palette::Form));
    registerClass(BrowseClass, &TfrmBrowse::windowProc, m_formBrush.get());
    registerClass(PartClass, &TfrmBrowse::partProc, nullptr);
    const HINSTANCE instance = GetModuleHandleW(nullptr);

    m_window = CreateWindowExW(WS_EX_CONTROLPARENT,
                               BrowseClass,
                               L"浏览截图",
                               WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                               CW_USEDEFAULT,
                               CW_USEDEFAULT,
                               StartWidth,
                               StartHeight,
                               owner,
                               nullptr,
                               instance,
                               this);
    skin::applyToCaption(m_window);
    m_dpi = platform::windowDpi(m_window);
    makeFonts();
    if (owner) {
        const auto icon = SendMessageW(owner, WM_GETICON, ICON_BIG, 0);
        SendMessageW(m_window, WM_SETICON, ICON_BIG, icon);
        SendMessageW(m_window, WM_SETICON, ICON_SMALL, icon);
    }

    const auto make = [&](DWORD exStyle, const wchar_t* windowClass, DWORD style, int id) {
        return CreateWindowExW(exStyle,
                               windowClass,
                               L"",
                               WS_CHILD | WS_VISIBLE | style,
                               0,
                               0,
                               10,
                               10,
                               m_window,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                               instance,
                               this);
    };
    // Named by a label as well as the cue banner, which an edit shows only while it is empty
    // and not focused (and some systems never).
    m_timeLabel = make(0, L"STATIC", SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE, 0);
    SetWindowTextW(m_timeLabel, L"跳到时间:");
    m_timeEdit = make(WS_EX_CLIENTEDGE, L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL, IdTime);
    SendMessageW(m_timeEdit, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(L"时间，如 14:05"));
    SetWindowSubclass(m_timeEdit, &TfrmBrowse::timeEditProc, 1, reinterpret_cast<DWORD_PTR>(this));
    skin::apply(m_timeEdit, skin::Part::Edit);
    for (std::size_t i = 0; i < std::size(Actions); ++i) {
        HWND button = make(0,
                           L"BUTTON",
                           WS_TABSTOP | BS_PUSHBUTTON | WS_DISABLED,
                           IdFirstAction + static_cast<int>(i));
        SetWindowTextW(button, Actions[i].caption);
        skin::apply(button, skin::Part::PushButton);
        m_buttons.push_back(button);
    }
    m_days = make(0,
                  L"LISTBOX",
                  WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS |
                      LBS_NOINTEGRALHEIGHT,
                  IdDays);
    m_caption = make(0, L"STATIC", SS_CENTER | SS_NOPREFIX | SS_ENDELLIPSIS, 0);
    m_picture = make(0, PartClass, WS_TABSTOP, 0);
    m_timeline = make(0, PartClass, WS_TABSTOP, 0);
    m_thumbs = make(0, PartClass, 0, 0);
    m_status = make(0, L"STATIC", SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS, 0);
    // Named by a label too: the cue banner is not shown everywhere (see the time box).
    m_searchLabel = make(0, L"STATIC", SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE, 0);
    SetWindowTextW(m_searchLabel, L"搜索截图中的文字:");
    m_searchEdit = make(WS_EX_CLIENTEDGE, L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL, IdSearch);
    SendMessageW(
        m_searchEdit, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(L"搜索截图中的文字"));
    SetWindowSubclass(
        m_searchEdit, &TfrmBrowse::timeEditProc, 1, reinterpret_cast<DWORD_PTR>(this));
    skin::apply(m_searchEdit, skin::Part::Edit);
    m_searchStatus = make(0, L"STATIC", SS_LEFT | SS_NOPREFIX, 0);
    m_found = make(0,
                   L"LISTBOX",
                   WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS |
                       LBS_NOINTEGRALHEIGHT,
                   IdFound);

    m_tips = skin::createTips(m_window);
    const auto tip = [&](HWND control, const wchar_t* hint) {
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = m_window;
        tool.uId = reinterpret_cast<UINT_PTR>(control);
        std::wstring value = hint;
        tool.lpszText = value.data();
        SendMessageW(m_tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    };
    for (std::size_t i = 0; i < std::size(Actions); ++i)
        tip(m_buttons[i], Actions[i].hint);
    tip(m_timeEdit, L"输入时间（14:05 或 1405）按回车，跳到最近的截图");
    tip(m_searchEdit, L"输入屏幕上出现过的文字后按回车（中文不需要空格）");
    tip(m_timeline, L"点击或拖动跳到那一刻；按住 Shift 拖动选择时段");
    SendMessageW(m_tips, TTM_SETMAXTIPWIDTH, 0, px(400));

    // At the screen's scale, within the work area, centred.
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int width = std::min<int>(px(StartWidth), work.right - work.left);
    const int height = std::min<int>(px(StartHeight), work.bottom - work.top);
    SetWindowPos(m_window,
                 nullptr,
                 work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2,
                 width,
                 height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    layout();
    m_logic = std::make_unique<app::BrowseLogic>(*this, std::move(services));
    m_lastPictureBox = pictureBox();
}

TfrmBrowse::~TfrmBrowse()
{
    // The logic's background work ends before the window it reports to goes.
    m_logic.reset();
    if (m_window) {
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);
    }
}

void TfrmBrowse::showAndOpen()
{
    if (!m_window)
        return;
    ShowWindow(m_window, IsIconic(m_window) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(m_window);
    SetFocus(m_picture);
    m_logic->open();
}

HWND TfrmBrowse::actionButton(Action action) const
{
    return m_buttons[static_cast<std::size_t>(action)];
}

void TfrmBrowse::makeFonts()
{
    m_font = makeFont(L"Tahoma", px(app::BaseFontPixels));
    m_captionFont = makeFont(L"Tahoma", px(15));
    m_smallFont = makeFont(L"Tahoma", px(11));
}

void TfrmBrowse::layout()
{
    if (!m_status)
        return;
    RECT client{};
    GetClientRect(m_window, &client);
    const int width = client.right;
    const int height = client.bottom;
    const auto place = [](HWND window, int left, int top, int w, int h) {
        SetWindowPos(window,
                     nullptr,
                     left,
                     top,
                     std::max(w, 0),
                     std::max(h, 0),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    };
    const int margin = px(Margin);
    const int gap = px(Gap);
    const int statusTop = height - margin - px(StatusHeight);
    place(m_status, margin, statusTop, width - 2 * margin, px(StatusHeight));

    // Left: the days above; the search box, what it found and the moments under them.
    const int columnHeight = statusTop - gap - margin;
    const int daysHeight = columnHeight * 2 / 5;
    place(m_days, margin, margin, px(LeftColumn), daysHeight);
    int y = margin + daysHeight + gap;
    place(m_searchLabel, margin, y, px(LeftColumn), px(SearchLabelHeight));
    y += px(SearchLabelHeight);
    place(m_searchEdit, margin, y, px(LeftColumn), px(RowHeight));
    y += px(RowHeight) + gap / 2;
    place(m_searchStatus, margin, y, px(LeftColumn), px(SearchStatusHeight));
    y += px(SearchStatusHeight);
    place(m_found, margin, y, px(LeftColumn), statusTop - gap - y);

    // Right: the time and the actions, the caption, the picture, the timeline, the strip.
    const int left = margin + px(LeftColumn) + margin;
    const int right = width - margin;
    int x = left;
    place(m_timeLabel, x, margin, px(TimeLabelWidth), px(RowHeight));
    x += px(TimeLabelWidth);
    place(m_timeEdit, x, margin, px(TimeEditWidth), px(RowHeight));
    x += px(TimeEditWidth) + gap;
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        place(m_buttons[i], x, margin, px(Actions[i].width), px(RowHeight));
        x += px(Actions[i].width) + gap;
    }
    const int captionTop = margin + px(RowHeight) + gap;
    place(m_caption, left, captionTop, right - left, px(CaptionHeight));
    const int stripTop = statusTop - gap - px(StripHeight);
    const int timelineTop = stripTop - gap - px(TimelineHeight);
    const int pictureTop = captionTop + px(CaptionHeight) + gap / 2;
    place(m_picture, left, pictureTop, right - left, timelineTop - gap - pictureTop);
    place(m_timeline, left, timelineTop, right - left, px(TimelineHeight));
    place(m_thumbs, left, stripTop, right - left, px(StripHeight));

    for (HWND control :
         { m_timeLabel, m_timeEdit, m_days, m_status, m_searchLabel, m_searchEdit, m_found })
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(m_font.get()), FALSE);
    for (HWND button : m_buttons)
        SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(m_font.get()), FALSE);
    SendMessageW(m_caption, WM_SETFONT, reinterpret_cast<WPARAM>(m_captionFont.get()), FALSE);
    SendMessageW(m_searchStatus, WM_SETFONT, reinterpret_cast<WPARAM>(m_smallFont.get()), FALSE);
    SendMessageW(m_days, LB_SETITEMHEIGHT, 0, px(DayRowHeight));
    SendMessageW(m_found, LB_SETITEMHEIGHT, 0, px(FoundRowHeight));
    InvalidateRect(m_window, nullptr, TRUE);
}

// ---- messages ------------------------------------------------------------------------------

LRESULT CALLBACK TfrmBrowse::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = windowOwner<TfrmBrowse>(window, message, lParam);
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    return self->handle(window, message, wParam, lParam);
}

LRESULT CALLBACK TfrmBrowse::partProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = windowOwner<TfrmBrowse>(window, message, lParam);
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    return self->handlePart(window, message, wParam, lParam);
}

LRESULT CALLBACK TfrmBrowse::timeEditProc(HWND window,
                                          UINT message,
                                          WPARAM wParam,
                                          LPARAM lParam,
                                          UINT_PTR,
                                          DWORD_PTR data)
{
    auto* self = reinterpret_cast<TfrmBrowse*>(data);
    switch (message) {
        case WM_GETDLGCODE:
            // Enter is the edit's own: the window has no default button to press.
            if (wParam == VK_RETURN)
                return DefSubclassProc(window, message, wParam, lParam) | DLGC_WANTALLKEYS;
            break;
        case WM_KEYDOWN:
            if (wParam == VK_RETURN && self && self->m_logic) {
                const int length = GetWindowTextLengthW(window);
                std::wstring typed(static_cast<std::size_t>(length) + 1, L'\0');
                GetWindowTextW(window, typed.data(), length + 1);
                typed.resize(static_cast<std::size_t>(length));
                if (window == self->m_searchEdit) {
                    self->m_logic->search(toUtf8(typed));
                    return 0;
                }
                // Landed: the arrows step on from the moment found.
                if (self->m_logic->jumpTo(toUtf8(typed)))
                    SetFocus(self->m_picture);
                return 0;
            }
            break;
        case WM_CHAR:
            if (wParam == L'\r')
                return 0; // no beep for the Enter handled above
            break;
        default:
            break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

bool TfrmBrowse::key(WPARAM pressed)
{
    if (!m_logic)
        return false;
    switch (pressed) {
        case VK_LEFT:
            m_logic->step(-1);
            return true;
        case VK_RIGHT:
            // Held, the key repeats: the day plays forward.
            m_logic->step(1);
            return true;
        case VK_PRIOR:
            m_logic->stepHour(-1);
            return true;
        case VK_NEXT:
            m_logic->stepHour(1);
            return true;
        case VK_HOME:
            m_logic->first();
            return true;
        case VK_END:
            m_logic->last();
            return true;
        case VK_ESCAPE:
            m_logic->clearSelection();
            return true;
        default:
            return false;
    }
}

void TfrmBrowse::command(int id, int code)
{
    if (!m_logic)
        return;
    if (id == IdFound && code == LBN_SELCHANGE) {
        m_logic->foundChosen(static_cast<int>(SendMessageW(m_found, LB_GETCURSEL, 0, 0)));
        return;
    }
    // Emptied (all selected and deleted): the found moments go too.
    if (id == IdSearch && code == EN_CHANGE) {
        if (GetWindowTextLengthW(m_searchEdit) == 0)
            m_logic->search({});
        return;
    }
    if (id == IdDays && code == LBN_SELCHANGE) {
        m_logic->dayChosen(static_cast<int>(SendMessageW(m_days, LB_GETCURSEL, 0, 0)));
        return;
    }
    if (code != BN_CLICKED)
        return;
    switch (id - IdFirstAction) {
        case 0:
            m_logic->openInViewer();
            break;
        case 1:
            m_logic->showInFolder();
            break;
        case 2:
            m_logic->copyToClipboard();
            break;
        case 3:
            m_logic->deleteSelection();
            break;
        default:
            break;
    }
}

LRESULT TfrmBrowse::handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        case WM_SIZE:
            layout();
            if (m_logic && wParam != SIZE_MINIMIZED) {
                const app::PixelBox box = pictureBox();
                if (box.width != m_lastPictureBox.width || box.height != m_lastPictureBox.height) {
                    m_lastPictureBox = box;
                    m_logic->resized();
                }
            }
            return 0;
        case WM_GETMINMAXINFO: {
            auto& limits = *reinterpret_cast<MINMAXINFO*>(lParam);
            limits.ptMinTrackSize = { px(MinimumWidth), px(MinimumHeight) };
            return 0;
        }
        case WM_COMMAND:
            if (lParam != 0)
                command(LOWORD(wParam), HIWORD(wParam));
            return 0;
        case WM_MEASUREITEM: {
            auto& item = *reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            item.itemHeight =
                static_cast<UINT>(px(item.CtlID == IdFound ? FoundRowHeight : DayRowHeight));
            return TRUE;
        }
        case WM_DRAWITEM: {
            const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            if (item.hwndItem == m_days)
                drawDay(item);
            else if (item.hwndItem == m_found)
                drawFound(item);
            return TRUE;
        }
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
            return reinterpret_cast<LRESULT>(
                colors(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam)));
        case WM_KEYDOWN:
            if (key(wParam))
                return 0;
            break;
        case WM_MOUSEWHEEL: {
            // Up goes back in time, a notch a picture.
            const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
            if (m_logic && notches != 0)
                m_logic->step(-notches);
            return 0;
        }
        case WM_SETFOCUS:
            if (m_picture)
                SetFocus(m_picture);
            return 0;
        case WM_DPICHANGED: {
            m_dpi = HIWORD(wParam);
            makeFonts();
            platform::takeSuggestedRect(window, lParam);
            layout();
            return 0;
        }
        case WM_CLOSE:
            // Only this window goes away; the schedule runs on in the main window. The logic
            // lets its decoded pictures go: what is drawn from them goes first.
            ShowWindow(window, SW_HIDE);
            m_thumbnails.clear();
            m_shown.reset();
            if (m_logic)
                m_logic->closed();
            return 0;
        case WM_DESTROY:
            // Also when the main window, its owner, is destroyed first.
            m_window = nullptr;
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT TfrmBrowse::handlePart(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        case WM_ERASEBKGND:
            return 1; // painted whole below
        case WM_PAINT:
        case WM_PRINTCLIENT: {
            PAINTSTRUCT paint{};
            const HDC target =
                message == WM_PAINT ? BeginPaint(window, &paint) : reinterpret_cast<HDC>(wParam);
            RECT client{};
            GetClientRect(window, &client);
            {
                const BackBuffer buffer(target, client);
                if (window == m_picture)
                    paintPicture(buffer.get(), client);
                else if (window == m_timeline)
                    paintTimeline(buffer.get(), client);
                else if (window == m_thumbs)
                    paintThumbnails(buffer.get(), client);
                else
                    fill(buffer.get(), client, palette::Form);
            }
            if (message == WM_PAINT)
                EndPaint(window, &paint);
            return 0;
        }
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS;
        case WM_KEYDOWN:
            if (key(wParam))
                return 0;
            break;
        case WM_LBUTTONDOWN:
            SetFocus(window == m_thumbs ? m_picture : window);
            if (window == m_timeline) {
                timelineMouse(message, wParam, lParam);
            } else if (window == m_thumbs && m_logic) {
                RECT client{};
                GetClientRect(window, &client);
                const POINT point{ GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
                for (int slot = 0; slot < app::BrowseThumbnailCount; ++slot) {
                    const RECT rect = thumbnailSlot(slot, client);
                    if (PtInRect(&rect, point)) {
                        m_logic->thumbnailClicked(slot);
                        break;
                    }
                }
            }
            return 0;
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP:
        case WM_CAPTURECHANGED:
            if (window == m_timeline) {
                timelineMouse(message, wParam, lParam);
                return 0;
            }
            break;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void TfrmBrowse::timelineMouse(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_logic)
        return;
    RECT client{};
    GetClientRect(m_timeline, &client);
    const int second = app::timelineSecondAt(GET_X_LPARAM(lParam), client.right);
    const bool select = (wParam & MK_SHIFT) != 0;
    switch (message) {
        case WM_LBUTTONDOWN:
            m_dragging = true;
            SetCapture(m_timeline);
            m_logic->timelinePressed(second, select);
            break;
        case WM_MOUSEMOVE:
            if (m_dragging && (wParam & MK_LBUTTON))
                m_logic->timelineDragged(second, select);
            break;
        case WM_LBUTTONUP:
            if (m_dragging) {
                m_dragging = false;
                ReleaseCapture();
            }
            break;
        case WM_CAPTURECHANGED:
            m_dragging = false;
            break;
        default:
            break;
    }
}

HBRUSH TfrmBrowse::colors(HWND control, HDC dc)
{
    if (control == m_timeEdit || control == m_days || control == m_searchEdit ||
        control == m_found) {
        SetTextColor(
            dc, control == m_days || control == m_found ? palette::ListText : palette::EditText);
        SetBkColor(dc, palette::Field);
        return static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    }
    SetTextColor(dc, control == m_caption ? palette::FaceText : palette::EditText);
    SetBkColor(dc, palette::Form);
    return m_formBrush.get();
}

void TfrmBrowse::drawDay(const DRAWITEMSTRUCT& item)
{
    const bool chosen = (item.itemState & ODS_SELECTED) != 0;
    fill(item.hDC, item.rcItem, chosen ? palette::ListSelection : palette::Field);
    if (item.itemID == UINT(-1))
        return;
    const auto length = SendMessageW(m_days, LB_GETTEXTLEN, item.itemID, 0);
    if (length <= 0)
        return;
    std::wstring value(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(m_days, LB_GETTEXT, item.itemID, reinterpret_cast<LPARAM>(value.data()));
    value.resize(static_cast<std::size_t>(length));
    RECT rect = item.rcItem;
    rect.left += px(6);
    text(item.hDC,
         value,
         rect,
         chosen ? palette::FaceText : palette::ListText,
         m_font.get(),
         DT_LEFT | DT_VCENTER | DT_END_ELLIPSIS);
}

void TfrmBrowse::drawFound(const DRAWITEMSTRUCT& item)
{
    const bool chosen = (item.itemState & ODS_SELECTED) != 0;
    fill(item.hDC, item.rcItem, chosen ? palette::ListSelection : palette::Field);
    if (item.itemID >= m_foundRows.size())
        return;
    const app::BrowseFound& moment = m_foundRows[item.itemID];
    RECT thumb{ item.rcItem.left + px(3),
                item.rcItem.top + px(4),
                item.rcItem.left + px(3) + px(FoundThumbWidth),
                item.rcItem.bottom - px(4) };
    if (moment.thumbnail && !moment.thumbnail->empty()) {
        // Fitted into the room, aspect kept.
        const engine::DecodedPicture& picture = *moment.thumbnail;
        const int roomWidth = thumb.right - thumb.left;
        const int roomHeight = thumb.bottom - thumb.top;
        int width = roomWidth;
        int height = picture.height * roomWidth / std::max(picture.width, 1);
        if (height > roomHeight) {
            height = roomHeight;
            width = picture.width * roomHeight / std::max(picture.height, 1);
        }
        const BITMAPINFO info = describe(picture);
        SetStretchBltMode(item.hDC, HALFTONE);
        StretchDIBits(item.hDC,
                      thumb.left + (roomWidth - width) / 2,
                      thumb.top + (roomHeight - height) / 2,
                      width,
                      height,
                      0,
                      0,
                      picture.width,
                      picture.height,
                      picture.pixels.data(),
                      &info,
                      DIB_RGB_COLORS,
                      SRCCOPY);
    }
    const int textLeft = thumb.right + px(6);
    const int middle = (item.rcItem.top + item.rcItem.bottom) / 2;
    text(item.hDC,
         toWide(moment.when),
         { textLeft, item.rcItem.top + px(2), item.rcItem.right - px(2), middle },
         chosen ? palette::FaceText : palette::ListText,
         m_smallFont.get(),
         DT_LEFT | DT_VCENTER | DT_END_ELLIPSIS);
    text(item.hDC,
         toWide(moment.snippet),
         { textLeft, middle, item.rcItem.right - px(2), item.rcItem.bottom - px(2) },
         chosen ? palette::FaceText : palette::EditText,
         m_font.get(),
         DT_LEFT | DT_VCENTER | DT_END_ELLIPSIS);
}

// ---- painting ------------------------------------------------------------------------------

void TfrmBrowse::paintPicture(HDC dc, const RECT& client)
{
    fill(dc, client, palette::Field);
    if (m_shown) {
        const MemoryDcPtr source(CreateCompatibleDC(dc));
        const Selection selected(source.get(), m_shown.get());
        const int left = (client.right - m_shownWidth) / 2;
        const int top = (client.bottom - m_shownHeight) / 2;
        BitBlt(dc, left, top, m_shownWidth, m_shownHeight, source.get(), 0, 0, SRCCOPY);
        // Found words, a pen's width outside their boxes so the letters stay readable.
        const int pen = px(2);
        for (const app::OutlineBox& box : m_outlines) {
            frame(dc,
                  { left + box.x - pen,
                    top + box.y - pen,
                    left + box.x + box.width + pen,
                    top + box.y + box.height + pen },
                  palette::FoundOutline,
                  pen);
        }
    } else if (!m_problem.empty()) {
        RECT box = client;
        InflateRect(&box, -client.right / 8, -client.bottom / 8);
        fill(dc, box, ProblemGrey);
        frame(dc, box, palette::PaneBorder, px(2));
        text(dc, m_problem, box, palette::FaceText, m_captionFont.get(), DT_CENTER | DT_VCENTER);
    }
    if (GetFocus() == m_picture)
        frame(dc, client, palette::PaneBorder, 1);
}

void TfrmBrowse::paintTimeline(HDC dc, const RECT& client)
{
    const int width = client.right;
    fill(dc, client, palette::Field);
    const int labels = px(LabelHeight);
    const RECT bars{ 0, labels, width, client.bottom };
    fill(dc, bars, palette::Trough);
    if (m_line.selectionFrom >= 0 && m_line.selectionTo >= 0) {
        const int from = app::timelineX(std::min(m_line.selectionFrom, m_line.selectionTo), width);
        const int to = app::timelineX(std::max(m_line.selectionFrom, m_line.selectionTo), width);
        fill(dc,
             { from, labels, std::max(to + 1, from + 2), client.bottom },
             palette::ListSelection);
    }
    const std::vector<float> density = app::timelineDensity(m_line, width);
    const int room = client.bottom - labels - px(2);
    for (int x = 0; x < width && x < static_cast<int>(density.size()); ++x) {
        const float value = density[static_cast<std::size_t>(x)];
        if (value <= 0.0f)
            continue;
        const int height =
            std::max(1, static_cast<int>(std::lround(value * static_cast<float>(room))));
        // Brighter over the picked range's shade, where the plain colour would sink in.
        const int second = app::timelineSecondAt(x, width);
        const bool picked = m_line.selectionFrom >= 0 &&
                            second >= std::min(m_line.selectionFrom, m_line.selectionTo) &&
                            second <= std::max(m_line.selectionFrom, m_line.selectionTo);
        fill(dc,
             { x, client.bottom - height, x + 1, client.bottom },
             picked ? palette::CheckMarkLight : palette::CheckMark);
    }
    for (int hour = 0; hour <= 24; ++hour) {
        const int x = std::min(app::timelineX(hour * 3600, width), width - 1);
        const bool labelled = hour % 3 == 0;
        fill(dc,
             { x, labels, x + 1, labels + px(labelled ? 8 : 4) },
             labelled ? palette::EditText : palette::PaneBorder);
        if (labelled && hour < 24) {
            wchar_t label[8];
            std::swprintf(label, 8, L"%02d:00", hour);
            text(dc,
                 label,
                 { x + px(2), 0, x + px(60), labels },
                 palette::ListText,
                 m_smallFont.get(),
                 DT_LEFT | DT_VCENTER);
        }
    }
    if (m_line.cursor >= 0) {
        const int x = app::timelineX(m_line.cursor, width);
        fill(dc, { x - px(1), 0, x + px(1) + 1, client.bottom }, palette::CheckMarkLight);
    }
    if (GetFocus() == m_timeline)
        frame(dc, client, palette::PaneBorder, 1);
}

RECT TfrmBrowse::thumbnailSlot(int slot, const RECT& client) const
{
    const int count = app::BrowseThumbnailCount;
    const int left = client.right * slot / count;
    const int right = client.right * (slot + 1) / count;
    return { left + px(2), 0, right - px(2), client.bottom };
}

void TfrmBrowse::paintThumbnails(HDC dc, const RECT& client)
{
    fill(dc, client, palette::Form);
    for (int slot = 0; slot < app::BrowseThumbnailCount; ++slot) {
        const RECT rect = thumbnailSlot(slot, client);
        if (static_cast<std::size_t>(slot) >= m_thumbnails.size())
            continue;
        const app::BrowseThumbnail& thumb = m_thumbnails[static_cast<std::size_t>(slot)];
        if (thumb.time.empty())
            continue;
        RECT room{ rect.left, rect.top, rect.right, rect.bottom - px(LabelHeight) };
        fill(dc, room, palette::Field);
        InflateRect(&room, -px(3), -px(3));
        if (thumb.picture && !thumb.picture->empty()) {
            const engine::DecodedPicture& picture = *thumb.picture;
            const BITMAPINFO info = describe(picture);
            StretchDIBits(dc,
                          (room.left + room.right - picture.width) / 2,
                          (room.top + room.bottom - picture.height) / 2,
                          picture.width,
                          picture.height,
                          0,
                          0,
                          picture.width,
                          picture.height,
                          picture.pixels.data(),
                          &info,
                          DIB_RGB_COLORS,
                          SRCCOPY);
        } else if (thumb.unreadable) {
            fill(dc, room, ProblemGrey);
        }
        if (thumb.current)
            frame(dc,
                  { rect.left, rect.top, rect.right, rect.bottom - px(LabelHeight) },
                  palette::CheckMarkLight,
                  px(2));
        text(dc,
             toWide(thumb.time),
             { rect.left, rect.bottom - px(LabelHeight), rect.right, rect.bottom },
             thumb.current ? palette::FaceText : palette::ListText,
             m_smallFont.get(),
             DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS);
    }
}

// ---- app::BrowseView -----------------------------------------------------------------------

void TfrmBrowse::setDays(const std::vector<app::BrowseDay>& days, int selected)
{
    // Listed anew as counts come in: kept where the user scrolled it, drawn once.
    const auto top = SendMessageW(m_days, LB_GETTOPINDEX, 0, 0);
    SendMessageW(m_days, WM_SETREDRAW, FALSE, 0);
    SendMessageW(m_days, LB_RESETCONTENT, 0, 0);
    for (const app::BrowseDay& day : days) {
        const std::string count = day.pictures ? std::to_string(*day.pictures) : "…";
        const std::wstring row = toWide(day.name + "  (" + count + ")");
        SendMessageW(m_days, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
    }
    SendMessageW(m_days, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    SendMessageW(m_days, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
    SendMessageW(m_days, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(m_days, nullptr, TRUE);
}

void TfrmBrowse::setCaption(const std::string& value)
{
    SetWindowTextW(m_caption, toWide(value).c_str());
}

void TfrmBrowse::showPicture(const engine::DecodedPicture* picture, const std::string& problem)
{
    m_shown.reset();
    m_shownWidth = 0;
    m_shownHeight = 0;
    m_problem = toWide(problem);
    if (picture && !picture->empty()) {
        // A bitmap of its own, so painting is one copy and the logic's buffer may move on.
        const BITMAPINFO info = describe(*picture);
        void* bits = nullptr;
        const WindowDc screen(m_picture);
        BitmapPtr bitmap(CreateDIBSection(screen.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        if (bitmap && bits) {
            std::memcpy(bits,
                        picture->pixels.data(),
                        std::min(picture->pixels.size(),
                                 static_cast<std::size_t>(picture->width) *
                                     static_cast<std::size_t>(picture->height) * 4));
            m_shown = std::move(bitmap);
            m_shownWidth = picture->width;
            m_shownHeight = picture->height;
        }
    }
    InvalidateRect(m_picture, nullptr, FALSE);
}

void TfrmBrowse::setTimeline(const app::BrowseTimeline& line)
{
    m_line = line;
    InvalidateRect(m_timeline, nullptr, FALSE);
}

void TfrmBrowse::setThumbnails(const std::vector<app::BrowseThumbnail>& thumbnails)
{
    m_thumbnails = thumbnails;
    InvalidateRect(m_thumbs, nullptr, FALSE);
}

void TfrmBrowse::setStatus(const std::string& value)
{
    SetWindowTextW(m_status, toWide(value).c_str());
}

void TfrmBrowse::setFound(const std::vector<app::BrowseFound>& found, int selected)
{
    const auto top = SendMessageW(m_found, LB_GETTOPINDEX, 0, 0);
    const bool same = m_foundRows.size() == found.size();
    m_foundRows = found;
    SendMessageW(m_found, WM_SETREDRAW, FALSE, 0);
    if (!same) {
        SendMessageW(m_found, LB_RESETCONTENT, 0, 0);
        for (const app::BrowseFound& moment : found) {
            const std::wstring row = toWide(moment.when);
            SendMessageW(m_found, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
        }
    }
    SendMessageW(m_found, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    if (same)
        SendMessageW(m_found, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
    SendMessageW(m_found, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(m_found, nullptr, TRUE);
}

void TfrmBrowse::setSearchStatus(const std::string& value)
{
    SetWindowTextW(m_searchStatus, toWide(value).c_str());
}

void TfrmBrowse::setOutlines(const std::vector<app::OutlineBox>& boxes)
{
    if (boxes != m_outlines) {
        m_outlines = boxes;
        InvalidateRect(m_picture, nullptr, FALSE);
    }
}

void TfrmBrowse::setActions(bool picture, bool selection)
{
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        EnableWindow(m_buttons[i], i + 1 < m_buttons.size() ? picture : selection);
}

app::PixelBox TfrmBrowse::pictureBox() const
{
    RECT client{};
    GetClientRect(m_picture, &client);
    return { static_cast<int>(client.right), static_cast<int>(client.bottom) };
}

app::PixelBox TfrmBrowse::thumbnailBox() const
{
    RECT client{};
    GetClientRect(m_thumbs, &client);
    const RECT slot = thumbnailSlot(0, client);
    return { std::max(1, static_cast<int>(slot.right - slot.left) - px(6)),
             std::max(1, static_cast<int>(slot.bottom - slot.top) - px(LabelHeight) - px(6)) };
}

bool TfrmBrowse::confirm(const std::string& question)
{
    return MessageBoxW(m_window, toWide(question).c_str(), L"确认", MB_YESNO | MB_ICONQUESTION) ==
           IDYES;
}

void TfrmBrowse::showError(const std::string& message)
{
    MessageBoxW(m_window, toWide(message).c_str(), L"Dravin", MB_OK | MB_ICONERROR);
}

void TfrmBrowse::copyToClipboard(const engine::DecodedPicture& picture)
{
    if (picture.empty())
        return;
    // A bottom-up 24-bit DIB: what every program that pastes pictures reads.
    const std::size_t stride = (static_cast<std::size_t>(picture.width) * 3 + 3) & ~std::size_t(3);
    const std::size_t bytes = stride * static_cast<std::size_t>(picture.height);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof(BITMAPINFOHEADER) + bytes);
    if (!memory)
        return;
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(memory));
    *header = {};
    header->biSize = sizeof *header;
    header->biWidth = picture.width;
    header->biHeight = picture.height;
    header->biPlanes = 1;
    header->biBitCount = 24;
    header->biCompression = BI_RGB;
    header->biSizeImage = static_cast<DWORD>(bytes);
    auto* rows = reinterpret_cast<std::uint8_t*>(header + 1);
    for (int y = 0; y < picture.height; ++y) {
        const std::uint8_t* from =
            picture.pixels.data() +
            static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) * 4;
        std::uint8_t* to = rows + static_cast<std::size_t>(picture.height - 1 - y) * stride;
        for (int x = 0; x < picture.width; ++x) {
            to[x * 3] = from[x * 4];
            to[x * 3 + 1] = from[x * 4 + 1];
            to[x * 3 + 2] = from[x * 4 + 2];
        }
    }
    GlobalUnlock(memory);
    if (OpenClipboard(m_window)) {
        EmptyClipboard();
        if (SetClipboardData(CF_DIB, memory))
            memory = nullptr; // the clipboard owns it now
        CloseClipboard();
    }
    if (memory)
        GlobalFree(memory);
}

} // namespace forms::win32
