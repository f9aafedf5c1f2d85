// The portal's global shortcuts against the tests' own portal (FakePortal.h).
#include "FakePortal.h"
#include "platform/wayland/PortalGlobalHotkeys.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace {

using namespace portaltest;
using Result = platform::GlobalHotkeys::Result;

class PortalHotkeysTest : public PortalBusTest
{
protected:
    void SetUp() override
    {
        PortalBusTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        hotkeys = std::make_unique<platform::PortalGlobalHotkeys>(windowBus());
        show = hotkeys->addAtom({ "HotKeyShow", "toggle-window", "显示/隐藏主界面" });
        capture = hotkeys->addAtom({ "HotKeyCapture", "capture-screen", "截取当前屏幕" });
    }

    void TearDown() override
    {
        hotkeys.reset();
        PortalBusTest::TearDown();
    }

    // Asks for the key; the answers land in `answers` in the order they come.
    void ask(int id, int n)
    {
        hotkeys->registerHotkey(id, n, [this, id, n](Result result) {
            answers.push_back({ id, n, result });
        });
    }

    struct Answered
    {
        int id;
        int functionKey;
        Result result;
        bool operator==(const Answered&) const = default;
    };

    // The shortcuts of the one open session, or nothing when not exactly one is open.
    std::optional<std::map<QString, QString>> boundNow() const
    {
        const FakePortal::Seen seen = portal->seen();
        if (seen.open.size() != 1 || !seen.bound.count(*seen.open.begin())) {
            return std::nullopt;
        }
        return seen.bound.at(*seen.open.begin());
    }

    std::unique_ptr<platform::PortalGlobalHotkeys> hotkeys;
    int show = 0;
    int capture = 0;
    std::vector<Answered> answers;
};

// The portal takes three seconds over its first answer; the window goes on meanwhile, each
// tick from the window's own loop, not from one nested in the hotkeys.
TEST_F(PortalHotkeysTest, TheWindowGoesOnWhileThePortalTakesItsTime)
{
    portal->delayAnswers({ 3s });
    int round = 0; // of the window's loop
    std::set<int> roundsTicked;
    std::size_t roundsTickedWhenAnswered = 0;
    const QThread* window = QThread::currentThread();
    const QThread* answeredOn = nullptr;
    hotkeys->registerHotkey(show, 5, [&](Result result) {
        roundsTickedWhenAnswered = roundsTicked.size();
        answeredOn = QThread::currentThread();
        answers.push_back({ show, 5, result });
    });
    // Not answered within the call, whatever the portal does.
    EXPECT_TRUE(answers.empty());

    QTimer window100ms;
    QObject::connect(&window100ms, &QTimer::timeout, [&] { roundsTicked.insert(round); });
    window100ms.start(100);
    QElapsedTimer waited;
    waited.start();
    while (answers.empty() && waited.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ++round;
    }

    ASSERT_EQ(answers, (std::vector<Answered>{ { show, 5, Result::Registered } }));
    EXPECT_EQ(answeredOn, window);
    // Some 30 ticks came before the answer, in as many rounds of the window's loop.
    EXPECT_GE(roundsTickedWhenAnswered, 20u);
    EXPECT_EQ(boundNow(),
              (std::map<QString, QString>{ { "toggle-window-ctrl-f5", "显示/隐藏主界面" } }));
}

// Keys asked for before the portal answered are bound one after the other, each answered in
// the order asked, as if the portal had answered each at once.
TEST_F(PortalHotkeysTest, KeysAskedMeanwhileAreBoundInTurn)
{
    portal->delayAnswers({ 300ms, 300ms });
    portal->keep({ 2 });
    ask(show, 5);
    ask(capture, 6);
    ask(capture, 5); // the show key's
    ask(capture, 2); // the desktop keeps it
    ask(capture, 7);
    hotkeys->unregisterHotkey(show);
    runUntil([&] { return !hotkeys->busy(); });

    EXPECT_EQ(answers,
              (std::vector<Answered>{ { show, 5, Result::Registered },
                                      { capture, 6, Result::Registered },
                                      { capture, 5, Result::Taken },
                                      { capture, 2, Result::Taken },
                                      { capture, 7, Result::Registered } }));
    EXPECT_EQ(boundNow(),
              (std::map<QString, QString>{ { "capture-screen-ctrl-f7", "截取当前屏幕" } }));
}

// A refused key leaves the id its old one, and that key is reported when pressed.
TEST_F(PortalHotkeysTest, ARefusedKeyLeavesTheOldOneBound)
{
    std::vector<int> pressed;
    hotkeys->onPressed = [&pressed](int n) { pressed.push_back(n); };
    portal->keep({ 2 });
    ask(show, 5);
    ask(show, 2);
    runUntil([&] { return !hotkeys->busy(); });
    EXPECT_EQ(
        answers,
        (std::vector<Answered>{ { show, 5, Result::Registered }, { show, 2, Result::Taken } }));
    const auto bound = boundNow();
    ASSERT_TRUE(bound);
    EXPECT_EQ(*bound,
              (std::map<QString, QString>{ { "toggle-window-ctrl-f5", "显示/隐藏主界面" } }));

    QDBusMessage activated =
        QDBusMessage::createSignal(DesktopPath, Shortcuts, QStringLiteral("Activated"));
    activated << QVariant::fromValue(QDBusObjectPath(*portal->seen().open.begin()))
              << QStringLiteral("toggle-window-ctrl-f5") << qulonglong{ 0 } << QVariantMap{};
    QDBusConnection(QStringLiteral("portal")).send(activated);
    runUntil([&] { return !pressed.empty(); });
    EXPECT_EQ(pressed, std::vector<int>{ 5 });
}

// Keys released, or the program ended, while the portal has not answered yet: no answer
// comes, nothing is left bound, nothing waits.
TEST_F(PortalHotkeysTest, ReleasingOrEndingWhileThePortalThinksLeavesNothing)
{
    portal->delayAnswers({ 1500ms });
    ask(show, 5);
    ask(capture, 6);
    runUntil([&] { return portal->seen().requests > 0; });
    hotkeys->unregisterAll();
    runUntil([&] { return !hotkeys->busy(); });
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(portal->seen().open.empty());

    // The next keys are bound as before.
    ask(capture, 6);
    runUntil([&] { return !hotkeys->busy(); });
    EXPECT_EQ(answers, (std::vector<Answered>{ { capture, 6, Result::Registered } }));

    // The end comes while the portal takes its time over a change.
    portal->delayAnswers({ 1500ms });
    const int before = portal->seen().requests;
    ask(show, 5);
    runUntil([&] { return portal->seen().requests > before; });
    const int asked = portal->seen().requests;
    hotkeys.reset();
    // The portal answers a program that is gone.
    QElapsedTimer after;
    after.start();
    runUntil([&] { return after.elapsed() > 2000; });
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_EQ(portal->seen().requests, asked);
}

} // namespace
