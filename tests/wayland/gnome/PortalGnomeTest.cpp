// Runs inside the headless GNOME session of run-session.sh: mutter, the desktop portal and
// PipeWire, with a screen-cast grant seeded in the permission store and the token file.
#include "SessionTools.h"

#include "engine/CursorImage.h"
#include "engine/Error.h"
#include "platform/wayland/PipeWireStream.h"
#include "platform/wayland/PortalCapture.h"
#include "platform/wayland/PortalScreenCast.h"
#include "platform/wayland/RestoreToken.h"

#include <QDBusMessage>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using namespace sessiontest;

namespace {

constexpr int Width = 1280;
constexpr int Height = 720;

std::vector<std::uint8_t> copyOf(const engine::FrameView& f)
{
    std::vector<std::uint8_t> out(static_cast<std::size_t>(f.width) * 4 *
                                  static_cast<std::size_t>(f.height));
    for (int y = 0; y < f.height; ++y)
        std::memcpy(out.data() +
                        static_cast<std::size_t>(y) * static_cast<std::size_t>(f.width) * 4,
                    f.row(y),
                    static_cast<std::size_t>(f.width) * 4);
    return out;
}

// Pixels that differ between two same-sized BGRX copies inside a box.
int differing(const std::vector<std::uint8_t>& a,
              const std::vector<std::uint8_t>& b,
              int x0,
              int y0,
              int w,
              int h)
{
    int n = 0;
    for (int y = std::max(y0, 0); y < std::min(y0 + h, Height); ++y) {
        for (int x = std::max(x0, 0); x < std::min(x0 + w, Width); ++x) {
            const std::size_t at =
                (static_cast<std::size_t>(y) * Width + static_cast<std::size_t>(x)) * 4;
            if (std::memcmp(&a[at], &b[at], 3) != 0)
                ++n;
        }
    }
    return n;
}

class PortalGnome : public ::testing::Test
{
protected:
    // A cast whose Start did not answer in time would mean the portal showed a dialog.
    std::shared_ptr<platform::PortalScreenCast> startCast(platform::PortalOptions options = {})
    {
        auto cast = platform::startPortalScreenCast(std::move(options));
        const bool up = pumpUntil(
            [&] {
                return cast->state() == platform::PortalScreenCast::State::Streaming ||
                       cast->state() == platform::PortalScreenCast::State::Failed;
            },
            10s);
        EXPECT_TRUE(up) << "the portal did not answer within 10 s (a dialog?)";
        EXPECT_EQ(cast->state(), platform::PortalScreenCast::State::Streaming)
            << (cast->failure() ? cast->failure()->what() : "");
        return cast;
    }

