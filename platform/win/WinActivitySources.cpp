#include "WinActivitySources.h"

#include "WideText.h"

#include <dwmapi.h>
#include <wtsapi32.h>

#include <memory>
#include <string>

namespace platform {

namespace {

constexpr wchar_t lockWindowClass[] = L"DravinSessionLock";

struct HandleCloser
{
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};

std::string windowTitle(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    if (length <= 0) {
        return {};
    }
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return toUtf8(text);
}

std::string imageName(HWND window)
{
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    // Limited information is all an elevated program's process grants us.
    std::unique_ptr<void, HandleCloser> process(
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process) {
        return {};
    }
    std::wstring path(MAX_PATH, L'\0');
    DWORD size = static_cast<DWORD>(path.size());
    while (!QueryFullProcessImageNameW(process.get(), 0, path.data(), &size)) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || path.size() >= 32768) {
            return {};
        }
        path.resize(path.size() * 2);
        size = static_cast<DWORD>(path.size());
    }
    path.resize(size);
    const std::size_t slash = path.find_last_of(L"\\/");
    return toUtf8(slash == std::wstring::npos ? path : path.substr(slash + 1));
}

std::optional<ScreenRect> windowFrame(HWND window)
{
    // GetWindowRect counts the invisible resize borders of Windows 10 and later; the
    // extended frame bounds are what is drawn.
    RECT rect{};
    if (FAILED(DwmGetWindowAttribute(window, DWMWA_EXTENDED_FRAME_BOUNDS, &rect, sizeof rect)) &&
        !GetWindowRect(window, &rect)) {
        return std::nullopt;
    }
    return ScreenRect{ rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top };
}

// Whether the session is locked now, for the start: the notifications only tell changes. While
// it is locked, the desktop taking input is Winlogon's, which a user's program cannot open.
bool lockedNow()
{
    const HDESK desktop = OpenInputDesktop(0, FALSE, DESKTOP_READOBJECTS);
    if (desktop == nullptr) {
        return true;
    }
    wchar_t name[64] = {};
    const bool named =
        GetUserObjectInformationW(desktop, UOI_NAME, name, sizeof name, nullptr) != FALSE;
    CloseDesktop(desktop);
    return named && _wcsicmp(name, L"Winlogon") == 0;
}

} // namespace

bool WinIdleSource::idle()
{
    if (m_threshold.count() <= 0) {
        return false;
    }
    LASTINPUTINFO info{};
    info.cbSize = sizeof info;
    if (!GetLastInputInfo(&info)) {
        return false;
    }
    // Both are 32-bit tick counts: the unsigned difference survives their wrap after 49 days.
    const DWORD since = GetTickCount() - info.dwTime;
    return std::chrono::milliseconds(since) >= m_threshold;
}

WinLockSource::WinLockSource()
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass{};
    if (!GetClassInfoW(instance, lockWindowClass, &windowClass)) {
        windowClass.lpfnWndProc = windowProc;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = lockWindowClass;
        RegisterClassW(&windowClass);
    }
    m_window = CreateWindowExW(
        0, lockWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    if (m_window == nullptr) {
        return;
    }
    SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_registered = WTSRegisterSessionNotification(m_window, NOTIFY_FOR_THIS_SESSION) != FALSE;
    m_locked = m_registered && lockedNow();
}

WinLockSource::~WinLockSource()
{
    if (m_window == nullptr) {
        return;
    }
    if (m_registered) {
        WTSUnRegisterSessionNotification(m_window);
    }
    DestroyWindow(m_window);
}

LRESULT CALLBACK WinLockSource::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_WTSSESSION_CHANGE) {
        auto* self = reinterpret_cast<WinLockSource*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self != nullptr && wParam == WTS_SESSION_LOCK) {
            self->m_locked = true;
        } else if (self != nullptr && wParam == WTS_SESSION_UNLOCK) {
            self->m_locked = false;
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

std::optional<ForegroundWindow> WinForegroundSource::foreground()
{
    const HWND window = GetForegroundWindow();
    if (window == nullptr) {
        return std::nullopt;
    }
    ForegroundWindow result;
    result.title = windowTitle(window);
    result.program = imageName(window);
    result.frame = windowFrame(window);
    return result;
}

} // namespace platform
