// Against the headless sway of the fixture (sway-session.sh): one 1280×720 output showing four
// coloured quadrants.
#include "engine/Error.h"
#include "platform/NullServices.h"
#include "platform/PlatformFactory.h"
#include "platform/wayland/ScreencopyScreenGrabber.h"
#include "platform/wayland/WaylandActivity.h"
#include "platform/wayland/WaylandConnection.h"

#include "VirtualPointer.h"

#include <gtest/gtest.h>
#include <wayland-client.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

using namespace platform;

namespace {

constexpr int screenWidth = 1280;
constexpr int screenHeight = 720;

struct Rgb
{
    int r;
    int g;
    int b;
};

Rgb pixel(const engine::FrameView& frame, int x, int y)
{
    const std::uint8_t* p = frame.row(y) + static_cast<std::size_t>(x) * 4;
    return { p[2], p[1], p[0] };
}

bool near(Rgb a, Rgb b)
{
    return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2;
}

// How many pixels of the box differ from `colour`.
int differing(const engine::FrameView& frame, int left, int top, int size, Rgb colour)
{
    int count = 0;
    for (int y = top; y < top + size; ++y) {
        for (int x = left; x < left + size; ++x) {
            count += near(pixel(frame, x, y), colour) ? 0 : 1;
        }
    }
    return count;
}

const Rgb topLeft{ 0xff, 0x80, 0x00 };
const Rgb topRight{ 0x00, 0xc0, 0x40 };
const Rgb bottomLeft{ 0x20, 0x40, 0xff };
const Rgb bottomRight{ 0xff, 0xff, 0xff };

std::unique_ptr<ScreencopyScreenGrabber> makeGrabber()
{
    auto connection = WaylandConnection::open();
    if (!connection) {
        return nullptr;
    }
    return std::make_unique<ScreencopyScreenGrabber>(std::move(connection));
}

// The background client draws a moment after the session is up.
engine::FrameView grabWhenDrawn(ScreencopyScreenGrabber& grabber)
{
    engine::FrameView frame;
    for (int i = 0; i < 50; ++i) {
        frame = grabber.grab().frame;
        if (near(pixel(frame, 320, 180), topLeft)) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return frame;
}

TEST(SwayScreencopy, TheFactoryPicksTheScreenCopy)
{
    ASSERT_NE(std::getenv("WAYLAND_DISPLAY"), nullptr) << "not run in the sway session";
    const PlatformServices services = createPlatformServices();
    EXPECT_NE(dynamic_cast<ScreencopyScreenGrabber*>(services.grabber.get()), nullptr);
    // The compositor draws the pointer; nothing reads it separately.
    EXPECT_NE(dynamic_cast<NullCursorSource*>(services.cursor.get()), nullptr);
    EXPECT_NE(services.hotkeys, nullptr);
    EXPECT_NE(dynamic_cast<WaylandIdleSource*>(services.idle.get()), nullptr);
    EXPECT_NE(dynamic_cast<WaylandForegroundSource*>(services.foreground.get()), nullptr);
    EXPECT_NE(services.autostart, nullptr);
    EXPECT_NE(services.trimmer, nullptr);
    const GrabbedFrame grabbed = services.grabber->grab();
    EXPECT_EQ(grabbed.frame.width, screenWidth);
}

TEST(SwayScreencopy, GrabsTheScreenAsItLooksIntoOneReusedBuffer)
{
    const auto grabber = makeGrabber();
    ASSERT_NE(grabber, nullptr) << "no compositor";
    const engine::FrameView frame = grabWhenDrawn(*grabber);
    ASSERT_EQ(frame.width, screenWidth);
    ASSERT_EQ(frame.height, screenHeight);
    ASSERT_GE(frame.stride, static_cast<std::size_t>(screenWidth) * 4);
    // Each quadrant in its own colour: right way up, red and blue where they belong.
    struct Probe
    {
        int x;
        int y;
        Rgb colour;
    };
    for (const Probe& probe : { Probe{ 320, 180, topLeft },
                                Probe{ 960, 180, topRight },
                                Probe{ 320, 540, bottomLeft },
                                Probe{ 960, 540, bottomRight },
                                Probe{ 2, 717, bottomLeft },
                                Probe{ 1277, 2, topRight } }) {
        const Rgb got = pixel(frame, probe.x, probe.y);
        EXPECT_TRUE(near(got, probe.colour))
            << "at " << probe.x << "," << probe.y << ": " << got.r << " " << got.g << " " << got.b;
    }
    const ScreenRect primary = grabber->primaryRect();
    EXPECT_EQ(primary.x, 0);
    EXPECT_EQ(primary.y, 0);
    EXPECT_EQ(primary.width, screenWidth);
    EXPECT_EQ(primary.height, screenHeight);

    const int made = grabber->buffersMade();
    for (int i = 0; i < 3; ++i) {
        const GrabbedFrame again = grabber->grab();
        EXPECT_EQ(again.frame.data, frame.data);
        EXPECT_EQ(again.rect.width, screenWidth);
        EXPECT_EQ(again.rect.height, screenHeight);
    }
    EXPECT_EQ(grabber->buffersMade(), made);
}

TEST(SwayScreencopy, TakesAMonitorByNameAndNamesAMissingOne)
{
    const auto grabber = makeGrabber();
    ASSERT_NE(grabber, nullptr) << "no compositor";
    grabber->select({ ScreenSelection::Kind::Named, "HEADLESS-1" });
    EXPECT_EQ(grabber->grab().frame.width, screenWidth);
    // Every monitor: as wide as the desktop (one monitor, or two once a later test added one).
    grabber->select({ ScreenSelection::Kind::All, "" });
    const auto layout = WaylandConnection::open();
    ASSERT_NE(layout, nullptr);
    int right = 0;
    for (const auto& output : layout->outputs()) {
        right = std::max(right, output->logical.x + output->logical.width);
    }
    EXPECT_EQ(grabber->grab().frame.width, right);
    grabber->select({ ScreenSelection::Kind::Named, "HDMI-A-9" });
    try {
        grabber->grab();
        ADD_FAILURE() << "a missing monitor was grabbed";
    } catch (const engine::Error& error) {
        EXPECT_EQ(error.failure(), engine::Failure::MonitorNotFound);
        EXPECT_EQ(error.subject(), "HDMI-A-9");
    }
}

// Runs swaymsg against the session's sway and returns what it printed.
std::string swaymsg(const std::string& arguments)
{
    const std::string command =
        "swaymsg -s \"$(ls \"$XDG_RUNTIME_DIR\"/sway-ipc.*.sock | head -1)\" " + arguments;
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            out.append(buffer, got);
        }
        pclose(pipe);
    }
    return out;
}

