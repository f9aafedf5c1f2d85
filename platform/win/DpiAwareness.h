#pragma once

#include <windows.h>

namespace platform {

// Makes the calling thread per-monitor DPI aware for the length of a scope, where the system
// can (Windows 10 1607 and later), so screen sizes and the desktop's pixels are the physical
// ones even in a process that declares no awareness; elsewhere it changes nothing.
class PhysicalPixelsScope
{
public:
    PhysicalPixelsScope();
    ~PhysicalPixelsScope();
    PhysicalPixelsScope(const PhysicalPixelsScope&) = delete;
    PhysicalPixelsScope& operator=(const PhysicalPixelsScope&) = delete;

private:
    DPI_AWARENESS_CONTEXT m_previous = nullptr;
};

// The DPI a window is shown at: its monitor's where the system tells it, else the system's.
int windowDpi(HWND window);

// Moves and sizes a window to the rectangle WM_DPICHANGED suggests (its lParam), so that it
// keeps its place and its size in the new scale.
void takeSuggestedRect(HWND window, LPARAM suggestion);

} // namespace platform
