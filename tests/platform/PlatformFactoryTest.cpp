// GoogleTest first: Xlib defines macros (None, Bool) that clash with its names.
#include <gtest/gtest.h>

#include "engine/Error.h"
#include "platform/NullServices.h"
#include "platform/PlatformFactory.h"
#include "platform/x11/X11ActivitySources.h"
#include "platform/x11/X11CursorSource.h"
#include "platform/x11/X11GlobalHotkeys.h"
#include "platform/x11/X11ScreenGrabber.h"

#include <cstdlib>
#include <optional>
#include <string>

using namespace platform;

namespace {

TEST(PlatformFactory, UsesTheDisplayAndFallsBackToNullWithoutOne)
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        GTEST_SKIP() << "no X display";
    }
    const std::string saved = display;
    {
        const PlatformServices services = createPlatformServices();
        EXPECT_NE(dynamic_cast<X11ScreenGrabber*>(services.grabber.get()), nullptr);
        EXPECT_NE(dynamic_cast<X11CursorSource*>(services.cursor.get()), nullptr);
        EXPECT_NE(dynamic_cast<X11GlobalHotkeys*>(services.hotkeys.get()), nullptr);
        EXPECT_GE(services.hotkeys->eventDescriptor(), 0);
        EXPECT_NE(dynamic_cast<X11IdleSource*>(services.idle.get()), nullptr);
        EXPECT_NE(dynamic_cast<X11LockSource*>(services.lock.get()), nullptr);
        EXPECT_NE(dynamic_cast<X11ForegroundSource*>(services.foreground.get()), nullptr);
        EXPECT_NE(services.autostart, nullptr);
        EXPECT_NE(services.trimmer, nullptr);
    }

    setenv("DISPLAY", "", 1);
    const PlatformServices services = createPlatformServices();
    setenv("DISPLAY", saved.c_str(), 1);
    try {
        services.grabber->grab().frame;
        ADD_FAILURE() << "grab without a display did not fail";
    } catch (const engine::Error& error) {
        EXPECT_EQ(error.failure(), engine::Failure::ScreenUnreadable);
        EXPECT_EQ(error.kind(), engine::ErrorKind::ScreenNotReady);
    }
    engine::CursorImage cursor;
    EXPECT_FALSE(services.cursor->current(cursor));
    std::optional<GlobalHotkeys::Result> answer;
    services.hotkeys->registerHotkey(services.hotkeys->addAtom({ "HotKeyShow", "", "" }),
                                     3,
                                     [&answer](GlobalHotkeys::Result result) { answer = result; });
    EXPECT_EQ(answer, GlobalHotkeys::Result::Failed);
    EXPECT_EQ(services.hotkeys->eventDescriptor(), -1);
    // Nothing tells about the user or the windows either.
    EXPECT_FALSE(services.idle->available());
    EXPECT_FALSE(services.lock->available());
    EXPECT_FALSE(services.foreground->available());
    // Start at log-on and trimming do not need a display.
    EXPECT_NE(services.autostart, nullptr);
    EXPECT_NE(services.trimmer, nullptr);
}

} // namespace
