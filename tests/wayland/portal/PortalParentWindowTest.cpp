// The window identifier the portal's dialogs are put above: the share dialog's (ScreenCast
// Start) and a shortcut binding's (GlobalShortcuts BindShortcuts), against the tests' own
// portal (FakePortal.h).
#include "FakePortal.h"
#include "platform/wayland/PortalGlobalHotkeys.h"
#include "platform/wayland/PortalScreenCast.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace portaltest;
using Result = platform::GlobalHotkeys::Result;
using Parents = std::vector<std::pair<QString, QString>>;

class PortalParentWindowTest : public PortalBusTest
{
protected:
    void TearDown() override
    {
        cast.reset();
        hotkeys.reset();
        PortalBusTest::TearDown();
    }

    // A screen cast whose share dialog would go above what `parent` names, until the portal
    // answered its Start.
    void startCast(platform::PortalParentSource parent)
    {
        platform::PortalOptions options;
        options.tokenFile = (folder() + QStringLiteral("/grant")).toStdString();
        options.parent = std::move(parent);
        cast = std::make_unique<platform::PortalScreenCast>(std::move(options), windowBus());
        cast->start();
    }
    void castDone()
    {
        runUntil([&] { return cast->state() == platform::PortalScreenCast::State::Failed; });
        ASSERT_EQ(cast->state(), platform::PortalScreenCast::State::Failed);
    }

    // Binds Ctrl+F4 through the portal, naming the window with `parent`.
    void bindKey(platform::PortalParentSource parent)
    {
        hotkeys = std::make_unique<platform::PortalGlobalHotkeys>(windowBus(), std::move(parent));
        const int id = hotkeys->addAtom({ "HotKeyCapture", "capture-screen", "截取当前屏幕" });
        hotkeys->registerHotkey(id, 4, [this](Result result) { bound = result; });
    }
    void bindDone()
    {
        runUntil([&] { return bound.has_value(); });
        ASSERT_EQ(bound, Result::Registered);
    }

    std::unique_ptr<platform::PortalScreenCast> cast;
    std::unique_ptr<platform::PortalGlobalHotkeys> hotkeys;
    std::optional<Result> bound;
};

// Each request that may show a dialog carries what the program's source says at the time it
// is sent — the services are made before the window is — and "" when there is nothing to say.
TEST_F(PortalParentWindowTest, StartAndBindShortcutsCarryTheWindowNamedWhenSent)
{
    struct Case
    {
        const char* what;
        bool source;            // a source is given at all
        std::string atCreation; // what it says when the service is made
        std::string atRequest;  // and once the request is sent
    };
    const Case cases[] = {
        { "no source", false, "", "" },
        { "an X window", true, "x11:1c00007", "x11:1c00007" },
        { "a Wayland export", true, "wayland:Hx2Tq9", "wayland:Hx2Tq9" },
        { "no window on screen", true, "", "" },
        { "the window shown after the services were made", true, "", "x11:3a0000c" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string says = c.atCreation;
        const platform::PortalParentSource source =
            c.source ? platform::PortalParentSource([&says] {
                return platform::PortalParent{ says, nullptr };
            })
                     : platform::PortalParentSource();
        const std::size_t before = portal->seen().parents.size();

        startCast(source);
        bindKey(source);
        says = c.atRequest;
        castDone();
        bindDone();

        // A shortcut new to the desktop is bound twice, the second time to read back what it
        // really bound: each carries the same.
        const Parents seen = portal->seen().parents;
        const std::set<std::pair<QString, QString>> asked(
            seen.begin() + static_cast<std::ptrdiff_t>(before), seen.end());
        const QString id = QString::fromStdString(c.atRequest);
        EXPECT_EQ(
            asked,
            (std::set<std::pair<QString, QString>>{ { "BindShortcuts", id }, { "Start", id } }));
        cast.reset();
        hotkeys.reset();
        bound.reset();
    }
}

// What keeps a Wayland identifier valid lives until the portal has answered the request that
// carries it (the dialog may be up all that time), and not longer.
TEST_F(PortalParentWindowTest, TheExportIsHeldUntilThePortalAnswered)
{
    std::weak_ptr<void> held;
    const platform::PortalParentSource source = [&held] {
        auto keep = std::make_shared<int>(0);
        held = keep;
        return platform::PortalParent{ "wayland:held", keep };
    };
    const auto asked = [this](const char* method) {
        for (const auto& request : portal->seen().parents) {
            if (request.first == QLatin1String(method))
                return true;
        }
        return false;
    };

    // CreateSession, SelectSources, then Start, whose answer takes its time.
    portal->delayAnswers({ 0ms, 0ms, 800ms });
    startCast(source);
    runUntil([&] { return asked("Start"); });
    ASSERT_TRUE(asked("Start"));
    EXPECT_FALSE(held.expired()) << "let go while the share dialog may be up";
    castDone();
    EXPECT_TRUE(held.expired()) << "still held after the portal answered";

    // CreateSession, then BindShortcuts.
    portal->delayAnswers({ 0ms, 800ms });
    bindKey(source);
    runUntil([&] { return asked("BindShortcuts"); });
    ASSERT_TRUE(asked("BindShortcuts"));
    EXPECT_FALSE(held.expired()) << "let go while the binding's dialog may be up";
    bindDone();
    EXPECT_TRUE(held.expired()) << "still held after the portal answered";
}

} // namespace
