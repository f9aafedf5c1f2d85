// Runs inside the headless KWin session of kde_session.sh: what KWin tells about the user and
// its windows.
#include "platform/wayland/WaylandActivity.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

using namespace platform;
using namespace std::chrono_literals;

namespace {

// KWin offers idle notifications and no list of other programs' windows.
TEST(KdeActivity, IdleFromTheCompositorAndNoForegroundWindow)
{
    const auto activity = WaylandActivity::open();
    ASSERT_NE(activity, nullptr) << "no compositor";
    std::printf("idle protocol: %s\n", activity->idleProtocol());
    EXPECT_FALSE(activity->tellsWindows());
    EXPECT_FALSE(WaylandForegroundSource(activity).available());

    WaylandIdleSource source(activity);
    ASSERT_TRUE(source.available());
    source.watch(300ms);
    bool idle = false;
    for (int i = 0; i < 100 && !idle; ++i) {
        std::this_thread::sleep_for(50ms);
        idle = source.idle();
    }
    EXPECT_TRUE(idle);
}

} // namespace
