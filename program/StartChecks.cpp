#include "StartChecks.h"

#include "app/FolderTools.h"
#include "app/SearchCommand.h"
#include "engine/TextValues.h"
#include "engine/Utf8Path.h"
#include "platform/Paths.h"
#include "platform/sqlite/SqliteTextIndex.h"
#include "support/IniHelper.h"

#include <filesystem>
#include <memory>
#include <system_error>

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
            return std::nullopt; // searchWithoutStarting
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

int searchWithoutStarting(const app::CommandLine& commandLine, const std::string& defaultRoot)
{
    support::IniHelper settings(
        platform::executablePath, platform::userConfigDir, platform::installedExecutable);
    std::string stored = engine::trim(settings.ReadIniString("Main", "RootSavePath", defaultRoot));
    if (stored.empty()) {
        stored = defaultRoot;
    }
    // A relative root lies beside the program, as the window takes it.
    std::filesystem::path root = engine::utf8Path(stored);
    if (root.is_relative()) {
        root = platform::executablePath().parent_path() / root;
    }
    root = app::withoutTrailingSeparators(root.lexically_normal());
    std::unique_ptr<platform::TextIndexStore> store;
    std::error_code ec;
    if (std::filesystem::exists(platform::SqliteTextIndex::fileFor(root, platform::userDataDir()),
                                ec)) {
        store = std::make_unique<platform::SqliteTextIndex>(root);
    }
    const app::SearchCommandResult result =
        app::runSearchCommand(store.get(), root, commandLine.words, commandLine.json);
    std::fputs(result.out.c_str(), stdout);
    std::fputs(result.err.c_str(), stderr);
    return result.exitCode;
}

} // namespace program