TEST(SwayScreencopy, FindsAMonitorPluggedInLaterByNameAtItsPlace)
{
    const auto grabber = makeGrabber();
    ASSERT_NE(grabber, nullptr) << "no compositor";
    grabber->grab();

    // The newest headless output has the highest number.
    swaymsg("create_output");
    const std::string outputs = swaymsg("-t get_outputs");
    const std::regex named(R"rx("name": "(HEADLESS-\d+)")rx");
    std::string added;
    for (auto it = std::sregex_iterator(outputs.begin(), outputs.end(), named);
         it != std::sregex_iterator();
         ++it) {
        if ((*it)[1].str() != "HEADLESS-1") {
            added = (*it)[1].str();
        }
    }
    ASSERT_FALSE(added.empty()) << outputs;
    // At scale 2 its picture has the mode's 640×480 pixels; its place and logical size are
    // in the desktop's coordinates.
    swaymsg("output " + added + " resolution 640x480 position 1280 0 scale 2");

    grabber->select({ ScreenSelection::Kind::Named, added });
    const GrabbedFrame second = grabber->grab();
    EXPECT_EQ(second.frame.width, 640);
    EXPECT_EQ(second.frame.height, 480);
    EXPECT_EQ(second.rect.x, 1280);
    EXPECT_EQ(second.rect.y, 0);
    EXPECT_EQ(second.rect.width, 640);
    const auto layout = WaylandConnection::open();
    ASSERT_NE(layout, nullptr);
    ASSERT_EQ(layout->outputs().size(), 2U);
    EXPECT_EQ(layout->outputs()[1]->name, added);
    EXPECT_EQ(layout->outputs()[1]->logical.width, 320);
    EXPECT_EQ(layout->outputs()[1]->logical.height, 240);
    // The primary monitor is still the one announced first.
    const ScreenRect primary = grabber->primaryRect();
    EXPECT_EQ(primary.x, 0);
    EXPECT_EQ(primary.width, screenWidth);

    // Every monitor: both at their logical places in one picture, the larger one's picture
    // shrunk to its logical 320×240, black below it where the desktop has no monitor.
    const Rgb added_colour{ 0x80, 0x40, 0xc0 };
    swaymsg("output " + added + " bg '#8040c0' solid_color");
    grabber->select({ ScreenSelection::Kind::All, "" });
    GrabbedFrame all;
    for (int i = 0; i < 50; ++i) {
        all = grabber->grab();
        // The background client draws every output again when one is added.
        if (all.frame.width > 1400 && near(pixel(all.frame, 1400, 100), added_colour) &&
            near(pixel(all.frame, 320, 180), topLeft) &&
            near(pixel(all.frame, 960, 540), bottomRight)) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_EQ(all.frame.width, screenWidth + 320);
    ASSERT_EQ(all.frame.height, screenHeight);
    EXPECT_EQ(all.rect.x, 0);
    EXPECT_EQ(all.rect.y, 0);
    EXPECT_EQ(all.rect.width, screenWidth + 320);
    EXPECT_EQ(all.rect.height, screenHeight);
    EXPECT_EQ(differing(all.frame, 300, 160, 40, topLeft), 0);
    EXPECT_EQ(differing(all.frame, 940, 520, 40, bottomRight), 0);
    EXPECT_EQ(differing(all.frame, 1282, 2, 236, added_colour), 0);
    EXPECT_EQ(differing(all.frame, 1290, 250, 300, Rgb{ 0, 0, 0 }), 0);

    // Sway 1.7 cannot take an output away again: the later tests keep to the first one.
    swaymsg("focus output HEADLESS-1");
}

TEST(SwayScreencopy, CarriesThePointerWhenAsked)
{
    const auto grabber = makeGrabber();
    ASSERT_NE(grabber, nullptr) << "no compositor";
    grabWhenDrawn(*grabber);
    VirtualPointer pointer;
    ASSERT_TRUE(pointer.usable()) << "no virtual pointer";
    // The pointer's tip goes to the middle of the blue quadrant.
    pointer.moveTo(320, 540);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    EXPECT_TRUE(grabber->embedPointer(true));
    const engine::FrameView with = grabber->grab().frame;
    EXPECT_GT(differing(with, 320, 540, 24, bottomLeft), 20);
    // Far from the pointer the picture is the background.
    EXPECT_EQ(differing(with, 900, 100, 24, topRight), 0);
}

// Headless wlroots has no cursor plane: it paints its pointer into every frame, asked or not,
// so leaving the pointer out shows only in what the grabber asks for. WAYLAND_DEBUG makes
// libwayland log each request, with its arguments, on stderr.
TEST(SwayScreencopy, AsksForThePointerOnlyWhenWanted)
{
    std::fflush(stderr);
    const std::string log = testing::TempDir() + "sway-protocol.log";
    const int saved = dup(2);
    const int file = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    dup2(file, 2);
    close(file);
    setenv("WAYLAND_DEBUG", "client", 1);
    {
        const auto grabber = makeGrabber();
        if (grabber) {
            for (const bool wanted : { false, true, false }) {
                EXPECT_TRUE(grabber->embedPointer(wanted));
                grabber->grab();
            }
        }
    }
    unsetenv("WAYLAND_DEBUG");
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);

    std::ifstream in(log);
    std::string line;
    std::string flags;
    const std::regex request(R"(capture_output\(new id zwlr_screencopy_frame_v1@\d+, (\d), )");
    while (std::getline(in, line)) {
        std::smatch match;
        if (line.find(" -> ") != std::string::npos && std::regex_search(line, match, request)) {
            flags += match[1].str();
        }
    }
    EXPECT_EQ(flags, "010");
}