    // A cast with the pointer drawn into its frames and its first frame in; no grabber when it
    // did not come.
    struct DrawnCast
    {
        std::shared_ptr<platform::PortalScreenCast> cast;
        std::unique_ptr<platform::ScreenGrabber> grabber;
    };
    DrawnCast startDrawnCast()
    {
        platform::PortalOptions options;
        options.pointerAsMetadata = false;
        DrawnCast drawn{ startCast(options), nullptr };
        drawn.grabber = platform::makePortalScreenGrabber(drawn.cast);
        std::string error = "the pointer is not drawn into the frames";
        if (!drawn.grabber->embedPointer(true) || !grabWhenReady(*drawn.grabber, error, 10s)) {
            ADD_FAILURE() << error;
            drawn.grabber.reset();
        }
        return drawn;
    }
};

// What the stream's recent wakes took, for the log.
void printWakes(const platform::PipeWireStream& stream, const char* screen)
{
    for (const auto wake : stream.recentWakes())
        std::fprintf(stderr,
                     "%s, wake to first frame: %lld ms\n",
                     screen,
                     static_cast<long long>(
                         std::chrono::duration_cast<std::chrono::milliseconds>(wake).count()));
}

TEST_F(PortalGnome, PictureOfTheMonitorWithRealContentAndNeverABlankBeforeTheFirstFrame)
{
    auto cast = platform::startPortalScreenCast();
    auto grabber = platform::makePortalScreenGrabber(cast);
    // Nothing has been answered yet: the grab fails with a message, it returns no picture.
    try {
        grabber->grab();
        ADD_FAILURE() << "a grab before the session was up returned a picture";
    } catch (const engine::Error& e) {
        EXPECT_EQ(e.failure(), engine::Failure::ScreenCastNotReady) << e.what();
    }

    std::string error;
    const auto grabbed = grabWhenReady(*grabber, error, 10s);
    ASSERT_TRUE(grabbed) << error;
    EXPECT_EQ(grabbed->frame.width, Width);
    EXPECT_EQ(grabbed->frame.height, Height);
    const platform::ScreenRect rect = grabber->primaryRect();
    EXPECT_EQ(rect.x, 0);
    EXPECT_EQ(rect.y, 0);
    EXPECT_EQ(rect.width, Width);
    EXPECT_EQ(rect.height, Height);
    int lit = 0;
    for (int y = 0; y < Height; y += 16) {
        for (int x = 0; x < Width; x += 16) {
            const std::uint8_t* p = grabbed->frame.row(y) + x * 4;
            lit += (p[0] > 8 || p[1] > 8 || p[2] > 8) ? 1 : 0;
        }
    }
    EXPECT_GT(lit, (Width / 16) * (Height / 16) / 2) << "the picture is (nearly) black";

    // At a steady size the next grabs reuse the same buffer.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(grabber->grab().frame.data, grabbed->frame.data);
}

TEST_F(PortalGnome, GrantIsStoredAndReusedWithoutADialog)
{
    const std::filesystem::path tokenFile = platform::restoreTokenPath();
    {
        auto cast = startCast();
        ASSERT_EQ(cast->state(), platform::PortalScreenCast::State::Streaming);
        EXPECT_FALSE(cast->tokenSent().empty());
    }
    const std::string stored = platform::readRestoreToken(tokenFile);
    ASSERT_TRUE(platform::plausibleRestoreToken(stored));

    // A new start, as after a restart of the program: it sends the stored token and streams
    // without asking (a dialog would keep Start from answering).
    auto again = startCast();
    EXPECT_EQ(again->tokenSent(), stored);
    auto grabber = platform::makePortalScreenGrabber(again);
    std::string error;
    EXPECT_TRUE(grabWhenReady(*grabber, error, 5s)) << error;
    EXPECT_TRUE(platform::plausibleRestoreToken(platform::readRestoreToken(tokenFile)));
}

TEST_F(PortalGnome, PointerMetadataGivesWhereTheCompositorPutsIt)
{
    VirtualPointer pointer;
    ASSERT_TRUE(pointer.ok());
    ASSERT_TRUE(pointer.moveTo(500, 300));
    auto cast = startCast();
    auto grabber = platform::makePortalScreenGrabber(cast);
    auto cursor = platform::makePortalCursorSource(cast);
    EXPECT_FALSE(grabber->embedPointer(true)) << "mutter offers metadata; we draw it ourselves";
    std::string error;
    ASSERT_TRUE(grabWhenReady(*grabber, error, 10s)) << error;

    for (const auto& [x, y] : { std::pair{ 500, 300 }, std::pair{ 700, 400 } }) {
        ASSERT_TRUE(pointer.moveTo(x, y));
        engine::CursorImage image;
        const bool there =
            pumpUntil([&] { return cursor->current(image) && image.x == x && image.y == y; }, 3s);
        EXPECT_TRUE(there) << "pointer at " << image.x << "," << image.y << ", expected " << x
                           << "," << y;
        ASSERT_GT(image.width, 0);
        // The visible part of the picture starts at the hotspot (an arrow's tip).
        int left = image.width, top = image.height;
        for (int py = 0; py < image.height; ++py) {
            for (int px = 0; px < image.width; ++px) {
                if (image.argb[static_cast<std::size_t>(py * image.width + px)] >> 24) {
                    left = std::min(left, px);
                    top = std::min(top, py);
                }
            }
        }
        EXPECT_LE(std::abs(left - image.xhot), 3) << "hotspot " << image.xhot;
        EXPECT_LE(std::abs(top - image.yhot), 3) << "hotspot " << image.yhot;

        // The frame itself has no pointer; the blend puts it at (x, y).
        const auto grabbed = grabWhenReady(*grabber, error, 2s);
        ASSERT_TRUE(grabbed) << error;
        const std::vector<std::uint8_t> before = copyOf(grabbed->frame);
        engine::blendCursor(grabbed->frame, image);
        const std::vector<std::uint8_t> after = copyOf(grabbed->frame);
        EXPECT_GT(differing(before, after, x, y, 12, 16), 20);
        EXPECT_EQ(differing(before, after, x - 40, y - 40, 36, 36), 0);
    }
}

TEST_F(PortalGnome, EmbeddedPointerFollowsTheCheckBox)
{
    VirtualPointer pointer;
    ASSERT_TRUE(pointer.ok());
    ASSERT_TRUE(pointer.moveTo(500, 300));
    platform::PortalOptions options;
    options.pointerAsMetadata = false;
    auto cast = startCast(options);
    auto grabber = platform::makePortalScreenGrabber(cast);
    auto cursor = platform::makePortalCursorSource(cast);
    ASSERT_TRUE(grabber->embedPointer(true));
    std::string error;
    auto with = grabWhenReady(*grabber, error, 10s);
    ASSERT_TRUE(with) << error;
    const std::vector<std::uint8_t> withPointer = copyOf(with->frame);
    engine::CursorImage image;
    EXPECT_FALSE(cursor->current(image)) << "no metadata in embedded mode";

    // Unticked: the session is opened again without the pointer.
    EXPECT_FALSE(grabber->embedPointer(false));
    auto without = grabWhenReady(*grabber, error, 10s);
    ASSERT_TRUE(without) << error;
    const std::vector<std::uint8_t> withoutPointer = copyOf(without->frame);
    EXPECT_GT(differing(withPointer, withoutPointer, 500, 300, 12, 16), 20);
    EXPECT_EQ(differing(withPointer, withoutPointer, 100, 100, 200, 100), 0);
}

// The ways a running cast ends: the desktop's side goes away (its portal back end ends, and
// mutter stops the cast it ran for it), or the portal session is closed.
void endPortalBackEnd()
{
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                      QStringLiteral("/org/freedesktop/DBus"),
                                                      QStringLiteral("org.freedesktop.DBus"),
                                                      QStringLiteral("GetConnectionUnixProcessID"));
    ask.setArguments({ QStringLiteral("org.freedesktop.impl.portal.desktop.gnome") });
    const QDBusMessage reply = QDBusConnection::sessionBus().call(ask);
    const uint pid = reply.arguments().value(0).toUInt();
    ASSERT_GT(pid, 0u) << qPrintable(reply.errorMessage());
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGTERM), 0);
}

