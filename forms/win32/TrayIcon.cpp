/*
 * Puts the app's icon in the notification area and keeps its picture and tooltip in step with the
 * logic: a stopped icon, a running one, or the running one with a warning badge while the logic
 * reports low space. The constructor registers a hidden window, builds the popup menu from the
 * app's tray commands, loads the three icons, adds the icon and starts a one-second timer that
 * calls refresh, which sends the shell only what changed. The window's procedure passes the
 * shell's callback messages to handle: left clicks run ToggleVisible, a right click opens the
 * menu, and the TaskbarCreated broadcast adds the icon again unless remove has run. Clicks and
 * menu choices go through run, which forwards to the logic and refreshes at once rather than
 * waiting for the next tick.
 */
#include "TrayIcon.h"

#include "WindowOwner.h"

#include "app/MainFormLayout.h"
#include "app/MainLogic.h"
#include "engine/WarningBadge.h"
#include "platform/win/WideText.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <vector>

#include <shellapi.h>

namespace forms::win32 {

namespace {

constexpr const wchar_t* TrayClass = L"DravinTray";
constexpr UINT IconId = 1;
// The callback message the shell sends to the hidden window, with the mouse event in lParam.
constexpr UINT NotifyMessage = WM_APP + 1;
constexpr UINT_PTR PollTimer = 1;

// The sizes drawn (assets/tray); the taskbar's small-icon size depends on the display's scale.
constexpr std::array<int, 6> IconSizes{ 16, 20, 24, 32, 48, 64 };

// The state's picture at the taskbar's size: the smallest drawn one that is not smaller,
// scaled by the system when the size was not drawn.
HICON loadStateIcon(bool running)
{
    // If the system reports 28, the loop stops at 32 and the icon is still created at 28, scaled
    // down; anything above 64 keeps the 64 picture.
    const int wanted = GetSystemMetrics(SM_CXSMICON);
    int size = IconSizes.back();
    for (const int drawn : IconSizes) {
        if (drawn >= wanted) {
            size = drawn;
            break;
        }
    }
    const std::wstring name =
        (running ? L"TRAY_RUNNING_" : L"TRAY_STOPPED_") + std::to_wstring(size);
    const HMODULE module = GetModuleHandleW(nullptr);
    // Any failed step (no such resource, load or lock) returns nullptr instead of an icon.
    const HRSRC resource = FindResourceW(module, name.c_str(), MAKEINTRESOURCEW(10)); // RT_RCDATA
    const HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
    void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data)
        return nullptr;
    return CreateIconFromResourceEx(static_cast<PBYTE>(data),
                                    SizeofResource(module, resource),
                                    TRUE,
                                    0x00030000,
                                    wanted,
                                    wanted,
                                    LR_DEFAULTCOLOR);
}

// The running icon with the low-disk badge drawn into a copy of its pixels.
HICON warningIcon(HICON base)
{
    // GetIconInfo hands back bitmaps the caller owns; they are deleted at the end on every path
    // that got them.
    ICONINFO info{};
    if (!base || !GetIconInfo(base, &info))
        return nullptr;
    HICON icon = nullptr;
    BITMAP shape{};
    if (info.hbmColor && GetObjectW(info.hbmColor, sizeof shape, &shape) && shape.bmWidth > 0 &&
        shape.bmHeight > 0) {
        const int width = shape.bmWidth;
        const int height = shape.bmHeight;
        BITMAPINFO format{};
        format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        format.bmiHeader.biWidth = width;
        // A negative height asks for top-down rows, both when reading the pixels and for the DIB
        // section created from the same format.
        format.bmiHeader.biHeight = -height;
        format.bmiHeader.biPlanes = 1;
        format.bmiHeader.biBitCount = 32;
        format.bmiHeader.biCompression = BI_RGB;
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) *
                                          static_cast<std::size_t>(height));
        HDC screen = GetDC(nullptr);
        void* bits = nullptr;
        HBITMAP color = nullptr;
        // The badge is drawn only when every row was read; otherwise icon stays nullptr and
        // stateIcon keeps showing the plain running icon.
        if (GetDIBits(screen,
                      info.hbmColor,
                      0,
                      static_cast<UINT>(height),
                      pixels.data(),
                      &format,
                      DIB_RGB_COLORS) == height) {
            engine::drawWarningBadge(pixels.data(), width, height);
            color = CreateDIBSection(screen, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
        }
        if (color && bits) {
            std::memcpy(bits, pixels.data(), pixels.size() * sizeof(std::uint32_t));
            // The badge is opaque where the icon was clear: the mask lets the colours decide.
            HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);
            HDC maskDc = CreateCompatibleDC(screen);
            HGDIOBJ old = SelectObject(maskDc, mask);
            PatBlt(maskDc, 0, 0, width, height, BLACKNESS);
            SelectObject(maskDc, old);
            DeleteDC(maskDc);
            // CreateIconIndirect makes its own copies of the bitmaps, so mask and color are
            // deleted right after.
            ICONINFO badged{ TRUE, 0, 0, mask, color };
            icon = CreateIconIndirect(&badged);
            DeleteObject(mask);
        }
        if (color)
            DeleteObject(color);
        ReleaseDC(nullptr, screen);
    }
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    if (info.hbmMask)
        DeleteObject(info.hbmMask);
    return icon;
}

