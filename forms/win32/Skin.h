#pragma once

#include <windows.h>

// The windows' dark garnet look, in the colours of app/Palette.h that the Qt window's style sheet
// uses too: the native controls are subclassed and drawn here, keeping their own behaviour
// (clicks, keys, check state, notifications) and only replacing how they look.
namespace forms::win32::skin {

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