void closePortalSession(const platform::PortalScreenCast& cast)
{
    QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
                                       cast.sessionHandle(),
                                       QStringLiteral("org.freedesktop.portal.Session"),
                                       QStringLiteral("Close")));
}

TEST_F(PortalGnome, EndedCastFailsTheGrabAndTheNextSessionRecovers)
{
    for (const bool byDesktop : { true, false }) {
        SCOPED_TRACE(byDesktop ? "stopped by the desktop" : "portal session closed");
        auto cast = startCast();
        auto grabber = platform::makePortalScreenGrabber(cast);
        std::string error;
        ASSERT_TRUE(grabWhenReady(*grabber, error, 10s)) << error;

        if (byDesktop)
            endPortalBackEnd();
        else
            closePortalSession(*cast);
        std::optional<engine::Error> failure;
        const bool failed = pumpUntil(
            [&] {
                try {
                    grabber->grab();
                    return false;
                } catch (const engine::Error& e) {
                    failure = e;
                    return true;
                }
            },
            5s);
        ASSERT_TRUE(failed) << "grabs went on succeeding after the cast ended";
        EXPECT_EQ(failure->failure(), engine::Failure::ScreenCastInterrupted) << failure->what();

        const auto grabbed = grabWhenReady(*grabber, error, 10s);
        ASSERT_TRUE(grabbed) << error;
        EXPECT_EQ(grabbed->frame.width, Width);
    }
}

