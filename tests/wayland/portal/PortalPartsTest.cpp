#include "engine/Error.h"
#include "fakes/TempDir.h"
#include "platform/wayland/PipeWireFormats.h"
#include "platform/wayland/PortalGlobalHotkeys.h"
#include "platform/wayland/PortalScreenCast.h"
#include "platform/wayland/PortalScreenGrabber.h"
#include "platform/wayland/RestoreToken.h"

#include <QCoreApplication>

#include <gtest/gtest.h>
#include <spa/param/video/raw.h>

#include <fstream>

namespace {

// What a desktop says it bound a shortcut to, read against the key that was asked for.
TEST(PortalShortcuts, TriggerDescriptionNamesTheKeyAskedFor)
{
    struct Case
    {
        const char* description;
        int functionKey;
        bool matches;
    };
    const Case cases[] = {
        { "Ctrl+F4", 4, true },
        { "CTRL+F4", 4, true },
        { "Ctrl + F4", 4, true },
        { "Control+F12", 12, true },
        { "Meta+A, Ctrl+F5", 5, true },
        { "", 4, false },         // bound without a key: another action holds it
        { "Ctrl+F3", 4, false },  // given another key
        { "Ctrl+F1", 11, false }, // a prefix is not the key
        { "Ctrl+F11", 1, false },
        { "Alt+F4", 4, false },
        { "Ctrl+Shift+F4", 4, false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::PortalGlobalHotkeys::describesTrigger(QString::fromUtf8(c.description),
                                                                  c.functionKey),
                  c.matches)
            << c.description << " / F" << c.functionKey;
    }
}

// Every offered format, one 2 × 2 picture with a padded stride: each pixel lands as B, G, R
// in the frame, whatever order the producer used.
TEST(PortalFrames, EveryOfferedFormatConvertsToBgrx)
{
    struct Case
    {
        std::uint32_t format;
        // Byte positions of (B, G, R) in the source pixel.
        int b, g, r;
    };
    const Case cases[] = {
        { SPA_VIDEO_FORMAT_BGRx, 0, 1, 2 }, { SPA_VIDEO_FORMAT_BGRA, 0, 1, 2 },
        { SPA_VIDEO_FORMAT_RGBx, 2, 1, 0 }, { SPA_VIDEO_FORMAT_RGBA, 2, 1, 0 },
        { SPA_VIDEO_FORMAT_xRGB, 3, 2, 1 }, { SPA_VIDEO_FORMAT_ARGB, 3, 2, 1 },
        { SPA_VIDEO_FORMAT_xBGR, 1, 2, 3 }, { SPA_VIDEO_FORMAT_ABGR, 1, 2, 3 },
    };
    ASSERT_EQ(platform::offeredVideoFormats().size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        platform::PixelLayout layout;
        ASSERT_TRUE(platform::pixelLayoutOf(c.format, layout));
        constexpr std::size_t stride = 12; // two pixels and 4 bytes of padding
        std::uint8_t src[stride * 2] = {};
        for (int i = 0; i < 4; ++i) {
            std::uint8_t* p = src + static_cast<std::size_t>(i / 2) * stride +
                              static_cast<std::size_t>(i % 2) * 4;
            p[c.b] = static_cast<std::uint8_t>(10 + i);
            p[c.g] = static_cast<std::uint8_t>(20 + i);
            p[c.r] = static_cast<std::uint8_t>(30 + i);
        }
        std::uint8_t out[16];
        std::fill(std::begin(out), std::end(out), std::uint8_t{ 0x77 });
        platform::convertToBgrx(src, stride, layout, { out, 2, 2, 8 });
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(out[i * 4 + 0], 10 + i);
            EXPECT_EQ(out[i * 4 + 1], 20 + i);
            EXPECT_EQ(out[i * 4 + 2], 30 + i);
        }
    }
    platform::PixelLayout unused;
    EXPECT_FALSE(platform::pixelLayoutOf(SPA_VIDEO_FORMAT_NV12, unused));
}

