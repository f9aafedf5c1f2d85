#include "engine/Error.h"
#include "platform/NullServices.h"
#include "platform/wayland/ScreencopyScreenGrabber.h"
#include "platform/wayland/WaylandServices.h"
#include "platform/wayland/XdgForeignExport.h"

#include <gtest/gtest.h>

#include <wayland-client-protocol.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace platform;

namespace {

TEST(WaylandSession, IsChosenByEitherVariable)
{
    struct Case
    {
        const char* waylandDisplay;
        const char* sessionType;
        bool wayland;
    };
    const Case cases[] = {
        { "wayland-0", nullptr, true }, { "/run/user/1000/wayland-1", "x11", true },
        { nullptr, "wayland", true },   { "", "wayland", true },
        { "", "x11", false },           { nullptr, nullptr, false },
        { nullptr, "tty", false },      { nullptr, "Wayland", false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isWaylandSession(c.waylandDisplay, c.sessionType), c.wayland)
            << (c.waylandDisplay ? c.waylandDisplay : "(unset)") << " / "
            << (c.sessionType ? c.sessionType : "(unset)");
    }
}

// The portal's notation for a parent window: the X window in hex after "x11:"; nothing (no
// parent) where the window is not on screen. Wayland's export is tried against sway.
TEST(PortalParent, NamesAnXWindowInHexAndNothingWithoutAWindow)
{
    struct Case
    {
        NativeWindow window;
        const char* id;
    };
    const Case cases[] = {
        { { 0x1c00007, nullptr, nullptr }, "x11:1c00007" },
        { { 0xffffffff, nullptr, nullptr }, "x11:ffffffff" },
        { { 10, nullptr, nullptr }, "x11:a" },
        { {}, "" },
    };
    for (const Case& c : cases) {
        const PortalParent parent = portalParentOf(c.window);
        EXPECT_EQ(parent.id, c.id);
        EXPECT_EQ(parent.keep, nullptr) << c.id;
    }
}

// Two pixels a row, three rows, rows 12 bytes apart: the padding must stay as it was.
// Row r holds pixels (10r+1, 10r+2, 10r+3, 10r+4) and (10r+5 … 10r+8) as bytes in memory.
std::vector<std::uint8_t> picture()
{
    std::vector<std::uint8_t> bytes(36, 0xee);
    for (int r = 0; r < 3; ++r) {
        for (int i = 0; i < 8; ++i) {
            bytes[static_cast<std::size_t>(r * 12 + i)] = static_cast<std::uint8_t>(10 * r + i + 1);
        }
    }
    return bytes;
}

TEST(ScreencopyConversion, GivesBgrxTopRowFirst)
{
    struct Case
    {
        std::uint32_t format;
        bool yInvert;
        // The first pixel of rows 0 and 2 afterwards.
        std::array<std::uint8_t, 4> top;
        std::array<std::uint8_t, 4> bottom;
    };
    const Case cases[] = {
        { WL_SHM_FORMAT_XRGB8888, false, { 1, 2, 3, 4 }, { 21, 22, 23, 24 } },
        { WL_SHM_FORMAT_ARGB8888, false, { 1, 2, 3, 4 }, { 21, 22, 23, 24 } },
        { WL_SHM_FORMAT_XBGR8888, false, { 3, 2, 1, 4 }, { 23, 22, 21, 24 } },
        { WL_SHM_FORMAT_ABGR8888, false, { 3, 2, 1, 4 }, { 23, 22, 21, 24 } },
        { WL_SHM_FORMAT_XRGB8888, true, { 21, 22, 23, 24 }, { 1, 2, 3, 4 } },
        { WL_SHM_FORMAT_XBGR8888, true, { 23, 22, 21, 24 }, { 3, 2, 1, 4 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " y_invert " << c.yInvert);
        std::vector<std::uint8_t> bytes = picture();
        std::vector<std::uint8_t> row;
        ASSERT_TRUE(toBgrxInPlace(bytes.data(), 2, 3, 12, c.format, c.yInvert, row));
        EXPECT_EQ((std::array{ bytes[0], bytes[1], bytes[2], bytes[3] }), c.top);
        EXPECT_EQ((std::array{ bytes[24], bytes[25], bytes[26], bytes[27] }), c.bottom);
        // The middle row stays in the middle; the second pixel is converted like the first.
        EXPECT_EQ(bytes[16],
                  c.format == WL_SHM_FORMAT_XRGB8888 || c.format == WL_SHM_FORMAT_ARGB8888 ? 15
                                                                                           : 17);
        for (std::size_t r = 0; r < 3; ++r) {
            for (std::size_t i = 8; i < 12; ++i) {
                EXPECT_EQ(bytes[r * 12 + i], 0xee) << "padding of row " << r;
            }
        }
    }
}

TEST(ScreencopyConversion, RefusesOtherFormatsUntouched)
{
    for (const std::uint32_t format :
         { std::uint32_t{ WL_SHM_FORMAT_RGB565 }, std::uint32_t{ WL_SHM_FORMAT_XRGB2101010 } }) {
        std::vector<std::uint8_t> bytes = picture();
        std::vector<std::uint8_t> row;
        EXPECT_FALSE(toBgrxInPlace(bytes.data(), 2, 3, 12, format, true, row));
        EXPECT_EQ(bytes, picture());
    }
}

// A Wayland session variable with no compositor behind it (left over from elsewhere) leaves the
// screen to X11; with no X display either, to the Null grabber.
TEST(WaylandServices, NoCompositorLeavesTheScreenToX11)
{
    PlatformServices services;
    setenv("WAYLAND_DISPLAY", "/nonexistent/wayland-9", 1);
    EXPECT_FALSE(addWaylandServices(services));
    EXPECT_EQ(services.grabber, nullptr);

    setenv("DISPLAY", "", 1);
    services = createPlatformServices();
    unsetenv("WAYLAND_DISPLAY");
    EXPECT_NE(dynamic_cast<NullScreenGrabber*>(services.grabber.get()), nullptr);
    EXPECT_NE(services.hotkeys, nullptr);
}

TEST(WaylandServices, DesktopWithoutAnyScreenServiceFailsInWords)
{
    UnreadableScreenGrabber grabber;
    try {
        grabber.grab();
        FAIL() << "the grab did not fail";
    } catch (const engine::Error& error) {
        EXPECT_EQ(error.failure(), engine::Failure::ScreenUnreadable);
        EXPECT_EQ(error.cause(), engine::Cause::NoCaptureInterface);
    }
}

} // namespace