std::wstring toolTip(const app::MainLogic& logic)
{
    // The low-space text goes into the tooltip only while running; a stopped schedule passes an
    // empty string.
    const bool running = logic.schedule().running();
    return platform::toWide(app::trayToolTip(
        running, logic.countdownText(), running ? logic.lowSpaceWarning() : std::string()));
}

// Window and id together name the icon in every Shell_NotifyIconW call, so add, refresh and remove
// must build them the same way.
NOTIFYICONDATAW iconData(HWND window)
{
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uID = IconId;
    return data;
}

} // namespace

TrayIcon::TrayIcon(app::MainLogic& logic)
    : m_logic(logic)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    // Without CS_DBLCLKS the shell reports a double click as two single ones.
    windowClass.style = CS_DBLCLKS;
    // Passing `this` as the creation parameter lets windowProc find the object through
    // windowOwner.
    windowClass.lpfnWndProc = &TrayIcon::windowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = TrayClass;
    RegisterClassExW(&windowClass);
    // A hidden top-level window rather than a message-only one: the menu needs a window that can
    // take the foreground, or it stays open when the user clicks elsewhere.
    m_window = CreateWindowExW(WS_EX_TOOLWINDOW,
                               TrayClass,
                               L"Dravin",
                               WS_POPUP,
                               0,
                               0,
                               0,
                               0,
                               nullptr,
                               nullptr,
                               GetModuleHandleW(nullptr),
                               this);

    m_menu = CreatePopupMenu();
    // Command ids are the index plus one, so 0 stays free for TrackPopupMenu's answer when nothing
    // was chosen; showMenu subtracts the one again.
    for (std::size_t i = 0; i < app::trayCommands().size(); ++i) {
        if (app::trayCommands()[i].separatorBefore)
            AppendMenuW(m_menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(
            m_menu, MF_STRING, i + 1, platform::toWide(app::trayCommands()[i].text).c_str());
    }
    m_running = loadStateIcon(true);
    m_stopped = loadStateIcon(false);
    // Built from the running icon; when any step fails it is nullptr and stateIcon falls back to
    // m_running.
    m_warning = warningIcon(m_running);
    // Zero if registration failed; handle checks for that before comparing.
    m_taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");

    add();
    // The timer keeps the countdown in the tooltip current and catches state changes made outside
    // run.
    SetTimer(m_window, PollTimer, 1000, nullptr);
}

TrayIcon::~TrayIcon()
{
    remove();
    if (m_window) {
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);
    }
    if (m_menu)
        DestroyMenu(m_menu);
    if (m_running)
        DestroyIcon(m_running);
    if (m_stopped)
        DestroyIcon(m_stopped);
    if (m_warning)
        DestroyIcon(m_warning);
}

HICON TrayIcon::stateIcon() const
{
    if (!m_logic.schedule().running())
        return m_stopped;
    // Stopped always wins; while running, the badge shows only if the warning text is non-empty
    // and the badged icon exists.
    return m_logic.lowSpaceWarning().empty() || !m_warning ? m_running : m_warning;
}

