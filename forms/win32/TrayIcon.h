#pragma once

#include "app/FormCommands.h"

#include <optional>
#include <string>

#include <windows.h>

namespace forms::win32 {

// The program's icon in the taskbar's notification area, as the Qt edition has it: the picture
// tells whether the schedule runs (with an amber badge while the disk is too full to capture),
// the tip shows the countdown, a click shows or hides the
// window as Ctrl+F3 does, and the right button's menu runs the same handlers of the window logic
// as the matching buttons. Without a taskbar nothing shows; the icon is added once one starts.
class TrayIcon final
{
public:
    explicit TrayIcon(app::MainLogic& logic);
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // The hidden window the shell reports clicks to.
    HWND handle() const { return m_window; }
    // Brings picture and tip up to date with the schedule. Runs every second and after each
    // command, so a change made with a button or hotkey shows within a second.
    void refresh();
    // Takes the icon off the taskbar for good (the program is quitting).
    void remove();

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void add();
    void showMenu();
    void run(app::LogicHandler handler);
    // The picture for the schedule's state and the disk's.
    HICON stateIcon() const;

    app::MainLogic& m_logic;
    HWND m_window = nullptr;
    HMENU m_menu = nullptr;
    HICON m_running = nullptr;
    HICON m_stopped = nullptr;
    // The running icon with the low-disk badge.
    HICON m_warning = nullptr;
    UINT m_taskbarCreated = 0;
    bool m_added = false;
    bool m_removed = false;
    // The shell follows a double click with a second button-up: that one shows or hides nothing.
    bool m_ignoreNextUp = false;
    HICON m_shownIcon = nullptr;
    std::wstring m_shownTip;
};

} // namespace forms::win32
