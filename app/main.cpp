// Dravin's entry point and only composition root: it builds the OS adapters, the main window
// with its logic and the hidden picture viewer, then runs the event loop.
#include "forms/LocaleFormat.h"
#include "forms/QtDesktopOpener.h"
#include "forms/QtTextPainter.h"
#include "forms/QtTimer.h"
#include "forms/Resources.h"
#include "forms/ufrmBigImg.h"
#include "forms/ufrmMain.h"
#include "platform/PlatformFactory.h"
#include "platform/SystemClock.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dravin"));
    forms::initResources();
    // The viewer window must not keep the program alive once the main window is gone.
    QApplication::setQuitOnLastWindowClosed(true);

    platform::PlatformServices os = platform::createPlatformServices();
    forms::QtDesktopOpener opener;
    forms::QtTextPainter painter;
    platform::SystemClock clock;
    forms::QtTimer intervalTimer;
    forms::QtTimer timeTimer;
    forms::QtTimer clearMemoryTimer;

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
                                forms::localeFormatSettings(),
                                platform::executablePath(),
                                QDir::cleanPath(pictures).toStdString() + "/",
                                '/' };

    forms::TfrmMain frmMain(std::move(services));
    forms::TfrmBigImg frmBigImg;
    frmMain.setBigImg(&frmBigImg);
    frmMain.show();
    return QApplication::exec();
}
