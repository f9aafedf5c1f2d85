// What the headless sway of the fixture (sway-session.sh) tells about the user and its windows.
#include "platform/wayland/WaylandActivity.h"

#include "TestWindow.h"
#include "VirtualPointer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace platform;
using namespace std::chrono_literals;

namespace {

// Asks `check` until it holds, for up to three seconds.
bool eventually(const std::function<bool()>& check)
{
    for (int i = 0; i < 60; ++i) {
        if (check()) {
            return true;
        }
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

TEST(SwayActivity, TheForegroundIsTheActivatedWindowWithItsTitleAndAppId)
{
    const auto activity = WaylandActivity::open();
    ASSERT_NE(activity, nullptr) << "no compositor";
    WaylandForegroundSource source(activity);
    ASSERT_TRUE(source.available());
    EXPECT_FALSE(source.tellsGeometry());

    std::optional<ForegroundWindow> front;
    {
        TestWindow window("网上银行 – Bank", "org.example.Bank");
        ASSERT_TRUE(window.shown());
        ASSERT_TRUE(eventually([&] {
            window.roundTrip();
            front = source.foreground();
            return front && front->title == "网上银行 – Bank";
        })) << "the window never came to the front";
        EXPECT_EQ(front->program, "org.example.Bank");
        EXPECT_FALSE(front->frame);

        // A second window takes the focus from the first.
        TestWindow other("Notes", "org.example.Notes");
        ASSERT_TRUE(eventually([&] {
            other.roundTrip();
            front = source.foreground();
            return front && front->title == "Notes";
        }));
    }
    // Both closed: nothing in front.
    EXPECT_TRUE(eventually([&] { return !source.foreground(); }));
}

// Sway 1.7 offers KDE's idle timeouts; later wlroots compositors ext-idle-notify-v1.
TEST(SwayActivity, IdleAfterTheWatchedTimeWithoutInputAndNotAfterInput)
{
    const auto activity = WaylandActivity::open();
    ASSERT_NE(activity, nullptr) << "no compositor";
    WaylandIdleSource source(activity);
    ASSERT_TRUE(source.available());
    std::printf("idle protocol: %s\n", activity->idleProtocol());
    VirtualPointer pointer;
    ASSERT_TRUE(pointer.usable());
    pointer.moveTo(100, 100);

    EXPECT_FALSE(source.idle()) << "nothing watched";
    source.watch(300ms);
    EXPECT_FALSE(source.idle());
    ASSERT_TRUE(eventually([&] { return source.idle(); }));
    pointer.moveTo(200, 200);
    EXPECT_TRUE(eventually([&] { return !source.idle(); }));
    source.watch(0ms);
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(source.idle());
}

} // namespace
