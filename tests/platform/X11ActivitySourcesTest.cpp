// GoogleTest first: Xlib defines macros (None, Bool) that clash with its names.
#include <gtest/gtest.h>

#include "platform/x11/X11ActivitySources.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

extern char** environ;

using namespace platform;
using namespace std::chrono_literals;

namespace {

// The sources on one connection; a second one plays the window manager and the user. Xvfb has
// no window manager: the test sets the root's EWMH properties itself, and takes them away
// again, since other tests share the server.
class X11ActivitySourcesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_display = std::shared_ptr<Display>(openDisplay());
        m_wm = openDisplay();
        if (!m_display || !m_wm) {
            GTEST_SKIP() << "no X display";
        }
    }

    void TearDown() override
    {
        if (m_program > 0) {
            kill(m_program, SIGTERM);
            waitpid(m_program, nullptr, 0);
        }
        if (m_wm) {
            XDeleteProperty(m_wm.get(), root(), atom("_NET_SUPPORTED"));
            XDeleteProperty(m_wm.get(), root(), atom("_NET_ACTIVE_WINDOW"));
            XForceScreenSaver(m_wm.get(), ScreenSaverReset);
            XSync(m_wm.get(), False);
        }
    }

    Window root() { return XDefaultRootWindow(m_wm.get()); }
    Atom atom(const char* name) { return XInternAtom(m_wm.get(), name, False); }

    void announceActiveWindowSupport()
    {
        const long supported[] = { static_cast<long>(atom("_NET_ACTIVE_WINDOW")) };
        XChangeProperty(m_wm.get(),
                        root(),
                        atom("_NET_SUPPORTED"),
                        XA_ATOM,
                        32,
                        PropModeReplace,
                        reinterpret_cast<const unsigned char*>(supported),
                        1);
        XSync(m_wm.get(), False);
    }

    void activate(Window window)
    {
        const long value[] = { static_cast<long>(window) };
        XChangeProperty(m_wm.get(),
                        root(),
                        atom("_NET_ACTIVE_WINDOW"),
                        XA_WINDOW,
                        32,
                        PropModeReplace,
                        reinterpret_cast<const unsigned char*>(value),
                        1);
        XSync(m_wm.get(), False);
    }

    // Starts xmessage titled so and returns its top-level window once it is mapped.
    Window startXmessage(const std::string& title)
    {
        const char* argv[] = { "xmessage", "-title",  title.c_str(), "-geometry",
                               "+300+200", "private", nullptr };
        if (posix_spawnp(
                &m_program, "xmessage", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
            return 0;
        }
        for (int attempt = 0; attempt < 100; ++attempt) {
            Window rootReturn = 0;
            Window parent = 0;
            Window* children = nullptr;
            unsigned count = 0;
            XQueryTree(m_wm.get(), root(), &rootReturn, &parent, &children, &count);
            Window found = 0;
            for (unsigned i = 0; i < count && found == 0; ++i) {
                char* name = nullptr;
                if (XFetchName(m_wm.get(), children[i], &name) != 0 && name != nullptr) {
                    if (title == name) {
                        found = children[i];
                    }
                    XFree(name);
                }
            }
            XFree(children);
            if (found != 0) {
                return found;
            }
            std::this_thread::sleep_for(50ms);
        }
        return 0;
    }

    std::shared_ptr<Display> m_display;
    DisplayPtr m_wm;
    pid_t m_program = 0;
};

TEST_F(X11ActivitySourcesTest, TheForegroundNeedsAWindowManagerThatTellsTheActiveWindow)
{
    X11ForegroundSource source(m_display);
    EXPECT_FALSE(source.available());
    EXPECT_FALSE(source.foreground());

    announceActiveWindowSupport();
    EXPECT_TRUE(source.available());
    EXPECT_TRUE(source.tellsGeometry());
    // Supported, but nothing in front (a desktop with no window).
    activate(0);
    EXPECT_FALSE(source.foreground());
    // A window that has gone meanwhile is no error.
    activate(0x3fffff0);
    EXPECT_FALSE(source.foreground());
}

