/*
 * Reaches user32's newer DPI functions by name, each looked up once into a function-local static;
 * when one is missing, callers change nothing or fall back to the system-wide DPI.
 */
#include "DpiAwareness.h"

namespace platform {

namespace {

// Looked up at run time: the program also runs on systems older than these functions.
template<typename Function>
Function userFunction(const char* name)
{
    // GetModuleHandleW only finds a library already loaded; without it every lookup yields null.
    static const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 ? reinterpret_cast<Function>(
                        reinterpret_cast<void (*)()>(GetProcAddress(user32, name)))
                  : nullptr;
}

using SetThreadContext = DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT);
using DpiForWindow = UINT(WINAPI*)(HWND);

} // namespace

PhysicalPixelsScope::PhysicalPixelsScope()
{
    static const auto setContext = userFunction<SetThreadContext>("SetThreadDpiAwarenessContext");
    if (!setContext)
        return;
    m_previous = setContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    // The call returns the previous context, or null when it rejects the one given; if both
    // attempts fail, m_previous stays null and the destructor restores nothing.
    if (!m_previous) // before Windows 10 1703
        m_previous = setContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
}

PhysicalPixelsScope::~PhysicalPixelsScope()
{
    static const auto setContext = userFunction<SetThreadContext>("SetThreadDpiAwarenessContext");
    if (setContext && m_previous)
        setContext(m_previous);
}

int windowDpi(HWND window)
{
    static const auto forWindow = userFunction<DpiForWindow>("GetDpiForWindow");
    if (forWindow && window) {
        if (const UINT dpi = forWindow(window); dpi > 0)
            return static_cast<int>(dpi);
    }
    HDC screen = GetDC(nullptr);
    // Without a per-window answer, the screen DC's horizontal DPI is used, and 96 when even that
    // is unavailable.
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

void takeSuggestedRect(HWND window, LPARAM suggestion)
{
    const RECT& suggested = *reinterpret_cast<const RECT*>(suggestion);
    SetWindowPos(window,
                 nullptr,
                 suggested.left,
                 suggested.top,
                 suggested.right - suggested.left,
                 suggested.bottom - suggested.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace platform
