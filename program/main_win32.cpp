// Dravin's entry point on Windows and its composition root there: it builds the OS adapters,
// the native main window with its logic, the hidden picture viewer and the notification-area
// icon, then runs the message loop.
#include "TextIndexServices.h"
#include "forms/win32/TrayIcon.h"
#include "forms/win32/ufrmBigImg.h"
#include "forms/win32/ufrmMain.h"
#include "platform/ExitDeadline.h"
#include "platform/Paths.h"
#include "platform/PlatformFactory.h"
#include "platform/SystemClock.h"
#include "platform/win/GdiTextPainter.h"
#include "platform/win/ShellDesktopOpener.h"
#include "platform/win/WinDispatcher.h"
#include "platform/win/WinLocaleFormat.h"
#include "platform/win/WinPaths.h"
#include "platform/win/WinSystemColors.h"
#include "platform/win/WinTimer.h"
#include "support/IniHelper.h"

#include <chrono>

#include <windows.h>
// after windows.h, which they need
#include <commctrl.h>
#include <objbase.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    // The folder browser's new style needs COM in a single-threaded apartment.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    INITCOMMONCONTROLSEX controls{ sizeof(INITCOMMONCONTROLSEX),
                                   ICC_TAB_CLASSES | ICC_UPDOWN_CLASS | ICC_BAR_CLASSES |
                                       ICC_STANDARD_CLASSES };
    InitCommonControlsEx(&controls);

    platform::PlatformServices os = platform::createPlatformServices();
    platform::ShellDesktopOpener opener;
    platform::GdiTextPainter painter;
    platform::SystemClock clock;
    platform::WinDispatcher dispatcher;
    support::IniHelper settings(
        platform::executablePath, platform::userConfigDir, platform::installedExecutable);
    platform::WinSystemColors systemColors;
    platform::WinTimer intervalTimer;
    platform::WinTimer timeTimer;
    platform::WinTimer clearMemoryTimer;

    const engine::FormatSettings format = platform::localeFormatSettings();

    app::MainServices services{ *os.grabber,
                                *os.cursor,
                                *os.hotkeys,
                                *os.autostart,
                                *os.trimmer,
                                opener,
                                painter,
                                clock,
                                intervalTimer,
                                timeTimer,
                                clearMemoryTimer,
                                settings,
                                systemColors,
                                dispatcher,
                                *os.idle,
                                *os.lock,
                                *os.foreground,
                                format,
                                platform::executablePath(),
                                platform::defaultPictureRoot(),
                                '\\' };
    services.textIndex = program::textIndexServices();

    int exitCode = 0;
    {
        forms::win32::TfrmMain frmMain(std::move(services));
        forms::win32::TfrmBigImg frmBigImg;
        frmMain.setBigImg(&frmBigImg);
        frmMain.show();
        // Made after the window and so gone before it.
        forms::win32::TrayIcon tray(frmMain.logic());
        // Quitting waits for the pictures still being written (the windows leave the screen
        // first): the icon goes at once, and the program soon after, even from a share that
        // stopped answering.
        frmMain.setClosing([&tray] {
            tray.remove();
            platform::endProcessWithin(std::chrono::seconds(10));
        });

        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            if (frmMain.handle() && IsDialogMessageW(frmMain.handle(), &message))
                continue;
            // Tab moves through the browsing window's controls as through the main window's.
            if (HWND browse = frmMain.browseHandle(); browse && IsDialogMessageW(browse, &message))
                continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        exitCode = static_cast<int>(message.wParam);
    }
    CoUninitialize();
    return exitCode;
}