// Between timed pictures the stream rests: mutter records nothing. A grab then (the button, a
// hotkey) wakes it and takes a frame recorded after the wake, never the one from before: the
// pointer, drawn into the frames, moved while the stream rested.
TEST_F(PortalGnome, RestingCastWokenByAGrabGivesAFrameFromAfterTheWake)
{
    VirtualPointer pointer;
    ASSERT_TRUE(pointer.ok());
    ASSERT_TRUE(pointer.moveTo(500, 300));
    auto [cast, grabber] = startDrawnCast();
    ASSERT_TRUE(grabber);

    for (const auto& [x, y] : { std::pair{ 800, 500 }, std::pair{ 300, 200 } }) {
        grabber->nextPictureDue(std::nullopt);
        ASSERT_TRUE(pumpUntil([&] { return !cast->stream()->active(); }, 3s))
            << "the stream did not rest with no picture due";
        const std::vector<std::uint8_t> before = copyOf(grabber->grab().frame);
        // The grab woke it; once its frame is in and the screen is quiet it rests again.
        ASSERT_TRUE(pumpUntil([&] { return !cast->stream()->active(); }, 3s))
            << "a grab leaves it resting again";
        ASSERT_TRUE(pointer.moveTo(x, y));
        pumpFor(200ms);

        const platform::GrabbedFrame woken = grabber->grab();
        const std::vector<std::uint8_t> after = copyOf(woken.frame);
        EXPECT_GT(differing(before, after, x, y, 12, 16), 20)
            << "the picture is of the screen before the wake";
        EXPECT_TRUE(pumpUntil([&] { return !cast->stream()->active(); }, 3s))
            << "the stream did not rest again after the grab";
    }
    printWakes(*cast->stream(), "still screen");
}

// A timed picture: the stream rests until shortly before it and is awake with a frame recorded
// after the wake when it falls due, so the grab waits for nothing. The pointer, moved while the
// stream rested, is where it was moved to.
TEST_F(PortalGnome, TimedPictureFindsTheStreamAwakeWithAFreshFrame)
{
    VirtualPointer pointer;
    ASSERT_TRUE(pointer.ok());
    ASSERT_TRUE(pointer.moveTo(500, 300));
    auto [cast, grabber] = startDrawnCast();
    ASSERT_TRUE(grabber);
    std::vector<std::uint8_t> previous = copyOf(grabber->grab().frame);

    for (int picture = 0; picture < 3; ++picture) {
        SCOPED_TRACE(picture);
        const auto due = std::chrono::steady_clock::now() + 3s;
        grabber->nextPictureDue(due);
        ASSERT_TRUE(pumpUntil([&] { return !cast->stream()->active(); }, 2s))
            << "the stream did not rest with the picture 3 s away";
        const int x = 300 + 200 * picture;
        ASSERT_TRUE(pointer.moveTo(x, 400));
        pumpUntil([&] { return std::chrono::steady_clock::now() >= due; }, 5s);

        platform::PipeWireStream& stream = *cast->stream();
        EXPECT_TRUE(stream.active());
        EXPECT_FALSE(stream.awaitingWake()) << "no frame since the wake at the time due";
        engine::FrameView frame;
        std::vector<std::uint8_t> pixels;
        ASSERT_EQ(stream.copyNewest(pixels, frame, 0ms), platform::PipeWireStream::Copy::Copied);
        const std::vector<std::uint8_t> now = copyOf(frame);
        EXPECT_GT(differing(previous, now, x, 400, 12, 16), 20)
            << "the frame is of the screen before the wake";
        previous = now;
    }
    EXPECT_EQ(cast->stream()->recentWakes().size(), 3u);
    printWakes(*cast->stream(), "still screen");
}

