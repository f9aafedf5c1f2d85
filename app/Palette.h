#pragma once

#include "engine/TextValues.h"

// The garnet skin's colours, the one table both windows take them from: the Qt window's style
// sheet names them, the Win32 window draws its controls with them.
namespace app::palette {

// Stored as 0x00BBGGRR, the layout of the program's other colours and of a Windows COLORREF.
constexpr engine::Color rgb(unsigned red, unsigned green, unsigned blue)
{
    return (red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16);
}

// The window, its tooltips and message boxes; the tab pages and the frame around them.
inline constexpr engine::Color Form = rgb(0x2a, 0x1c, 0x1f);
inline constexpr engine::Color Page = rgb(0x33, 0x23, 0x2a);
inline constexpr engine::Color PaneBorder = rgb(0x5a, 0x2a, 0x33);

// The tabs.
inline constexpr engine::Color Tab = rgb(0x3d, 0x26, 0x2d);
inline constexpr engine::Color TabHover = rgb(0x4d, 0x2b, 0x34);
inline constexpr engine::Color TabSelected = rgb(0x5e, 0x26, 0x33);
inline constexpr engine::Color TabSelectedText = rgb(0xe6, 0xd6, 0xd6);

// Edits, lists and check boxes: grey text on black, a garnet edge, brighter with the focus.
inline constexpr engine::Color Field = rgb(0x00, 0x00, 0x00);
inline constexpr engine::Color EditText = rgb(0x99, 0x89, 0x89);
inline constexpr engine::Color ListText = rgb(0x87, 0x86, 0x86);
inline constexpr engine::Color EditBorder = rgb(0x6b, 0x33, 0x40);
inline constexpr engine::Color FocusBorder = rgb(0xb0, 0x4a, 0x5c);
inline constexpr engine::Color ListSelection = rgb(0x7a, 0x2e, 0x3a);
inline constexpr engine::Color CheckMark = rgb(0xb0, 0x4a, 0x5c);
inline constexpr engine::Color CheckMarkLight = rgb(0xe0, 0x80, 0x8f);

// Buttons: a gradient from FaceTop to FaceBottom; the up-down and list arrows.
inline constexpr engine::Color FaceTop = rgb(0x6e, 0x2b, 0x38);
inline constexpr engine::Color FaceBottom = rgb(0x4a, 0x1c, 0x25);
inline constexpr engine::Color FaceBorder = rgb(0x8a, 0x3a, 0x48);
inline constexpr engine::Color FaceHover = rgb(0x84, 0x34, 0x45);
inline constexpr engine::Color FacePressed = rgb(0x3a, 0x14, 0x1c);
inline constexpr engine::Color FaceText = rgb(0xea, 0xda, 0xda);
inline constexpr engine::Color ArrowPressed = rgb(0x2a, 0x0f, 0x15);

// The boxes around words a search found, on the browsed picture: bright against both light and
// dark screens.
inline constexpr engine::Color FoundOutline = rgb(0xff, 0xa0, 0x00);

// Scroll bars' troughs and the status bar.
inline constexpr engine::Color Trough = rgb(0x1f, 0x14, 0x17);

// The disc behind the start/stop picture while the pointer is over it. GDI draws it solid; the
// Qt window lays a faint translucent white over Form instead, which comes out a shade darker.
inline constexpr engine::Color ControlGlow = rgb(0x3e, 0x31, 0x34);

} // namespace app::palette