// mutter sends RGBA; the blend wants premultiplied ARGB32.
TEST(PortalFrames, PointerBitmapBecomesPremultipliedArgb)
{
    platform::PixelLayout rgba;
    ASSERT_TRUE(platform::pixelLayoutOf(SPA_VIDEO_FORMAT_RGBA, rgba));
    std::vector<std::uint32_t> out;

    // Already premultiplied (no channel above alpha): kept as it is.
    const std::uint8_t pre[] = { 0x40, 0x20, 0x10, 0x80, 0, 0, 0, 0 };
    platform::cursorToPremultipliedArgb(pre, 8, rgba, 2, 1, out);
    EXPECT_EQ(out, (std::vector<std::uint32_t>{ 0x80402010u, 0u }));

    // Straight alpha (white at half alpha): multiplied.
    const std::uint8_t straight[] = { 0xFF, 0xFF, 0xFF, 0x80, 0xFF, 0x00, 0x00, 0xFF };
    platform::cursorToPremultipliedArgb(straight, 8, rgba, 2, 1, out);
    EXPECT_EQ(out, (std::vector<std::uint32_t>{ 0x80808080u, 0xFFFF0000u }));

    // No alpha channel: opaque.
    platform::PixelLayout bgrx;
    ASSERT_TRUE(platform::pixelLayoutOf(SPA_VIDEO_FORMAT_BGRx, bgrx));
    const std::uint8_t opaque[] = { 0x01, 0x02, 0x03, 0x00 };
    platform::cursorToPremultipliedArgb(opaque, 4, bgrx, 1, 1, out);
    EXPECT_EQ(out, (std::vector<std::uint32_t>{ 0xFF030201u }));
}

TEST(PortalGrant, TokenFileRoundTripAndRejectsAnythingElse)
{
    fakes::TempDir dir;
    const std::filesystem::path file = dir.path() / "sub" / "dir" / "screencast-restore-token";
    EXPECT_EQ(platform::readRestoreToken(file), "");

    const std::string token = "6f1c2a9e-41d0-4c55-9a2b-0f3e1d2c3b4a";
    platform::writeRestoreToken(file, token); // creates the folders
    EXPECT_EQ(platform::readRestoreToken(file), token);
    platform::writeRestoreToken(file, "second");
    EXPECT_EQ(platform::readRestoreToken(file), "second");

    // A damaged or foreign file means no grant (the desktop asks again), never a bad call.
    for (const std::string& text : { std::string("two words\n"),
                                     std::string("line\nline\n"),
                                     std::string(600, 'a'),
                                     std::string("\xE4\xB8\xAD"),
                                     std::string("\n") }) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        EXPECT_EQ(platform::readRestoreToken(file), "") << text;
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "tok\r\n";
    EXPECT_EQ(platform::readRestoreToken(file), "tok");
}

TEST(PortalGrant, TokenIsPrivateAndNeverWrittenThroughALink)
{
    fakes::TempDir dir;
    const std::filesystem::path file = dir.path() / "screencast-restore-token";
    const auto mode = [&] {
        return std::filesystem::status(file).permissions() & std::filesystem::perms::all;
    };
    platform::writeRestoreToken(file, "first");
    EXPECT_EQ(mode(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::filesystem::permissions(file, std::filesystem::perms(0644));
    platform::writeRestoreToken(file, "second");
    EXPECT_EQ(mode(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    const std::filesystem::path victim = dir.path() / "victim";
    std::ofstream(victim) << "the user's own file\n";
    std::filesystem::remove(file);
    std::filesystem::create_symlink(victim, file);
    EXPECT_THROW(platform::writeRestoreToken(file, "third"), engine::Error);
    std::ifstream in(victim);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "the user's own file");
}

} // namespace

namespace {

// Without a session bus every grab fails with the reason, and each failed grab asks again,
// so a bus and portal that come up later are found.
TEST(PortalSession, NoBusFailsEachGrabWithTheReasonAndTriesAgain)
{
    int argc = 1;
    char name[] = "portal-test";
    char* argv[] = { name, nullptr };
    QCoreApplication app(argc, argv);
    fakes::TempDir dir;
    platform::PortalOptions options;
    options.tokenFile = dir.path() / "token";
    auto cast = std::make_shared<platform::PortalScreenCast>(
        options,
        QDBusConnection::connectToBus(QStringLiteral("unix:path=") +
                                          QString::fromStdString((dir.path() / "no-bus").string()),
                                      QStringLiteral("no-bus")));
    platform::PortalScreenGrabber grabber(cast);

    for (int attempt = 0; attempt < 3; ++attempt) {
        const unsigned sessions = cast->generation();
        try {
            grabber.grab();
            ADD_FAILURE() << "a grab without a portal returned a picture";
        } catch (const engine::Error& e) {
            EXPECT_EQ(e.failure(), engine::Failure::NoSessionBus) << e.what();
        }
        EXPECT_EQ(cast->generation(), sessions + 1);
        EXPECT_EQ(cast->state(), platform::PortalScreenCast::State::Failed);
    }
    EXPECT_FALSE(std::filesystem::exists(options.tokenFile));
}

} // namespace