// A sway of its own, ended while the grabber is connected: the next grab fails in words
// instead of waiting or crashing.
TEST(SwayScreencopy, ACompositorThatWentAwayFailsTheGrabInWords)
{
    const std::string dir = "/tmp/dravin-sway-gone-" + std::to_string(getpid());
    const std::string fixture = DRAVIN_SWAY_SESSION;
    ASSERT_EQ(std::system((fixture + " start " + dir + " >/dev/null").c_str()), 0);
    std::string runtime;
    std::getline(std::ifstream(dir + "/runtime"), runtime);
    auto connection = WaylandConnection::open((runtime + "/wayland-1").c_str());
    ucred peer{};
    socklen_t size = sizeof peer;
    const bool known =
        connection &&
        getsockopt(
            wl_display_get_fd(connection->display()), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0;
    if (known) {
        ScreencopyScreenGrabber grabber(std::move(connection));
        EXPECT_EQ(grabber.grab().frame.width, screenWidth);
        kill(peer.pid, SIGTERM);
        try {
            grabber.grab();
            ADD_FAILURE() << "a grab without a compositor succeeded";
        } catch (const engine::Error& error) {
            EXPECT_EQ(error.failure(), engine::Failure::CompositorConnectionLost);
        }
    }
    std::system((fixture + " stop " + dir + " >/dev/null").c_str());
    std::filesystem::remove_all(dir);
    EXPECT_TRUE(known) << "no connection to the second sway";
}

} // namespace
