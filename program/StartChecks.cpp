#include "StartChecks.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace program {

std::string noDisplayLine()
{
    std::string given;
    for (const char* name : { "WAYLAND_DISPLAY", "DISPLAY" }) {
        if (const char* value = std::getenv(name); value && value[0] != '\0')
            given += std::string(given.empty() ? "" : ", ") + name + "=" + value;
    }
    if (given.empty())
        return "dravin: no graphical session: Dravin needs an X11 or Wayland display, and "
               "neither DISPLAY nor WAYLAND_DISPLAY is set\n";
    return "dravin: cannot open the display (" + given +
           "): Dravin needs a graphical session (X11 or Wayland)\n";
}

std::optional<int> answerWithoutStarting(const app::CommandLine& commandLine)
{
    using Action = app::CommandLine::Action;
    switch (commandLine.action) {
        case Action::Start:
            return std::nullopt;
        case Action::Help:
            std::fputs(app::usageText().c_str(), stdout);
            return 0;
        case Action::Version:
            std::fputs("Dravin " DRAVIN_VERSION "\n", stdout);
            return 0;
        case Action::Misuse:
            std::fprintf(stderr, "dravin: %s\n", commandLine.problem.c_str());
            std::fputs(app::usageText().c_str(), stderr);
            return 2;
        case Action::Search:
            std::fputs("dravin: this build keeps no text index to search\n", stderr);
            return 2;
    }
    return 2;
}

DisplayCheck::DisplayCheck()
{
    s_held.clear();
    s_previous = qInstallMessageHandler(&DisplayCheck::handle);
}

DisplayCheck::~DisplayCheck()
{
    passed();
}

void DisplayCheck::passed()
{
    if (!m_active)
        return;
    m_active = false;
    qInstallMessageHandler(s_previous);
    for (const Held& held : s_held) {
        const QMessageLogContext context(nullptr, 0, nullptr, held.category.c_str());
        s_previous(held.type, context, held.text);
    }
    s_held.clear();
}

void DisplayCheck::handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        // Qt found no display it could use; what it said on the way would only repeat that.
        std::fputs(noDisplayLine().c_str(), stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    s_held.push_back({ type, context.category ? context.category : "", text });
}

} // namespace program
