// The portal's global shortcuts in a real KWin session (run by kde_session.sh): keys pressed
// through KWin's fake input reach onPressed with the function key they were registered with,
// and a new key for an id takes over from the old one. On a bus without the portal (run by
// no_portal.sh, which sets DRAVIN_NO_PORTAL) every key is refused as unsupported.
#include "platform/wayland/PortalGlobalHotkeys.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using Result = platform::GlobalHotkeys::Result;

constexpr int LinuxCtrl = 29;
// Linux key codes of F1 … F10 follow one another from 59; F11 and F12 are 87 and 88.
int linuxFunctionKey(int n)
{
    return n <= 10 ? 58 + n : 87 + (n - 11);
}

QElapsedTimer pressedAt;

// Asks for Ctrl+Fn and runs the event loop until the portal has answered.
Result answerTo(platform::GlobalHotkeys& hotkeys, int id, int n)
{
    std::optional<Result> answer;
    hotkeys.registerHotkey(id, n, [&answer](Result result) { answer = result; });
    while (!answer) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return *answer;
}

// Presses Ctrl+Fn in the session.
void pressCtrlF(int n)
{
    pressedAt.start();
    const char* tool = std::getenv("DRAVIN_FAKE_KEYS");
    ASSERT_NE(tool, nullptr) << "DRAVIN_FAKE_KEYS names the key tool";
    const std::string command = std::string(tool) + " " + std::to_string(LinuxCtrl) + " " +
                                std::to_string(linuxFunctionKey(n));
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

class PortalGlobalHotkeysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv("DRAVIN_NO_PORTAL")) {
            GTEST_SKIP() << "a bus without the portal";
        }
        hotkeys.onPressed = [this](int n) { pressed.push_back(n); };
        show = hotkeys.addAtom({ "HotKeyShow", "toggle-window", "显示/隐藏主界面" });
        capture = hotkeys.addAtom({ "HotKeyCapture", "capture-screen", "截取当前屏幕" });
    }

    Result registered(int id, int n) { return answerTo(hotkeys, id, n); }

    // The keys reported within `ms` milliseconds of the press (the portal takes some ten).
    std::vector<int> pressedWithin(int ms, std::size_t expected)
    {
        while (pressedAt.elapsed() < ms && pressed.size() < expected) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        if (!pressed.empty()) {
            std::printf("Ctrl+F%d reported %lld ms after the press\n",
                        pressed.front(),
                        static_cast<long long>(pressedAt.elapsed()));
        }
        std::vector<int> result;
        result.swap(pressed);
        return result;
    }

    platform::PortalGlobalHotkeys hotkeys;
    int show = 0;
    int capture = 0;
    std::vector<int> pressed;
};

// KWin keeps Ctrl+F1 … F4 (desktops) and Ctrl+F7 … F10, F12 (window overviews) for itself
// unless the user frees them; these keys are free.
TEST_F(PortalGlobalHotkeysTest, PressedKeysReachTheirIdsAndANewKeyReplacesTheOld)
{
    ASSERT_EQ(registered(show, 5), Result::Registered);
    ASSERT_EQ(registered(capture, 6), Result::Registered);
    // One key, one id.
    EXPECT_EQ(registered(capture, 5), Result::Taken);

    pressCtrlF(6);
    EXPECT_EQ(pressedWithin(3000, 1), std::vector<int>{ 6 });
    pressCtrlF(5);
    EXPECT_EQ(pressedWithin(3000, 1), std::vector<int>{ 5 });
    // A key nobody asked for.
    pressCtrlF(11);
    EXPECT_EQ(pressedWithin(500, 1), std::vector<int>{});

    // The capture key moves to F11: F6 is free again, F5 still works.
    ASSERT_EQ(registered(capture, 11), Result::Registered);
    pressCtrlF(6);
    EXPECT_EQ(pressedWithin(500, 1), std::vector<int>{});
    pressCtrlF(11);
    EXPECT_EQ(pressedWithin(3000, 1), std::vector<int>{ 11 });
    pressCtrlF(5);
    EXPECT_EQ(pressedWithin(3000, 1), std::vector<int>{ 5 });

    hotkeys.unregisterAll();
    pressCtrlF(11);
    EXPECT_EQ(pressedWithin(500, 1), std::vector<int>{});
}

// KWin's desktop actions hold Ctrl+F1 and Ctrl+F2 (kde_session.sh frees only F3 and F4): the
// portal binds the shortcuts without them, which is a refusal. The id keeps the key it had.
TEST_F(PortalGlobalHotkeysTest, AKeyKWinKeepsForItselfIsTaken)
{
    ASSERT_EQ(registered(show, 5), Result::Registered);
    EXPECT_EQ(registered(show, 2), Result::Taken);
    EXPECT_EQ(registered(capture, 1), Result::Taken);
    pressCtrlF(5);
    EXPECT_EQ(pressedWithin(3000, 1), std::vector<int>{ 5 });
    ASSERT_EQ(registered(capture, 6), Result::Registered);
    pressCtrlF(6);
    EXPECT_EQ(pressedWithin(3000, 1), std::vector<int>{ 6 });
    hotkeys.unregisterAll();
}

TEST(PortalGlobalHotkeysWithoutPortalTest, EveryKeyIsUnsupported)
{
    if (!std::getenv("DRAVIN_NO_PORTAL")) {
        GTEST_SKIP() << "the portal is there";
    }
    platform::PortalGlobalHotkeys hotkeys;
    const int id = hotkeys.addAtom({ "HotKeyCapture", "capture-screen", "截取当前屏幕" });
    EXPECT_EQ(answerTo(hotkeys, id, 4), Result::Unsupported);
    EXPECT_EQ(answerTo(hotkeys, id, 9), Result::Unsupported);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