// The same on a screen that changes all the time (the pointer, drawn into the frames, moves
// every 10 ms), where mutter answers wakes slowly (the first one up to a second or more) and
// has been seen to leave one unanswered: every picture still gets a frame from after its wake
// within the wait a grab allows, and the stream rests between.
TEST_F(PortalGnome, TimedPicturesOnAChangingScreenGetAFreshFrame)
{
    auto [cast, grabber] = startDrawnCast();
    ASSERT_TRUE(grabber);

    std::atomic<bool> stop{ false };
    std::thread mover([&stop] {
        VirtualPointer pointer;
        pointer.moveTo(300, 300);
        for (int i = 0; !stop; ++i) {
            pointer.moveBy(i % 200 < 100 ? 3.0 : -3.0, 0.0);
            std::this_thread::sleep_for(10ms);
        }
    });
    // Far enough apart for a rest between: its wakes are slower, and so start earlier.
    int onTime = 0;
    for (int picture = 0; picture < 4; ++picture) {
        SCOPED_TRACE(picture);
        const auto due = std::chrono::steady_clock::now() + 4s;
        grabber->nextPictureDue(due);
        pumpUntil([&] { return std::chrono::steady_clock::now() >= due; }, 5s);
        platform::PipeWireStream& stream = *cast->stream();
        onTime += stream.awaitingWake() ? 0 : 1;
        engine::FrameView frame;
        std::vector<std::uint8_t> pixels;
        EXPECT_EQ(stream.copyNewest(pixels, frame, cast->firstFrameWait()),
                  platform::PipeWireStream::Copy::Copied);
        EXPECT_FALSE(stream.wakeStalled());
    }
    stop = true;
    mover.join();
    EXPECT_EQ(cast->stream()->recentWakes().size(), 4u) << "the stream did not rest between";
    std::fprintf(stderr, "changing screen: %d of 4 wakes answered by the time due\n", onTime);
    printWakes(*cast->stream(), "changing screen");
}

// A cast the desktop ends while it rests sends nothing more; it is noticed all the same and
// opened again at the next word of the schedule, before the picture.
TEST_F(PortalGnome, CastEndedWhileRestingIsNoticedAndOpenedAgain)
{
    auto cast = startCast();
    auto grabber = platform::makePortalScreenGrabber(cast);
    std::string error;
    ASSERT_TRUE(grabWhenReady(*grabber, error, 10s)) << error;
    const unsigned first = cast->generation();
    grabber->nextPictureDue(std::chrono::steady_clock::now() + 60s);
    ASSERT_TRUE(pumpUntil([&] { return !cast->stream()->active(); }, 3s));

    endPortalBackEnd();
    EXPECT_TRUE(pumpUntil([&] { return cast->ended(); }, 5s))
        << "the end of a resting cast went unnoticed";
    grabber->nextPictureDue(std::chrono::steady_clock::now() + 59s);
    EXPECT_NE(cast->generation(), first) << "no new cast was opened";
    const auto grabbed = grabWhenReady(*grabber, error, 10s);
    ASSERT_TRUE(grabbed) << error;
    EXPECT_EQ(grabbed->frame.width, Width);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (!std::getenv("DRAVIN_SEEDED_TOKEN")) {
        std::fprintf(stderr, "run this inside tests/wayland/gnome/run-session.sh\n");
        return 2;
    }
    return RUN_ALL_TESTS();
}
