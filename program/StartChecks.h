#pragma once

#include "app/CommandLine.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <string>
#include <vector>

namespace program {

// --help, --version and a misuse are answered here, before anything opens a display or a
// file: the exit code when the start ends, nullopt when the program is to start.
std::optional<int> answerWithoutStarting(const app::CommandLine& commandLine);

// `dravin --search`: the pictures under the root the settings name whose text holds the words,
// printed without a display; the exit code.
int searchWithoutStarting(const app::CommandLine& commandLine, const std::string& defaultRoot);

// Held while the QApplication is made. Qt ends the program with a fatal message (and an
// abort) when it can reach no display; with this it ends instead with one line saying that
// Dravin needs a graphical session, and exit code 1. The messages Qt gives on the way are held
// back and passed on once a display was found.
class DisplayCheck
{
public:
    DisplayCheck();
    ~DisplayCheck();
    DisplayCheck(const DisplayCheck&) = delete;
    DisplayCheck& operator=(const DisplayCheck&) = delete;

    // The display was reached: the held messages go out and Qt's handling is back.
    void passed();

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text);

    struct Held
    {
        QtMsgType type;
        std::string category;
        QString text;
    };
    static inline std::vector<Held> s_held;
    static inline QtMessageHandler s_previous = nullptr;
    bool m_active = true;
};

// The line DisplayCheck prints, naming the displays the environment gave.
std::string noDisplayLine();

} // namespace program