// A real client, framed the two ways window managers do it: the frame is the client's
// ancestor under the root, and the manager may also tell its extents. Either way the rectangle
// is the frame's, decorations included; the title is _NET_WM_NAME when set (UTF-8), else
// WM_NAME.
TEST_F(X11ActivitySourcesTest, TheForegroundIsTheActiveWindowWithItsFrame)
{
    const Window client = startXmessage("Bank statement");
    ASSERT_NE(client, 0U) << "xmessage did not show";
    XWindowAttributes attributes{};
    XSetWindowBorderWidth(m_wm.get(), client, 0);
    XGetWindowAttributes(m_wm.get(), client, &attributes);
    const int width = attributes.width;
    const int height = attributes.height;

    // Decorations: 6 px left and right, a 24 px title bar, 4 px at the bottom.
    const Window frame = XCreateSimpleWindow(m_wm.get(),
                                             root(),
                                             150,
                                             90,
                                             static_cast<unsigned>(width + 12),
                                             static_cast<unsigned>(height + 28),
                                             0,
                                             0,
                                             0);
    XReparentWindow(m_wm.get(), client, frame, 6, 24);
    XMapWindow(m_wm.get(), frame);
    announceActiveWindowSupport();
    activate(client);

    X11ForegroundSource source(m_display);
    auto window = source.foreground();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->title, "Bank statement");
    EXPECT_EQ(window->program, "Xmessage");
    ASSERT_TRUE(window->frame);
    EXPECT_EQ(window->frame->x, 150);
    EXPECT_EQ(window->frame->y, 90);
    EXPECT_EQ(window->frame->width, width + 12);
    EXPECT_EQ(window->frame->height, height + 28);

    // The extents, when told, win over the window tree: here they say the decorations are
    // wider than the reparenting frame (as with a frame that draws a shadow outside).
    const long extents[] = { 10, 10, 30, 8 };
    XChangeProperty(m_wm.get(),
                    client,
                    atom("_NET_FRAME_EXTENTS"),
                    XA_CARDINAL,
                    32,
                    PropModeReplace,
                    reinterpret_cast<const unsigned char*>(extents),
                    4);
    const std::string utf8 = "网上银行 – Bank";
    XChangeProperty(m_wm.get(),
                    client,
                    atom("_NET_WM_NAME"),
                    atom("UTF8_STRING"),
                    8,
                    PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()),
                    static_cast<int>(utf8.size()));
    XSync(m_wm.get(), False);
    window = source.foreground();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->title, utf8);
    ASSERT_TRUE(window->frame);
    EXPECT_EQ(window->frame->x, 150 + 6 - 10);
    EXPECT_EQ(window->frame->y, 90 + 24 - 30);
    EXPECT_EQ(window->frame->width, width + 20);
    EXPECT_EQ(window->frame->height, height + 38);
    XDestroyWindow(m_wm.get(), frame);
}

TEST_F(X11ActivitySourcesTest, AnActiveScreenSaverLocks)
{
    X11LockSource source(m_display);
    ASSERT_TRUE(source.available());
    EXPECT_FALSE(source.locked());
    // What `xset s activate` does.
    XForceScreenSaver(m_wm.get(), ScreenSaverActive);
    XSync(m_wm.get(), False);
    EXPECT_TRUE(source.locked());
    XForceScreenSaver(m_wm.get(), ScreenSaverReset);
    XSync(m_wm.get(), False);
    EXPECT_FALSE(source.locked());
}

// What the session manager says counts even while the screen saver is off.
TEST_F(X11ActivitySourcesTest, TheSessionsLockCountsToo)
{
    struct SessionLock : LockSource
    {
        bool available() const override { return true; }
        bool locked() override { return true; }
    };
    X11LockSource source(m_display, std::make_unique<SessionLock>());
    EXPECT_TRUE(source.locked());
}

TEST_F(X11ActivitySourcesTest, IdleAfterTheWatchedTimeWithoutInputAndNotAfterInput)
{
    X11IdleSource source(m_display);
    ASSERT_TRUE(source.available());
    const auto touch = [this] {
        XTestFakeMotionEvent(m_wm.get(), -1, 10, 10, CurrentTime);
        XTestFakeMotionEvent(m_wm.get(), -1, 20, 20, CurrentTime);
        XSync(m_wm.get(), False);
    };
    touch();
    std::this_thread::sleep_for(400ms);
    // Nothing watched: never idle.
    EXPECT_FALSE(source.idle());
    source.watch(300ms);
    EXPECT_TRUE(source.idle());
    touch();
    EXPECT_FALSE(source.idle());
    source.watch(0ms);
    std::this_thread::sleep_for(400ms);
    EXPECT_FALSE(source.idle());
}

} // namespace
