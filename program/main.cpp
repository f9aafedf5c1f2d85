// Dravin's entry point and only composition root: it builds the OS adapters, the main window
// with its logic, the hidden picture viewer and the notification-area icon, then runs the
// event loop.
#include "forms/Resources.h"
#include "forms/TrayIcon.h"
#include "forms/ufrmBigImg.h"
#include "forms/ufrmMain.h"
#include "platform/Paths.h"
#include "platform/PlatformFactory.h"
#include "platform/SystemClock.h"
#include "platform/qt/LocaleFormat.h"
#include "platform/qt/QtDesktopOpener.h"
#include "platform/qt/QtDispatcher.h"
#include "platform/qt/QtSystemColors.h"
#include "platform/qt/QtTextPainter.h"
#include "platform/qt/QtTimer.h"
#include "support/IniHelper.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dravin"));
    // Lets the desktop match the window and the tray icon to the installed menu entry.
    QGuiApplication::setDesktopFileName(QStringLiteral(DRAVIN_APP_ID));
    forms::initResources();
    // The viewer window must not keep the program alive once the main window is gone.
    QApplication::setQuitOnLastWindowClosed(true);

    platform::PlatformServices os = platform::createPlatformServices();
    platform::QtDesktopOpener opener;
    platform::QtTextPainter painter;
    platform::SystemClock clock;
    platform::QtDispatcher dispatcher;
    support::IniHelper settings(platform::executablePath, platform::userConfigDir);
    platform::QtSystemColors systemColors;
    platform::QtTimer intervalTimer;
    platform::QtTimer timeTimer;
    platform::QtTimer clearMemoryTimer;

    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (pictures.isEmpty()) {
        pictures = QDir::homePath();
    }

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
                                platform::localeFormatSettings(),
                                platform::executablePath(),
                                QDir::cleanPath(pictures).toStdString() + "/",
                                '/',
                                &dispatcher };

    forms::TfrmMain frmMain(std::move(services));
    forms::TfrmBigImg frmBigImg;
    frmMain.setBigImg(&frmBigImg);
    frmMain.show();
    // Made after the window and so gone before it: the icon drives the window's logic.
    forms::TrayIcon tray(frmMain.logic());
    return QApplication::exec();
}
