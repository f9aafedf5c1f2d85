/*
 * Redraws standard Win32 controls in the application palette by subclassing each one with
 * skinProc. apply() gives every control a State, which records its Part and the pointer and drag
 * state; skinProc frees that State on WM_NCDESTROY. Some controls are painted entirely by the skin
 * through a back buffer. Others keep their system drawing, and the skin paints its frame or face
 * over it straight after the default handler runs. The file also owner-draws combo box items,
 * colours window captions through DWM, creates coloured tooltips, and runs a custom horizontal
 * scroll bar with its own thumb dragging.
 */
#include "Skin.h"

#include "GdiHandles.h"
#include "app/MainFormLayout.h"
#include "app/Palette.h"
#include "platform/win/DpiAwareness.h"

#include <algorithm>
#include <string>

#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>
#include <windowsx.h>

namespace forms::win32::skin {

namespace palette = app::palette;

namespace {

// The same id must be passed to SetWindowSubclass in apply() and to RemoveWindowSubclass in
// skinProc.
constexpr UINT_PTR SkinId = 0x5d1;

// One per skinned control, allocated in apply() and deleted by skinProc on WM_NCDESTROY.
struct State
{
    // Fixed at apply(); selects the branch of skinProc that handles every message.
    Part part;
    bool hot = false;      // the pointer is over the control
    int hotItem = -1;      // the tab or arrow under the pointer
    bool dragging = false; // the scroll bar's thumb is being dragged
    int dragOffset = 0;    // where in the thumb it was taken
};

// Sizes in the skin are design values scaled by the window's current DPI, so they grow on scaled
// monitors.
int px(HWND window, int value)
{
    return app::scaleToDpi(value, platform::windowDpi(window));
}

// The stock DC brush means no brush is created or freed per call; the DC keeps the new brush
// colour afterwards.
void fill(HDC dc, const RECT& rect, COLORREF color)
{
    SetDCBrushColor(dc, color);
    FillRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

void frame(HDC dc, const RECT& rect, COLORREF color)
{
    SetDCBrushColor(dc, color);
    FrameRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

// Linear blend per channel with integer division. Example: mixing channel 200 toward 40 with step
// 1 of 2 gives 200 + (-160)*1/2 = 120. A steps value of 0 is treated as 1.
COLORREF mix(COLORREF from, COLORREF to, int step, int steps)
{
    const auto channel = [&](int a, int b) { return a + (b - a) * step / std::max(steps, 1); };
    return RGB(channel(GetRValue(from), GetRValue(to)),
               channel(GetGValue(from), GetGValue(to)),
               channel(GetBValue(from), GetBValue(to)));
}

// Example: a height of 3 gives the steps 0, 1 and 2 of 2, so the last row is exactly the bottom
// colour. A height of 1 draws only the top colour, and a height of 0 draws nothing.
void verticalGradient(HDC dc, const RECT& rect, COLORREF top, COLORREF bottom)
{
    const int height = rect.bottom - rect.top;
    for (int y = 0; y < height; ++y)
        fill(dc,
             { rect.left, rect.top + y, rect.right, rect.top + y + 1 },
             mix(top, bottom, y, height - 1));
}

// A dotted rectangle: the keyboard focus, as the system marks it, in the skin's text colour.
void focusMark(HDC dc, const RECT& rect, COLORREF color)
{
    // Every second pixel along each edge, starting at the corners, gives the dotted look.
    for (int x = rect.left; x < rect.right; x += 2) {
        SetPixelV(dc, x, rect.top, color);
        SetPixelV(dc, x, rect.bottom - 1, color);
    }
    for (int y = rect.top; y < rect.bottom; y += 2) {
        SetPixelV(dc, rect.left, y, color);
        SetPixelV(dc, rect.right - 1, y, color);
    }
}

void triangle(HDC dc, int centreX, int centreY, int half, bool up, COLORREF color)
{
    // half is half the base width, and the height is about half of that. Example: half 3 gives
    // height 3; pointing up, the tip is at centreY-2 and the base at centreY+1.
    const int height = (half + 1) / 2 + 1;
    const int tip = up ? centreY - height / 2 - 1 : centreY + height / 2;
    const int base = up ? tip + height : tip - height;
    const POINT points[] = { { centreX - half, base }, { centreX + half, base }, { centreX, tip } };
    SetDCBrushColor(dc, color);
    SetDCPenColor(dc, color);
    // Both selections are undone when the function returns, after Polygon has used them.
    const Selection brush(dc, GetStockObject(DC_BRUSH));
    const Selection pen(dc, GetStockObject(DC_PEN));
    Polygon(dc, points, 3);
}

bool showsFocus(HWND window)
{
    // The mark is shown only while the window has the focus and its UI state does not hide focus
    // cues.
    return GetFocus() == window && !(SendMessageW(window, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS);
}

std::wstring textOf(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    // One extra character leaves room for the terminating null that GetWindowTextW writes; the
    // resize drops it again. Empty text gives a one-character buffer and an empty result.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

bool pointerIn(HWND window, const RECT& rect)
{
    POINT point{};
    GetCursorPos(&point);
    // The rectangle is expected in client coordinates, so the cursor is converted to match.
    ScreenToClient(window, &point);
    return PtInRect(&rect, point) != FALSE;
}

// The parent's colours for the control, as the system's own drawing would ask for them: the
// brush for the background, the text colour set on the DC.
HBRUSH parentColors(HWND window, HDC dc, UINT message)
{
    // The parent's handler also sets the text colour on the DC, which callers read back with
    // GetTextColor. Black is used when the parent returns no brush.
    auto brush = reinterpret_cast<HBRUSH>(SendMessageW(GetParent(window),
                                                       message,
                                                       reinterpret_cast<WPARAM>(dc),
                                                       reinterpret_cast<LPARAM>(window)));
    return brush ? brush : static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
}

// ---- BUTTON: push buttons, check boxes, the group box ---------------------------------------

void paintPushButton(HWND window, const State& state, HDC dc, const RECT& client)
{
    // The whole client area gets the parent's background first, so the corners outside the rounded
    // face match the parent.
    FillRect(dc, &client, parentColors(window, dc, WM_CTLCOLORBTN));
    const LRESULT buttonState = SendMessageW(window, BM_GETSTATE, 0, 0);
    const bool pressed = (buttonState & BST_PUSHED) != 0;
    const bool enabled = IsWindowEnabled(window) != FALSE;
    const int radius = px(window, 3);
    {
        // The face inside the rounded border.
        const HRGN round = CreateRoundRectRgn(
            client.left, client.top, client.right + 1, client.bottom + 1, radius * 2, radius * 2);
        // Clipping keeps the gradient or flat face inside the rounded shape. The clip is cleared
        // before the region is deleted at 560.
        SelectClipRgn(dc, round);
        // Pressed takes precedence over hover, and hover shows only on an enabled button.
        if (pressed)
            fill(dc, client, palette::FacePressed);
        else if (state.hot && enabled)
            fill(dc, client, palette::FaceHover);
        else
            verticalGradient(dc, client, palette::FaceTop, palette::FaceBottom);
        SelectClipRgn(dc, nullptr);
        DeleteObject(round);
    }
    SetDCPenColor(dc, palette::FaceBorder);
    {
        const Selection pen(dc, GetStockObject(DC_PEN));
        const Selection brush(dc, GetStockObject(NULL_BRUSH));
        // With NULL_BRUSH, RoundRect draws only the outline, using the same radius as the clip
        // region.
        RoundRect(dc, client.left, client.top, client.right, client.bottom, radius * 2, radius * 2);
    }
    RECT text = client;
    if (pressed)
        OffsetRect(&text, 1, 1);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc,
                 enabled ? palette::FaceText : mix(palette::FaceText, palette::FaceBottom, 1, 2));
    // Selection selects nothing when WM_GETFONT returns null, so the DC's current font is used
    // instead.
    const Selection font(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(window, WM_GETFONT, 0, 0)));
    const std::wstring caption = textOf(window);
    DrawTextW(dc,
              caption.c_str(),
              static_cast<int>(caption.size()),
              &text,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (showsFocus(window)) {
        RECT mark = client;
        // The focus mark sits 3 scaled pixels inside the button's edge.
        InflateRect(&mark, -px(window, 3), -px(window, 3));
        focusMark(dc, mark, palette::FaceText);
    }
}

void paintCheckBox(HWND window, const State& state, HDC dc, const RECT& client)
{
    // Text colour is read after parentColors, because the parent's WM_CTLCOLORSTATIC handler sets
    // it on this DC.
    FillRect(dc, &client, parentColors(window, dc, WM_CTLCOLORSTATIC));
    const COLORREF textColor = GetTextColor(dc);
    const LRESULT buttonState = SendMessageW(window, BM_GETSTATE, 0, 0);
    const bool pressed = (buttonState & BST_PUSHED) != 0;
    const bool checked = (SendMessageW(window, BM_GETCHECK, 0, 0) & BST_CHECKED) != 0;

    const int size = px(window, 13);
    // The box is centred vertically. Example: a client height of 20 with a 13-pixel box gives top
    // 3.
    const int top = (client.bottom - client.top - size) / 2;
    const RECT box{ client.left, top, client.left + size, top + size };
    fill(dc, box, pressed ? palette::FacePressed : palette::Field);
    frame(dc, box, state.hot || pressed ? palette::FocusBorder : palette::FaceBorder);
    if (checked) {
        // A garnet dot with a lighter middle, as the Qt window draws its indicator.
        const Selection pen(dc, GetStockObject(NULL_PEN));
        const Selection brush(dc, GetStockObject(DC_BRUSH));
        // At a box size of 13 the outer dot is 10 pixels and the light centre 5; both are centred
        // on the box's middle pixel.
        const int dot = std::max(3, size * 10 / 13);
        const int inner = std::max(1, dot / 2);
        const int cx = box.left + size / 2;
        const int cy = box.top + size / 2;
        SetDCBrushColor(dc, palette::CheckMark);
        Ellipse(dc, cx - dot / 2, cy - dot / 2, cx - dot / 2 + dot + 1, cy - dot / 2 + dot + 1);
        SetDCBrushColor(dc, palette::CheckMarkLight);
        Ellipse(dc,
                cx - inner / 2,
                cy - inner / 2,
                cx - inner / 2 + inner + 1,
                cy - inner / 2 + inner + 1);
    }

    SetBkMode(dc, TRANSPARENT);
    // Disabled captions are blended halfway toward the page colour.
    SetTextColor(dc, IsWindowEnabled(window) ? textColor : mix(textColor, palette::Page, 1, 2));
    const Selection font(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(window, WM_GETFONT, 0, 0)));
    const std::wstring caption = textOf(window);
    RECT text{ box.right + px(window, 6), client.top, client.right, client.bottom };
    // A caption with a line break takes two lines, centred as one block beside the box.
    const UINT lines =
        caption.find(L'\n') == std::wstring::npos ? UINT(DT_SINGLELINE | DT_VCENTER) : 0U;
    // The measuring pass uses DT_SINGLELINE only for one-line captions. Without DT_WORDBREAK, a
    // multi-line caption breaks only at its line feeds.
    RECT extent = text;
    DrawTextW(dc,
              caption.c_str(),
              static_cast<int>(caption.size()),
              &extent,
              DT_LEFT | DT_NOPREFIX | DT_CALCRECT | (lines & DT_SINGLELINE));
    const int height = extent.bottom - extent.top;
    if (lines == 0) {
        // Example: a client height of 30 and a two-line caption 26 pixels high give top 2. A
        // single-line caption is centred by DT_VCENTER instead.
        text.top = (client.bottom - client.top - height) / 2;
        text.bottom = text.top + height;
    }
    DrawTextW(dc,
              caption.c_str(),
              static_cast<int>(caption.size()),
              &text,
              DT_LEFT | DT_NOPREFIX | lines);
    if (showsFocus(window)) {
        // DT_CALCRECT leaves the top at the client's top, so the measured block is re-centred
        // before the focus mark goes round it. The mark is clipped at the right edge.
        extent.top = (client.bottom - client.top - height) / 2;
        extent.bottom = extent.top + height;
        InflateRect(&extent, 2, 1);
        extent.right = std::min(extent.right, client.right);
        focusMark(dc, extent, textColor);
    }
}

// Only the frame and the title: the controls in the box are its siblings, drawn on their own.
void paintGroupBox(HWND window, HDC dc, const RECT& client)
{
    const HBRUSH background = parentColors(window, dc, WM_CTLCOLORSTATIC);
    const COLORREF textColor = GetTextColor(dc);
    const Selection font(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(window, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // The frame starts halfway down the title's line, so the title sits across the top edge.
    const int lineY = client.top + metrics.tmHeight / 2;
    frame(dc, { client.left, lineY, client.right, client.bottom }, palette::PaneBorder);

    const std::wstring caption = textOf(window);
    RECT title{
        client.left + px(window, 8), client.top, client.right, client.top + metrics.tmHeight
    };
    DrawTextW(dc,
              caption.c_str(),
              static_cast<int>(caption.size()),
              &title,
              DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
    // The background is cleared 3 scaled pixels wider than the caption on each side, which leaves
    // a gap in the frame line around the title.
    InflateRect(&title, px(window, 3), 0);
    FillRect(dc, &title, background);
    InflateRect(&title, -px(window, 3), 0);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, textColor);
    DrawTextW(dc,
              caption.c_str(),
              static_cast<int>(caption.size()),
              &title,
              DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
}

void paintButtonClass(HWND window, const State& state, HDC dc)
{
    RECT client{};
    GetClientRect(window, &client);
    // Group boxes are painted straight onto the DC without a buffer. Check box styles get the
    // check box painter, and every other button type is painted as a push button.
    const auto type = static_cast<UINT>(GetWindowLongPtrW(window, GWL_STYLE) & BS_TYPEMASK);
    if (type == BS_GROUPBOX) {
        paintGroupBox(window, dc, client);
        return;
    }
    // The buffer copies onto dc when it goes out of scope, after the painter has finished.
    const BackBuffer buffer(dc, client);
    if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE ||
        type == BS_AUTO3STATE)
        paintCheckBox(window, state, buffer.get(), client);
    else
        paintPushButton(window, state, buffer.get(), client);
}

// Messages after which the system's button draws itself at once, not through WM_PAINT: the
// skin draws over it straight after.
bool buttonDrawsDirectly(UINT message)
{
    // For each of these, skinProc lets the system handle the message and then repaints at once
    // through repaintNow.
    switch (message) {
        case BM_SETSTATE:
        case BM_SETCHECK:
        case BM_SETSTYLE:
        case BM_CLICK:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_LBUTTONUP:
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
        case WM_ENABLE:
        case WM_SETTEXT:
        case WM_UPDATEUISTATE:
        case WM_CAPTURECHANGED:
        case WM_MOUSEMOVE:
            return true;
        default:
            return false;
    }
}

// ---- tabs, status bar, arrows ---------------------------------------------------------------

void paintTabs(HWND window, const State& state, HDC target)
{
    RECT client{};
    GetClientRect(window, &client);
    const BackBuffer buffer(target, client);
    const HDC dc = buffer.get();
    FillRect(dc, &client, parentColors(window, dc, WM_CTLCOLORSTATIC));

    const int count = static_cast<int>(SendMessageW(window, TCM_GETITEMCOUNT, 0, 0));
    const int selected = static_cast<int>(SendMessageW(window, TCM_GETCURSEL, 0, 0));
    RECT first{};
    SendMessageW(window, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    // The page pane starts at the bottom of the first tab's rectangle and fills the rest of the
    // client area.
    const RECT pane{ client.left, first.bottom, client.right, client.bottom };
    fill(dc, pane, palette::Page);
    frame(dc, pane, palette::PaneBorder);

    const Selection font(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(window, WM_GETFONT, 0, 0)));
    SetBkMode(dc, TRANSPARENT);
    for (int i = 0; i < count; ++i) {
        RECT tab{};
        SendMessageW(
            window, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&tab));
        const bool current = i == selected;
        if (current) {
            // The selected tab rises 2 scaled pixels, but never above the client area's top.
            tab.top = std::max(client.top, tab.top - px(window, 2));
            tab.bottom += 1; // over the pane's top line: the tab opens into its page
        }
        fill(dc,
             tab,
             current ? palette::TabSelected
                     : (i == state.hotItem ? palette::TabHover : palette::Tab));
        SetDCPenColor(dc, palette::PaneBorder);
        {
            const Selection pen(dc, GetStockObject(DC_PEN));
            // The outline draws the left, top and right sides only; with no bottom line, the tab
            // joins its pane.
            const POINT outline[] = { { tab.left, tab.bottom - 1 },
                                      { tab.left, tab.top },
                                      { tab.right - 1, tab.top },
                                      { tab.right - 1, tab.bottom } };
            Polyline(dc, outline, 4);
        }
        // The buffer holds 63 characters and a null, so longer labels are cut.
        wchar_t text[64] = {};
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = 64;
        SendMessageW(window, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        SetTextColor(dc, current ? palette::TabSelectedText : palette::EditText);
        RECT label = tab;
        DrawTextW(dc, text, -1, &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        if (current && showsFocus(window)) {
            InflateRect(&label, -px(window, 3), -px(window, 3));
            focusMark(dc, label, palette::TabSelectedText);
        }
    }
}

void paintStatusBar(HWND window, HDC target)
{
    RECT client{};
    GetClientRect(window, &client);
    const BackBuffer buffer(target, client);
    const HDC dc = buffer.get();
    fill(dc, client, palette::Trough);
    const Selection font(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(window, WM_GETFONT, 0, 0)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, palette::EditText);
    const int parts = static_cast<int>(SendMessageW(window, SB_GETPARTS, 0, 0));
    for (int part = 0; part < parts; ++part) {
        RECT rect{};
        SendMessageW(
            window, SB_GETRECT, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(&rect));
        // A separator line is drawn at the right end of every part except the last.
        if (part + 1 < parts)
            fill(dc,
                 { rect.right - 1, rect.top + 2, rect.right, rect.bottom - 2 },
                 palette::PaneBorder);
        const auto length =
            LOWORD(SendMessageW(window, SB_GETTEXTLENGTHW, static_cast<WPARAM>(part), 0));
        std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
        SendMessageW(
            window, SB_GETTEXTW, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<std::size_t>(length));
        // A leading tab centres the text, as with the system's own drawing.
        UINT align = DT_LEFT;
        std::size_t start = 0;
        while (start < text.size() && text[start] == L'\t') {
            // One leading tab centres the text and two right-align it. Example: "\t\t12:00" is
            // right-aligned from position 2.
            align = align == DT_LEFT ? DT_CENTER : DT_RIGHT;
            ++start;
        }
        RECT label = rect;
        InflateRect(&label, -px(window, 3), 0);
        DrawTextW(dc,
                  text.c_str() + start,
                  static_cast<int>(text.size() - start),
                  &label,
                  align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
}

void paintArrows(HWND window, const State& state, HDC target)
{
    RECT client{};
    GetClientRect(window, &client);
    const BackBuffer buffer(target, client);
    const HDC dc = buffer.get();
    const int middle = (client.top + client.bottom) / 2;
    // An arrow shows as pressed only while the control holds the mouse capture with the left
    // button down, and only the half under the pointer.
    const bool held = GetCapture() == window && (GetKeyState(VK_LBUTTON) & 0x8000) != 0;
    for (int half = 0; half < 2; ++half) {
        const RECT rect{ client.left,
                         half == 0 ? client.top : middle,
                         client.right,
                         half == 0 ? middle : client.bottom };
        const bool pressed = held && pointerIn(window, rect);
        // hotItem is set in skinProc: 0 for the upper half, which draws the up arrow, and 1 for
        // the lower half.
        const bool hot = state.hotItem == half;
        fill(dc,
             rect,
             pressed ? palette::ArrowPressed : (hot ? palette::FaceHover : palette::FaceBottom));
        frame(dc, rect, palette::EditBorder);
        triangle(dc,
                 (rect.left + rect.right) / 2,
                 (rect.top + rect.bottom) / 2,
                 std::max(2, px(window, 3)),
                 half == 0,
                 hot || pressed ? palette::FaceText : palette::EditText);
    }
}

// ---- edits and lists: their frame ------------------------------------------------------------

// The two-pixel client edge as a garnet line, brighter while the control has the focus, with
// black inside.
void paintEdge(HWND window, HDC dc, bool focused)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    // Moved to the origin, because a window DC's coordinates start at the window's top-left
    // corner.
    OffsetRect(&rect, -rect.left, -rect.top);
    frame(dc, rect, focused ? palette::FocusBorder : palette::EditBorder);
    InflateRect(&rect, -1, -1);
    frame(dc, rect, palette::Field);
}

void paintEditFrame(HWND window)
{
    // GetWindowDC covers the non-client area, where the edit's client edge lies.
    const HDC dc = GetWindowDC(window);
    if (!dc)
        return;
    paintEdge(window, dc, GetFocus() == window);
    ReleaseDC(window, dc);
}

// The drop-down list draws its own frame and arrow inside the client area: drawn over here.
void paintComboFrame(HWND window, const State& state)
{
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    // Nothing is drawn while the combo box is hidden or its layout cannot be read.
    if (!IsWindowVisible(window) || !GetComboBoxInfo(window, &info))
        return;
    const WindowDc windowDc(window);
    const HDC dc = windowDc.get();
    RECT client{};
    GetClientRect(window, &client);
    const bool focused = GetFocus() == window;
    frame(dc, client, focused ? palette::FocusBorder : palette::EditBorder);
    RECT inner = client;
    InflateRect(&inner, -1, -1);
    frame(dc, inner, palette::Field);

    RECT button = info.rcButton;
    // The button area is stretched to the inner frame so the system's arrow is fully covered.
    button.top = inner.top;
    button.bottom = inner.bottom;
    button.right = inner.right;
    // As in the Qt window: a bare arrow on the list's black, garnet while pressed.
    const bool pressed = (info.stateButton & STATE_SYSTEM_PRESSED) != 0;
    // The arrow is highlighted only while the pointer is over the button part, not anywhere on the
    // combo box.
    const bool hot = state.hot && pointerIn(window, button);
    fill(dc, button, pressed ? palette::ArrowPressed : palette::Field);
    triangle(dc,
             (button.left + button.right) / 2,
             (button.top + button.bottom) / 2,
             std::max(2, px(window, 3)),
             false,
             hot || pressed ? palette::FaceText : palette::ListText);
}

bool comboDrawsDirectly(UINT message)
{
    switch (message) {
        // WM_PAINT is listed so the frame is painted again after the combo box's own painting.
        case WM_PAINT:
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_KEYDOWN:
        case WM_ENABLE:
        case WM_CAPTURECHANGED:
        case CB_SETCURSEL:
        case CB_SHOWDROPDOWN:
        case WM_COMMAND: // the list closing
            return true;
        default:
            return false;
    }
}

// ---- a window's own horizontal scroll bar -----------------------------------------------------

struct ScrollGeometry
{
    RECT bar{};   // in window coordinates
    RECT thumb{}; // empty when everything is in view
    SCROLLINFO info{};
    // How far, in pixels, the thumb's left edge can move along the bar; 0 when there is no thumb.
    int travel = 0;
};

// The bar lies under the client area, inside the border; it has no arrow buttons, as in the
// Qt window: the thumb moves over the whole bar.
ScrollGeometry scrollGeometry(HWND window)
{
    ScrollGeometry g;
    RECT outer{};
    GetWindowRect(window, &outer);
    RECT client{};
    GetClientRect(window, &client);
    // The client rectangle is mapped into window coordinates, so its left offset gives the border
    // width. The bar runs from the client's bottom to the bottom border.
    MapWindowPoints(window, HWND_DESKTOP, reinterpret_cast<POINT*>(&client), 2);
    OffsetRect(&client, -outer.left, -outer.top);
    const int border = client.left;
    g.bar = { client.left, client.bottom, client.right, (outer.bottom - outer.top) - border };
    g.info.cbSize = sizeof g.info;
    g.info.fMask = SIF_ALL;
    GetScrollInfo(window, SB_HORZ, &g.info);
    // Example: a bar 300 pixels long, a page of 100 and a span of 400 give a thumb of 75 and a
    // travel of 225. At nPos 100 with nMin 0 the thumb starts 75 pixels in.
    const int span = g.info.nMax - g.info.nMin + 1;
    const int page = static_cast<int>(g.info.nPage);
    const int length = g.bar.right - g.bar.left;
    // When there is no page, the page covers everything, or the bar has no width, the thumb stays
    // empty and travel stays 0.
    if (page <= 0 || page >= span || length <= 0)
        return g;
    const int thumbLength = std::clamp(MulDiv(length, page, span), px(window, 24), length);
    g.travel = length - thumbLength;
    const int left =
        g.bar.left + MulDiv(g.travel, g.info.nPos - g.info.nMin, std::max(span - page, 1));
    g.thumb = { left, g.bar.top, left + thumbLength, g.bar.bottom };
    return g;
}

void paintScrollFrame(HWND window, const State& state)
{
    const HDC dc = GetWindowDC(window);
    if (!dc)
        return;
    RECT rect{};
    GetWindowRect(window, &rect);
    OffsetRect(&rect, -rect.left, -rect.top);
    frame(dc, rect, palette::PaneBorder);
    InflateRect(&rect, -1, -1);
    frame(dc, rect, palette::Field);
    const ScrollGeometry g = scrollGeometry(window);
    // When the bar is hidden, the client area reaches the bottom border, so the bar has no height
    // and only the border is drawn.
    if (g.bar.bottom > g.bar.top) {
        fill(dc, g.bar, palette::Trough);
        if (!IsRectEmpty(&g.thumb))
            fill(dc,
                 g.thumb,
                 state.dragging ? palette::FaceHover
                                : (state.hot ? palette::FaceHover : palette::FaceTop));
    }
    ReleaseDC(window, dc);
}

POINT toWindow(HWND window, POINT screen)
{
    RECT outer{};
    GetWindowRect(window, &outer);
    // Screen to window-relative coordinates, the same frame that ScrollGeometry uses.
    return { screen.x - outer.left, screen.y - outer.top };
}

LRESULT scrollMessage(HWND window,
                      State& state,
                      UINT message,
                      WPARAM wParam,
                      LPARAM lParam,
                      bool& handled)
{
    // Only the explicit returns below leave handled set to true; every break falls through to the
    // end, where the default procedure takes the message.
    handled = true;
    switch (message) {
        case WM_NCPAINT: {
            // The border and the rest of the frame first, then the bar over the system's.
            const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
            paintScrollFrame(window, state);
            return result;
        }
        case WM_NCLBUTTONDOWN:
        case WM_NCLBUTTONDBLCLK: {
            if (wParam != HTHSCROLL)
                break;
            const ScrollGeometry g = scrollGeometry(window);
            // Without a thumb, clicks on the bar are swallowed.
            if (IsRectEmpty(&g.thumb))
                return 0;
            const POINT point = toWindow(window, { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) });
            if (point.x < g.thumb.left) {
                SendMessageW(window, WM_HSCROLL, SB_PAGELEFT, 0);
            } else if (point.x >= g.thumb.right) {
                SendMessageW(window, WM_HSCROLL, SB_PAGERIGHT, 0);
            } else {
                state.dragging = true;
                state.dragOffset = point.x - g.thumb.left;
                // Capture sends the drag's mouse moves and the button release as client messages,
                // which the cases below handle.
                SetCapture(window);
                paintScrollFrame(window, state);
            }
            return 0;
        }
        case WM_MOUSEMOVE: {
            if (!state.dragging)
                break;
            POINT point{ GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
            // Under capture, the coordinates are client-relative, so they go through screen
            // coordinates to window ones.
            ClientToScreen(window, &point);
            point = toWindow(window, point);
            const ScrollGeometry g = scrollGeometry(window);
            // Here span is the number of scroll positions, the range minus the page. Example: a
            // travel of 225, a span of 300 and an offset of 75 give position 100.
            const int span = g.info.nMax - g.info.nMin + 1 - static_cast<int>(g.info.nPage);
            const int offset = std::clamp(static_cast<int>(point.x) - state.dragOffset -
                                              static_cast<int>(g.bar.left),
                                          0,
                                          g.travel);
            const int position = g.info.nMin + (g.travel > 0 ? MulDiv(offset, span, g.travel) : 0);
            // The window's own WM_HSCROLL handler does the scrolling. The position travels in the
            // high word.
            SendMessageW(window, WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, position), 0);
            return 0;
        }
        case WM_LBUTTONUP:
            if (!state.dragging)
                break;
            // The drag ends in WM_CAPTURECHANGED, which also arrives if capture is lost some other
            // way.
            ReleaseCapture();
            return 0;
        case WM_CAPTURECHANGED:
            if (!state.dragging)
                break;
            state.dragging = false;
            SendMessageW(window, WM_HSCROLL, SB_ENDSCROLL, 0);
            paintScrollFrame(window, state);
            return 0;
        case WM_NCMOUSEMOVE: {
            const ScrollGeometry g = scrollGeometry(window);
            const POINT point = toWindow(window, { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) });
            // TME_NONCLIENT asks for WM_NCMOUSELEAVE, which clears the highlight. The message
            // still goes on to the default handler.
            const bool hot = wParam == HTHSCROLL && PtInRect(&g.thumb, point);
            if (hot != state.hot) {
                state.hot = hot;
                TRACKMOUSEEVENT track{ sizeof track, TME_LEAVE | TME_NONCLIENT, window, 0 };
                TrackMouseEvent(&track);
                paintScrollFrame(window, state);
            }
            break;
        }
        case WM_NCMOUSELEAVE:
            state.hot = false;
            paintScrollFrame(window, state);
            break;
        default:
            break;
    }
    handled = false;
    return 0;
}

void repaintNow(HWND window, State& state)
{
    // Hidden buttons are skipped. Drawing goes straight to the window DC instead of waiting for
    // WM_PAINT.
    if (!IsWindowVisible(window))
        return;
    const WindowDc dc(window);
    paintButtonClass(window, state, dc.get());
}

void trackLeave(HWND window)
{
    // WM_MOUSELEAVE is sent once per request, so it is asked for again each time hot is set.
    TRACKMOUSEEVENT track{ sizeof track, TME_LEAVE, window, 0 };
    TrackMouseEvent(&track);
}

LRESULT CALLBACK
skinProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
{
    auto& state = *reinterpret_cast<State*>(data);
    // WM_NCDESTROY is the window's last message; the subclass is removed and the State freed
    // before the default runs, so nothing can use it afterwards.
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(window, &skinProc, SkinId);
        delete &state;
        return DefSubclassProc(window, message, wParam, lParam);
    }
    switch (state.part) {
        case Part::PushButton:
            switch (message) {
                // Skipping the erase avoids flicker, because the painters cover the whole client
                // area.
                case WM_ERASEBKGND:
                    return 1;
                case WM_PAINT: {
                    const PaintScope paint(window);
                    paintButtonClass(window, state, paint.get());
                    return 0;
                }
                case WM_PRINTCLIENT:
                    // For WM_PRINTCLIENT the DC comes from the caller in wParam.
                    paintButtonClass(window, state, reinterpret_cast<HDC>(wParam));
                    return 0;
                case WM_MOUSEMOVE:
                    // Only the first move starts leave tracking. The break lets WM_MOUSEMOVE reach
                    // buttonDrawsDirectly, which repaints.
                    if (!state.hot) {
                        state.hot = true;
                        trackLeave(window);
                    }
                    break;
                case WM_MOUSELEAVE:
                    state.hot = false;
                    repaintNow(window, state);
                    return 0;
                default:
                    break;
            }
            // Reached for every message the switch did not return for.
            if (buttonDrawsDirectly(message)) {
                const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
                repaintNow(window, state);
                return result;
            }
            break;
        case Part::Tabs:
        case Part::StatusBar:
        case Part::Arrows:
            switch (message) {
                case WM_ERASEBKGND:
                    return 1;
                case WM_PAINT:
                case WM_PRINTCLIENT: {
                    const auto paint = [&](HDC dc) {
                        if (state.part == Part::Tabs)
                            paintTabs(window, state, dc);
                        else if (state.part == Part::StatusBar)
                            paintStatusBar(window, dc);
                        else
                            paintArrows(window, state, dc);
                    };
                    if (message == WM_PRINTCLIENT) {
                        paint(reinterpret_cast<HDC>(wParam));
                    } else {
                        const PaintScope scope(window);
                        paint(scope.get());
                    }
                    return 0;
                }
                case WM_MOUSEMOVE: {
                    int item = -1;
                    const POINT point{ GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
                    if (state.part == Part::Tabs) {
                        TCHITTESTINFO hit{ point, 0 };
                        // TCM_HITTEST gives the tab's index, or -1 when no tab is under the
                        // pointer. The status bar keeps -1.
                        item = static_cast<int>(
                            SendMessageW(window, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
                    } else if (state.part == Part::Arrows) {
                        RECT client{};
                        GetClientRect(window, &client);
                        item = point.y < (client.top + client.bottom) / 2 ? 0 : 1;
                    }
                    if (!state.hot) {
                        state.hot = true;
                        trackLeave(window);
                    }
                    // Repaints only when the highlighted item changes, not on every move.
                    if (item != state.hotItem) {
                        state.hotItem = item;
                        InvalidateRect(window, nullptr, FALSE);
                    }
                    break;
                }
                case WM_MOUSELEAVE:
                    state.hot = false;
                    state.hotItem = -1;
                    InvalidateRect(window, nullptr, FALSE);
                    break;
                case WM_SETFOCUS:
                case WM_KILLFOCUS:
                case WM_LBUTTONUP:
                case WM_CAPTURECHANGED:
                case WM_UPDATEUISTATE:
                    // Focus marks and pressed arrows depend on these changes, so the control is
                    // redrawn.
                    InvalidateRect(window, nullptr, FALSE);
                    break;
                default:
                    break;
            }
            break;
        case Part::Edit:
            switch (message) {
                case WM_NCPAINT:
                    // The default is not called, so the system never draws its own edge.
                    paintEditFrame(window);
                    return 0;
                case WM_SETFOCUS:
                case WM_KILLFOCUS: {
                    const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
                    paintEditFrame(window);
                    return result;
                }
                default:
                    break;
            }
            break;
        case Part::ComboBox:
            if (message == WM_MOUSEMOVE && !state.hot) {
                state.hot = true;
                trackLeave(window);
            } else if (message == WM_MOUSELEAVE) {
                state.hot = false;
                paintComboFrame(window, state);
            }
            // Every mouse move repaints the frame, so the arrow's highlight follows the pointer.
            if (comboDrawsDirectly(message) || message == WM_MOUSEMOVE) {
                const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
                paintComboFrame(window, state);
                return result;
            }
            break;
        case Part::HorizontalScroll: {
            bool handled = false;
            const LRESULT result = scrollMessage(window, state, message, wParam, lParam, handled);
            if (handled)
                return result;
            break;
        }
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

} // namespace

void apply(HWND control, Part part)
{
    if (!control)
        return;
    // Owned by the subclass from here on. It is deleted at once if subclassing fails, and
    // otherwise on WM_NCDESTROY.
    auto* state = new State{ part };
    if (!SetWindowSubclass(control, &skinProc, SkinId, reinterpret_cast<DWORD_PTR>(state))) {
        delete state;
        return;
    }
    // SWP_FRAMECHANGED makes the system redo and repaint the non-client area, so the skinned frame
    // appears at once.
    if (part == Part::Edit || part == Part::HorizontalScroll)
        SetWindowPos(control,
                     nullptr,
                     0,
                     0,
                     0,
                     0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    InvalidateRect(control, nullptr, TRUE);
}

void drawListItem(const DRAWITEMSTRUCT& item)
{
    // The combo box's edit field is never drawn as selected, only items in the open list.
    const bool field = (item.itemState & ODS_COMBOBOXEDIT) != 0;
    const bool chosen = !field && (item.itemState & ODS_SELECTED) != 0;
    fill(item.hDC, item.rcItem, chosen ? palette::ListSelection : palette::Field);
    // An item id of -1, as when nothing is chosen, gets only the background.
    if (item.itemID == UINT(-1))
        return;
    const auto length = SendMessageW(item.hwndItem, CB_GETLBTEXTLEN, item.itemID, 0);
    // An error or empty text leaves only the background.
    if (length <= 0)
        return;
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(item.hwndItem, CB_GETLBTEXT, item.itemID, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, chosen ? palette::FaceText : palette::ListText);
    RECT rect = item.rcItem;
    // Cut rather than shortened with dots: the narrow screens list just holds its longest item.
    rect.left += px(item.hwndItem, 2);
    DrawTextW(item.hDC,
              text.c_str(),
              static_cast<int>(text.size()),
              &rect,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void applyToCaption(HWND window)
{
    // Looked up at run time: dwmapi.dll is not there on every system the program runs on.
    using SetAttribute = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
    // Loaded once per process and kept loaded. Each attribute is set separately, and the results
    // are not checked.
    static const HMODULE dwm = LoadLibraryW(L"dwmapi.dll");
    // The cast through a plain function pointer converts GetProcAddress's result to the real
    // signature.
    const auto set = dwm ? reinterpret_cast<SetAttribute>(reinterpret_cast<void (*)()>(
                               GetProcAddress(dwm, "DwmSetWindowAttribute")))
                         : nullptr;
    if (!set)
        return;
    constexpr DWORD UseDarkMode = 20;  // DWMWA_USE_IMMERSIVE_DARK_MODE
    constexpr DWORD CaptionColor = 35; // DWMWA_CAPTION_COLOR
    constexpr DWORD TextColor = 36;    // DWMWA_TEXT_COLOR
    const BOOL dark = TRUE;
    set(window, UseDarkMode, &dark, sizeof dark);
    const COLORREF caption = palette::Form;
    set(window, CaptionColor, &caption, sizeof caption);
    const COLORREF text = palette::FaceText;
    set(window, TextColor, &text, sizeof text);
}

HWND createTips(HWND owner)
{
    // A topmost popup owned by the given window. TTS_ALWAYSTIP shows tips even when the owner is
    // inactive.
    HWND tooltips = CreateWindowExW(WS_EX_TOPMOST,
                                    TOOLTIPS_CLASSW,
                                    nullptr,
                                    WS_POPUP | TTS_ALWAYSTIP,
                                    0,
                                    0,
                                    0,
                                    0,
                                    owner,
                                    nullptr,
                                    GetModuleHandleW(nullptr),
                                    nullptr);
    SendMessageW(tooltips, TTM_SETTIPBKCOLOR, palette::Form, 0);
    SendMessageW(tooltips, TTM_SETTIPTEXTCOLOR, palette::FaceText, 0);
    return tooltips;
}

void redrawScrollBar(HWND window)
{
    // A wParam of 1 asks for the whole frame. For a skinned scroll control, this passes through
    // scrollMessage and repaints the custom bar.
    SendMessageW(window, WM_NCPAINT, 1, 0);
}

} // namespace forms::win32::skin
