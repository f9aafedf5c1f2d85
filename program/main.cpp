// Dravin's entry point and only composition root: it builds the OS adapters, the main window
// with its logic, the hidden picture viewer and the notification-area icon, then runs the
// event loop. `dravin --toggle`, `dravin --capture` and `dravin --browse` (and a plain second
// start) hand their command to a program already running in the session and end; `--help` and
// `--version` answer without starting (app/CommandLine.h).
#include "StartChecks.h"
#include "TextIndexServices.h"
#include "app/CommandLine.h"
#include "app/FormCommands.h"
#include "forms/Resources.h"
#include "forms/TrayIcon.h"
#include "forms/ufrmBigImg.h"
#include "forms/ufrmMain.h"
#include "platform/ExitDeadline.h"
#include "platform/Paths.h"
#include "platform/PlatformFactory.h"
#include "platform/SystemClock.h"
#include "platform/qt/LocaleFormat.h"
#include "platform/qt/QtDesktopOpener.h"
#include "platform/qt/QtDispatcher.h"
#include "platform/qt/QtNativeWindow.h"
#include "platform/qt/QtSystemColors.h"
#include "platform/qt/QtTextPainter.h"
#include "platform/qt/QtTimer.h"
#include "platform/qt/SingleInstance.h"
#include "support/IniHelper.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace {

platform::SingleInstance::Command instanceCommand(app::CommandLine::Command command)
{
    using Command = platform::SingleInstance::Command;
    switch (command) {
        case app::CommandLine::Command::Toggle:
            return Command::Toggle;
        case app::CommandLine::Command::Capture:
            return Command::Capture;
        case app::CommandLine::Command::Browse:
            return Command::Browse;
        case app::CommandLine::Command::Raise:
            break;
    }
    return Command::Raise;
}

// The root used when the settings name none, with its trailing separator.
std::string picturesFolder()
{
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (pictures.isEmpty()) {
        pictures = QDir::homePath();
    }
    return QDir::cleanPath(pictures).toStdString() + "/";
}

} // namespace

int main(int argc, char* argv[])
{
    // --help, --version and a mistyped option end here, before a display or a file is touched.
    const app::CommandLine commandLine =
        app::parseCommandLine(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
    if (const std::optional<int> exitCode = program::answerWithoutStarting(commandLine)) {
        return *exitCode;
    }
    if (commandLine.action == app::CommandLine::Action::Search) {
        return program::searchWithoutStarting(commandLine, picturesFolder());
    }
    program::DisplayCheck displayCheck;
    QApplication application(argc, argv);
    displayCheck.passed();
    QApplication::setApplicationName(QStringLiteral("Dravin"));
    // Lets the desktop match the window and the tray icon to the installed menu entry.
    QGuiApplication::setDesktopFileName(QStringLiteral(DRAVIN_APP_ID));
    forms::initResources();
    // The viewer window must not keep the program alive once the main window is gone.
    QApplication::setQuitOnLastWindowClosed(true);

    // Before anything reads the settings or takes the hotkeys: a program already running
    // keeps them, and this start only passes its command on.
    using Command = platform::SingleInstance::Command;
    const Command command = instanceCommand(commandLine.command);
    platform::SingleInstance instance;
    switch (instance.start(command)) {
        case platform::SingleInstance::Outcome::Handed:
            return 0;
        case platform::SingleInstance::Outcome::NoAnswer:
            std::fputs("Dravin is already running but does not answer on the session bus.\n",
                       stderr);
            return 1;
        case platform::SingleInstance::Outcome::Refused:
            std::fprintf(stderr, "%s\n", instance.refusal().toUtf8().constData());
            return 1;
        case platform::SingleInstance::Outcome::Owner:
        case platform::SingleInstance::Outcome::NoBus:
            break;
    }

    // The services are made before the window; a dialog the desktop shows for them (the
    // portal's share dialog) goes above the window once there is one.
    QPointer<forms::TfrmMain> mainWindow;
    platform::PlatformServices os = platform::createPlatformServices([&mainWindow] {
        return mainWindow ? platform::nativeWindowOf(mainWindow->windowHandle())
                          : platform::NativeWindow{};
    });
    platform::QtDesktopOpener opener;
    platform::QtTextPainter painter;
    platform::SystemClock clock;
    platform::QtDispatcher dispatcher;
    support::IniHelper settings(
        platform::executablePath, platform::userConfigDir, platform::installedExecutable);
    platform::QtSystemColors systemColors;
    platform::QtTimer intervalTimer;
    platform::QtTimer timeTimer;
    platform::QtTimer clearMemoryTimer;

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
                                platform::localeFormatSettings(),
                                platform::executablePath(),
                                picturesFolder(),
                                '/' };
    services.textIndex = program::textIndexServices();

    forms::TfrmMain frmMain(std::move(services));
    mainWindow = &frmMain;
    forms::TfrmBigImg frmBigImg;
    frmMain.setBigImg(&frmBigImg);
    frmMain.show();
    // Made after the window and so gone before it: the icon drives the window's logic.
    forms::TrayIcon tray(frmMain.logic());
    // Quitting waits for the pictures still being written (the windows leave the screen
    // first): the icon goes at once, and the program soon after, even from a share that
    // stopped answering.
    frmMain.setClosing([&tray] {
        tray.icon().hide();
        platform::endProcessWithin(std::chrono::seconds(10));
    });

    app::MainLogic& logic = frmMain.logic();
    const auto carryOut = [&](Command received, const platform::SingleInstance::Reply& reply) {
        switch (received) {
            case Command::Raise:
                frmMain.showAndRaise();
                break;
            case Command::Toggle:
                app::forward(logic, &app::MainLogic::ToggleVisible);
                break;
            case Command::Capture:
                logic.run([&] {
                    logic.commandCapture([reply](const std::string& failure) {
                        reply(QString::fromStdString(failure));
                    });
                });
                break;
            case Command::Browse:
                app::forward(logic, &app::MainLogic::btnBrowseClick);
                break;
        }
    };
    instance.setHandler(carryOut);
    if (command == Command::Capture || command == Command::Browse) {
        // The start that was asked for a picture, or for browsing, does it once the window is
        // up.
        QTimer::singleShot(0, &frmMain, [&, command] { carryOut(command, [](const QString&) {}); });
    }
    return QApplication::exec();
}
