// Runs inside the headless GNOME session of run-session.sh: what mutter tells about the user and
// its windows.
#include "platform/wayland/GnomeIdleMonitor.h"
#include "platform/wayland/WaylandServices.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

using namespace platform;
using namespace std::chrono_literals;

namespace {

// Runs the event loop until `check` holds, for up to `wait`.
bool eventually(const std::function<bool()>& check, std::chrono::milliseconds wait = 5s)
{
    const auto end = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (check()) {
            return true;
        }
    }
    return false;
}

// The compositor offers no idle protocol and no window list: idle comes from the idle monitor
// on the bus, the window in front from nowhere.
TEST(GnomeActivity, IdleFromTheIdleMonitorAndNoForegroundWindow)
{
    PlatformServices services;
    addWaylandActivity(services);
    EXPECT_NE(dynamic_cast<GnomeIdleMonitor*>(services.idle.get()), nullptr);
    EXPECT_FALSE(services.foreground->available());
}

// Nothing touches the headless session: it has been idle since it started, so a short watch
// fires at once and a long one not yet.
TEST(GnomeActivity, IdleAfterTheWatchedTime)
{
    auto monitor = GnomeIdleMonitor::create(QDBusConnection::sessionBus());
    ASSERT_NE(monitor, nullptr) << "no idle monitor on the bus";
    EXPECT_FALSE(monitor->idle()) << "nothing watched";
    monitor->watch(10min);
    EXPECT_FALSE(eventually([&] { return monitor->idle(); }, 1s));
    monitor->watch(300ms);
    EXPECT_FALSE(monitor->idle());
    EXPECT_TRUE(eventually([&] { return monitor->idle(); }));
    monitor->watch(0ms);
    EXPECT_FALSE(monitor->idle());
    // A new threshold starts over.
    monitor->watch(400ms);
    EXPECT_TRUE(eventually([&] { return monitor->idle(); }));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
