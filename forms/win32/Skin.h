#pragma once

#include "app/MainFormLayout.h"

#include <windows.h>

// The windows' dark garnet look, the same colours the Qt window's style sheet gives: the native
// controls are subclassed and drawn here, keeping their own behaviour (clicks, keys, check
// state, notifications) and only replacing how they look.
namespace forms::win32::skin {

constexpr COLORREF rgb(unsigned bgr)
{
    return static_cast<COLORREF>(bgr);
}

constexpr COLORREF FormColor = RGB(0x2a, 0x1c, 0x1f);
constexpr COLORREF PageColor = RGB(0x33, 0x23, 0x2a);
constexpr COLORREF PaneBorder = RGB(0x5a, 0x2a, 0x33);
constexpr COLORREF TabColor = RGB(0x3d, 0x26, 0x2d);
constexpr COLORREF TabHover = RGB(0x4d, 0x2b, 0x34);
constexpr COLORREF TabSelected = RGB(0x5e, 0x26, 0x33);
constexpr COLORREF TabSelectedText = RGB(0xe6, 0xd6, 0xd6);
constexpr COLORREF EditBorder = RGB(0x6b, 0x33, 0x40);
constexpr COLORREF FocusBorder = RGB(0xb0, 0x4a, 0x5c);
constexpr COLORREF FaceTop = RGB(0x6e, 0x2b, 0x38);
constexpr COLORREF FaceBottom = RGB(0x4a, 0x1c, 0x25);
constexpr COLORREF FaceBorder = RGB(0x8a, 0x3a, 0x48);
constexpr COLORREF FaceHover = RGB(0x84, 0x34, 0x45);
constexpr COLORREF FacePressed = RGB(0x3a, 0x14, 0x1c);
constexpr COLORREF FaceText = RGB(0xea, 0xda, 0xda);
constexpr COLORREF ArrowPressed = RGB(0x2a, 0x0f, 0x15);
constexpr COLORREF CheckMark = RGB(0xb0, 0x4a, 0x5c);
constexpr COLORREF CheckMarkLight = RGB(0xe0, 0x80, 0x8f);
constexpr COLORREF Trough = RGB(0x1f, 0x14, 0x17);
constexpr COLORREF ListSelection = RGB(0x7a, 0x2e, 0x3a);
constexpr COLORREF EditText = rgb(app::EditTextColor);
constexpr COLORREF ListText = rgb(app::ListTextColor);

enum class Part
{
    PushButton, // and the check boxes' and group box's BUTTON class: drawn by style
    Tabs,
    StatusBar,
    Arrows,
    Edit,
    ComboBox,
    HorizontalScroll, // a window's own horizontal scroll bar (WS_HSCROLL)
};

// Draws the control as the part from now on. A check box and a group box are BUTTON windows
// given as PushButton: their style says which they are. Their background and text colours
// come from the parent's WM_CTLCOLORBTN answer, as the system's own drawing would take them.
void apply(HWND control, Part part);

// Draws a row of an owner-drawn drop-down list, or its selection field: the list's text on
// black, the chosen row in garnet (the system's blue selection would stand out).
void drawListItem(const DRAWITEMSTRUCT& item);

// Asks the system for a caption in the window's colours: dark (Windows 10 2004 and later),
// garnet with the skin's text colour (Windows 11). Elsewhere the caption stays as it is.
void applyToCaption(HWND window);

// A tooltip control owned by `owner` (and destroyed with it), coloured like the windows.
HWND createTips(HWND owner);

// For a window skinned as HorizontalScroll: after SetScrollInfo (called with redraw FALSE, so
// the system does not draw its own bar), draws the bar anew.
void redrawScrollBar(HWND window);

} // namespace forms::win32::skin
