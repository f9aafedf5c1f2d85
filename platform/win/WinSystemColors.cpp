#include "WinSystemColors.h"

#include <windows.h>

namespace platform {

engine::Color WinSystemColors::color(int index)
{
    // 25 lies between COLOR_INFOBK and COLOR_HOTLIGHT but names no display element.
    const bool known = index >= COLOR_SCROLLBAR && index <= COLOR_MENUBAR && index != 25;
    return static_cast<engine::Color>(GetSysColor(known ? index : COLOR_WINDOWTEXT)) & 0x00FFFFFF;
}

} // namespace platform