void TrayIcon::add()
{
    // Remembering what was sent lets refresh skip calls to the shell when nothing changed.
    m_shownTip = toolTip(m_logic);
    m_shownIcon = stateIcon();
    NOTIFYICONDATAW data = iconData(m_window);
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = NotifyMessage;
    data.hIcon = m_shownIcon;
    // The copy is cut to the tooltip buffer's size, terminator included, so a long tip is
    // truncated rather than overflowing.
    lstrcpynW(data.szTip, m_shownTip.c_str(), static_cast<int>(std::size(data.szTip)));
    // If the shell is not ready, m_added stays false and refresh does nothing until a
    // TaskbarCreated message adds the icon.
    m_added = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
}

void TrayIcon::remove()
{
    // Set before the window check, so a later TaskbarCreated never adds the icon back once removal
    // was asked for.
    m_removed = true;
    if (!m_window)
        return;
    KillTimer(m_window, PollTimer);
    if (m_added) {
        NOTIFYICONDATAW data = iconData(m_window);
        Shell_NotifyIconW(NIM_DELETE, &data);
        m_added = false;
    }
}

void TrayIcon::refresh()
{
    if (!m_added)
        return;
    const HICON icon = stateIcon();
    const std::wstring tip = toolTip(m_logic);
    // stateIcon returns one of three stored handles, so comparing handles is enough to tell
    // whether the picture changed.
    if (m_shownIcon == icon && tip == m_shownTip)
        return;
    NOTIFYICONDATAW data = iconData(m_window);
    // The tip is always sent; the icon only when it differs.
    data.uFlags = NIF_TIP;
    if (m_shownIcon != icon) {
        data.uFlags |= NIF_ICON;
        data.hIcon = icon;
    }
    lstrcpynW(data.szTip, tip.c_str(), static_cast<int>(std::size(data.szTip)));
    Shell_NotifyIconW(NIM_MODIFY, &data);
    m_shownIcon = icon;
    m_shownTip = tip;
}

LRESULT CALLBACK TrayIcon::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = windowOwner<TrayIcon>(window, message, lParam);
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    return self->handle(window, message, wParam, lParam);
}

LRESULT TrayIcon::handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == NotifyMessage) {
        switch (static_cast<UINT>(lParam)) {
            case WM_LBUTTONUP:
                if (m_ignoreNextUp)
                    m_ignoreNextUp = false;
                else
                    run(&app::MainLogic::ToggleVisible);
                break;
            // A double click arrives as up, double-click, up: the first up toggles, this flag
            // swallows the second up, so a double click toggles once instead of twice.
            case WM_LBUTTONDBLCLK:
                m_ignoreNextUp = true;
                break;
            case WM_RBUTTONUP:
                showMenu();
                break;
            default:
                break;
        }
        return 0;
    }
    if (message == WM_TIMER && wParam == PollTimer) {
        refresh();
        return 0;
    }
    // Without the non-zero check a failed registration would match message 0, which is WM_NULL,
    // the message showMenu posts, and would add the icon again.
    if (message == m_taskbarCreated && m_taskbarCreated != 0) {
        // The taskbar started, or started again after a crash: it knows no icon yet.
        if (!m_removed)
            add();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void TrayIcon::showMenu()
{
    POINT at{};
    GetCursorPos(&at);
    // Without the foreground the menu would not close when the user clicks elsewhere; the
    // posted message lets the next click reach its target (KB135788).
    SetForegroundWindow(m_window);
    // TPM_RETURNCMD returns the chosen id, or 0 when the menu was dismissed, instead of posting
    // WM_COMMAND.
    const int chosen = static_cast<int>(
        TrackPopupMenu(m_menu,
                       TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON | TPM_BOTTOMALIGN,
                       at.x,
                       at.y,
                       0,
                       m_window,
                       nullptr));
    PostMessageW(m_window, WM_NULL, 0, 0);
    // For example, a chosen id of 3 runs the handler of trayCommands()[2]; 0 and ids out of range
    // run nothing.
    if (chosen >= 1 && static_cast<std::size_t>(chosen) <= app::trayCommands().size())
        run(app::trayHandler(app::trayCommands()[static_cast<std::size_t>(chosen - 1)]));
}

void TrayIcon::run(app::LogicHandler handler)
{
    app::forward(m_logic, handler);
    refresh();
}

} // namespace forms::win32
