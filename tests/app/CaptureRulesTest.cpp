#include "fakes/Fakes.h"
#include "fakes/TempDir.h"

#include "app/FormCommands.h"
#include "app/MainLogic.h"

#include "engine/PictureDecoder.h"
#include "engine/Utf8Path.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

using app::ControlId;
namespace fs = std::filesystem;

namespace {

// A program started on Monday 2015-12-21 at 14:05:09 with the fakes' desktop, which offers
// every source and has nothing to say until a test sets it.
class CaptureRulesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        logic.run([&] { logic.FormCreate(); });
        rig.settle(logic);
        ASSERT_TRUE(rig.view.errors.empty());
        rig.view.message.clear();
    }

    fs::path today() const { return dir.path() / "Pictures" / "2015-12-21"; }
    std::size_t pictures() const
    {
        return fs::exists(today()) ? static_cast<std::size_t>(std::distance(
                                         fs::directory_iterator(today()), fs::directory_iterator()))
                                   : 0;
    }

    fakes::TempDir dir;
    fakes::Rig rig{ dir.path() };
    app::MainLogic logic{ rig.view, rig.services() };
};

platform::ForegroundWindow window(const std::string& title,
                                  const std::string& program,
                                  std::optional<platform::ScreenRect> frame = std::nullopt)
{
    return { title, program, frame };
}

TEST(CaptureRulesTableTest, EachRuleSkipsTimedAndHotkeyPicturesWithItsReason)
{
    const std::string locked = " 屏幕已锁定，已跳过截屏 (时间: 14:05:09)";
    const std::string idle = " 用户空闲，已跳过截屏 (时间: 14:05:09)";
    const std::string hours = " 不在截屏时段，已跳过 (时间: 14:05:09)";
    const std::string excluded = " 排除窗口在前台，已跳过 (时间: 14:05:09)";
    const std::string saved = " 截屏成功 (时间: 14:05:09)";
    struct Case
    {
        const char* what;
        std::function<void(fakes::Rig&, app::MainLogic&)> arrange;
        std::string message;
    };
    const Case cases[] = {
        { "nothing set", [](fakes::Rig&, app::MainLogic&) {}, saved },
        { "locked: skipped by default",
          [](fakes::Rig& r, app::MainLogic&) { r.lock.isLocked = true; },
          locked },
        { "locked, guard turned off",
          [](fakes::Rig& r, app::MainLogic& l) {
              r.lock.isLocked = true;
              l.applyChecked(ControlId::chkSkipLocked, false);
          },
          saved },
        { "idle past the minutes",
          [](fakes::Rig& r, app::MainLogic& l) {
              l.applyText(ControlId::edtIdleMinutes, "5");
              r.idle.away = true;
          },
          idle },
        { "away, but no minutes set",
          [](fakes::Rig& r, app::MainLogic&) { r.idle.away = true; },
          saved },
        { "inside the hours",
          [](fakes::Rig&, app::MainLogic& l) {
              l.applyText(ControlId::edtCaptureFrom, "09:00");
              l.applyText(ControlId::edtCaptureTo, "18:00");
          },
          saved },
        { "before the hours",
          [](fakes::Rig&, app::MainLogic& l) {
              l.applyText(ControlId::edtCaptureFrom, "15:00");
              l.applyText(ControlId::edtCaptureTo, "18:00");
          },
          hours },
        { "a night range at noon",
          [](fakes::Rig&, app::MainLogic& l) {
              l.applyText(ControlId::edtCaptureFrom, "22:00");
              l.applyText(ControlId::edtCaptureTo, "06:00");
          },
          hours },
        { "Monday unticked",
          [](fakes::Rig&, app::MainLogic& l) { l.applyChecked(ControlId::chkDay1, false); },
          hours },
        { "excluded title in front, any case",
          [](fakes::Rig& r, app::MainLogic& l) {
              l.applyText(ControlId::edtExcludeWindows, "银行|keepass");
              r.foreground.window = window("Passwords - KeePassXC", "keepassxc");
          },
          excluded },
        { "excluded program in front",
          [](fakes::Rig& r, app::MainLogic& l) {
              l.applyText(ControlId::edtExcludeWindows, " Signal ");
              r.foreground.window = window("Note to self", "signal-desktop");
          },
          excluded },
        { "another window in front",
          [](fakes::Rig& r, app::MainLogic& l) {
              l.applyText(ControlId::edtExcludeWindows, "keepass||");
              r.foreground.window = window("Terminal", "xterm");
          },
          saved },
        { "mask only, but the desktop gives no frame",
          [](fakes::Rig& r, app::MainLogic& l) {
              l.applyText(ControlId::edtExcludeWindows, "keepass");
              l.applyChecked(ControlId::chkExcludeMaskOnly, true);
              r.foreground.window = window("KeePassXC", "keepassxc");
          },
          excluded },
        { "mask only, with a frame",
          [](fakes::Rig& r, app::MainLogic& l) {
              l.applyText(ControlId::edtExcludeWindows, "keepass");
              l.applyChecked(ControlId::chkExcludeMaskOnly, true);
              r.foreground.window = window("KeePassXC", "keepassxc", { { 4, 4, 8, 8 } });
          },
          saved },
        // The first that applies says why.
        { "locked outside the hours",
          [](fakes::Rig& r, app::MainLogic& l) {
              r.lock.isLocked = true;
              l.applyText(ControlId::edtCaptureFrom, "15:00");
              l.applyText(ControlId::edtCaptureTo, "18:00");
          },
          hours },
    };
    for (const bool hotkey : { false, true }) {
        for (const Case& c : cases) {
            fakes::TempDir caseDir;
            fakes::Rig caseRig{ caseDir.path() };
            app::MainLogic caseLogic{ caseRig.view, caseRig.services() };
            caseLogic.run([&] { caseLogic.FormCreate(); });
            caseRig.settle(caseLogic);
            c.arrange(caseRig, caseLogic);
            caseRig.view.messageLog.clear();
            if (hotkey) {
                caseLogic.run([&] { caseLogic.hotkeyCapture(); });
            } else {
                // The schedule's first picture of a 15-second interval, named when taken.
                caseRig.clock.advanceMs(-15000);
                for (int tick = 0; tick < 15; ++tick) {
                    caseRig.clock.advanceMs(1000);
                    caseLogic.run([&] { caseLogic.tmrIntervalTimer(); });
                }
            }
            caseRig.settle(caseLogic);
            const std::string how = std::string(c.what) + (hotkey ? " (hotkey)" : " (timed)");
            EXPECT_TRUE(caseRig.view.errors.empty()) << how;
            ASSERT_FALSE(caseRig.view.messageLog.empty()) << how;
            EXPECT_EQ(caseRig.view.messageLog.back(), c.message) << how;
            const fs::path picture =
                caseDir.path() / "Pictures" / "2015-12-21" / engine::utf8Path("14：05：09.jpg");
            EXPECT_EQ(fs::exists(picture), c.message == saved) << how;
            if (!hotkey) {
                // A skipped slot is still a slot: the chain goes on from it.
                EXPECT_EQ(caseLogic.FLastCapTime(), caseRig.clock.now()) << how;
            }
        }
    }
}

TEST_F(CaptureRulesTest, ManualPictureIsNeverSkipped)
{
    rig.lock.isLocked = true;
    rig.idle.away = true;
    logic.applyText(ControlId::edtIdleMinutes, "1");
    logic.applyText(ControlId::edtCaptureFrom, "15:00");
    logic.applyText(ControlId::edtCaptureTo, "16:00");
    logic.applyText(ControlId::edtExcludeWindows, "xterm");
    rig.foreground.window = window("xterm", "xterm");
    logic.run([&] { logic.btnCapClick(); });
    rig.settle(logic);
    EXPECT_EQ(rig.view.message, " 截屏成功 (时间: 14:05:09)");
    EXPECT_EQ(pictures(), 1u);
    // Nothing was asked of the desktop for it.
    EXPECT_EQ(rig.foreground.asked, 0);
    EXPECT_EQ(rig.idle.asked, 0);
}

TEST_F(CaptureRulesTest, CommandCaptureIsAnsweredWithTheReasonAndNoBox)
{
    rig.lock.isLocked = true;
    std::vector<std::string> answers;
    logic.commandCapture([&](const std::string& failure) { answers.push_back(failure); });
    rig.settle(logic);
    EXPECT_EQ(answers, std::vector<std::string>{ "屏幕已锁定，已跳过截屏 (时间: 14:05:09)" });
    EXPECT_TRUE(rig.view.errors.empty());
    EXPECT_EQ(pictures(), 0u);
}

TEST_F(CaptureRulesTest, IdleSourceWatchesTheMinutesSet)
{
    EXPECT_EQ(rig.idle.watched, std::chrono::milliseconds(0));
    logic.applyText(ControlId::edtIdleMinutes, "7");
    EXPECT_EQ(rig.idle.watched, std::chrono::minutes(7));
    logic.applyText(ControlId::edtIdleMinutes, "");
    EXPECT_EQ(rig.idle.watched, std::chrono::milliseconds(0));

    // A stored value is watched from the start.
    fakes::TempDir other;
    fakes::Rig otherRig{ other.path() };
    std::ofstream(other.path() / "bin" / "Config.ini") << "[Main]\nIdleMinutes=12\n";
    app::MainLogic otherLogic{ otherRig.view, otherRig.services() };
    otherLogic.run([&] { otherLogic.FormCreate(); });
    EXPECT_EQ(otherRig.idle.watched, std::chrono::minutes(12));
}

TEST_F(CaptureRulesTest, OutsideTheHoursTheCountdownRestsAndTheChainResumesOnItsSlots)
{
    // The schedule runs from 14:05:09 every 15 s; pictures only from 14:06 on.
    logic.applyText(ControlId::edtCaptureFrom, "14:06");
    logic.applyText(ControlId::edtCaptureTo, "18:00");
    EXPECT_EQ(rig.view.countdown, "--");
    EXPECT_EQ(app::trayToolTip(true, logic.countdownText(), ""),
              "Dravin自动定时截屏软件 D2015.12\n定时截屏：不在截屏时段");
    std::vector<std::string> countdowns;
    for (int tick = 0; tick < 75; ++tick) {
        rig.clock.advanceMs(1000);
        logic.run([&] { logic.tmrIntervalTimer(); });
        rig.settle(logic);
        countdowns.push_back(rig.view.countdown);
    }
    // 14:05:10 … 14:05:59 rest; from 14:06:00 the count shows.
    EXPECT_EQ(countdowns[49], "--");
    EXPECT_NE(countdowns[50], "--");
    EXPECT_TRUE(rig.view.errors.empty());
    // The slots 14:05:24, :39, :54 were skipped; 14:06:09 and 14:06:24 are on the chain.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(today())) {
        names.push_back(engine::utf8Text(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{ "14：06：09.jpg", "14：06：24.jpg" }));
    const std::string skipped = " 不在截屏时段，已跳过 (时间: ";
    EXPECT_EQ(std::count_if(rig.view.messageLog.begin(),
                            rig.view.messageLog.end(),
                            [&](const std::string& m) { return m.rfind(skipped, 0) == 0; }),
              3);

    // Stopped, the countdown shows the interval as it always did.
    logic.applyText(ControlId::edtCaptureFrom, "20:00");
    logic.run([&] { logic.btnControlClick(); });
    EXPECT_EQ(rig.view.countdown, "15");
}

TEST(CaptureRulesTableTest, ControlsOfSourcesTheDesktopDoesNotOfferAreDisabledWithAHint)
{
    struct Case
    {
        bool idle;
        bool lock;
        bool foreground;
        bool geometry;
        std::vector<ControlId> disabled;
    };
    const Case cases[] = {
        { true, true, true, true, {} },
        { false,
          false,
          false,
          false,
          { ControlId::edtIdleMinutes,
            ControlId::udIdleMinutes,
            ControlId::chkSkipLocked,
            ControlId::edtExcludeWindows,
            ControlId::chkExcludeMaskOnly } },
        { true, true, true, false, { ControlId::chkExcludeMaskOnly } },
        { false, true, true, true, { ControlId::edtIdleMinutes, ControlId::udIdleMinutes } },
    };
    for (const Case& c : cases) {
        fakes::TempDir caseDir;
        fakes::Rig caseRig{ caseDir.path() };
        caseRig.idle.offered = c.idle;
        caseRig.lock.offered = c.lock;
        caseRig.foreground.offered = c.foreground;
        caseRig.foreground.geometry = c.geometry;
        app::MainLogic caseLogic{ caseRig.view, caseRig.services() };
        caseLogic.run([&] { caseLogic.FormCreate(); });
        // The text index's button waits for its box, whatever the desktop offers.
        std::set<ControlId> disabled = caseRig.view.disabled;
        EXPECT_EQ(disabled.erase(ControlId::btnIndexExisting), 1u);
        EXPECT_EQ(disabled, std::set<ControlId>(c.disabled.begin(), c.disabled.end()));
        for (const ControlId id : c.disabled) {
            EXPECT_NE(caseRig.view.hints[id].find("当前桌面不提供"), std::string::npos);
        }
        // The lock guard stays on even where it cannot act: nothing is written for it.
        EXPECT_TRUE(caseRig.view.checked(ControlId::chkSkipLocked));
    }
}

TEST(CaptureRulesSettingsTest, RulesRoundTripAndAFirstStartWritesNoneOfThem)
{
    fakes::TempDir dir;
    std::string written;
    {
        fakes::Rig rig{ dir.path() };
        app::MainLogic logic{ rig.view, rig.services() };
        logic.run([&] { logic.FormCreate(); });
        rig.settle(logic);
        const std::string first = rig.configText();
        for (const char* key : { "IdleMinutes",
                                 "SkipLocked",
                                 "CaptureFrom",
                                 "CaptureTo",
                                 "CaptureDays",
                                 "ExcludeWindows",
                                 "ExcludeMaskOnly",
                                 "MaskRects" }) {
            EXPECT_EQ(first.find(key), std::string::npos) << key;
        }
        logic.applyText(ControlId::edtIdleMinutes, "10");
        logic.applyChecked(ControlId::chkSkipLocked, false);
        logic.applyText(ControlId::edtCaptureFrom, "22:00");
        logic.applyText(ControlId::edtCaptureTo, "06:30");
        logic.applyChecked(ControlId::chkDay6, false);
        logic.applyChecked(ControlId::chkDay7, false);
        logic.applyText(ControlId::edtExcludeWindows, "KeePassXC|网上银行");
        logic.applyChecked(ControlId::chkExcludeMaskOnly, true);
        logic.applyText(ControlId::edtMaskRects, "0,0,100,30;10,700,400,68");
        written = rig.configText();
        EXPECT_TRUE(rig.view.errors.empty());
    }
    const std::string tail = written.substr(written.find("IdleMinutes"));
    EXPECT_EQ(tail,
              "IdleMinutes=10\n"
              "SkipLocked=False\n"
              "CaptureFrom=22:00\n"
              "CaptureTo=06:30\n"
              "CaptureDays=1111100\n"
              "ExcludeWindows=KeePassXC|网上银行\n"
              "ExcludeMaskOnly=True\n"
              "MaskRects=0,0,100,30;10,700,400,68\n");

    fakes::Rig rig{ dir.path() };
    app::MainLogic logic{ rig.view, rig.services() };
    logic.run([&] { logic.FormCreate(); });
    rig.settle(logic);
    EXPECT_EQ(rig.view.text(ControlId::edtIdleMinutes), "10");
    EXPECT_FALSE(rig.view.checked(ControlId::chkSkipLocked));
    EXPECT_EQ(rig.view.text(ControlId::edtCaptureFrom), "22:00");
    EXPECT_EQ(rig.view.text(ControlId::edtCaptureTo), "06:30");
    EXPECT_TRUE(rig.view.checked(ControlId::chkDay5));
    EXPECT_FALSE(rig.view.checked(ControlId::chkDay6));
    EXPECT_FALSE(rig.view.checked(ControlId::chkDay7));
    EXPECT_EQ(rig.view.text(ControlId::edtExcludeWindows), "KeePassXC|网上银行");
    EXPECT_TRUE(rig.view.checked(ControlId::chkExcludeMaskOnly));
    EXPECT_EQ(rig.view.text(ControlId::edtMaskRects), "0,0,100,30;10,700,400,68");
    // Loading left the file as it was.
    EXPECT_EQ(rig.configText(), written);
}

TEST(CaptureRulesSettingsTest, MalformedStoredValuesReadAsOffAndLoadingGoesOn)
{
    const struct
    {
        const char* line;
        ControlId control;
        const char* fallback; // a text, or "0"/"1" for a check box
    } cases[] = {
        { "IdleMinutes=-5", ControlId::edtIdleMinutes, "0" },
        { "IdleMinutes=soon", ControlId::edtIdleMinutes, "0" },
        { "SkipLocked=maybe", ControlId::chkSkipLocked, "1" },
        { "CaptureFrom=25:00", ControlId::edtCaptureFrom, "" },
        { "CaptureTo=6pm", ControlId::edtCaptureTo, "" },
        { "CaptureDays=11111", ControlId::chkDay7, "1" },
        { "CaptureDays=1111121", ControlId::chkDay6, "1" },
        { "ExcludeMaskOnly=2x", ControlId::chkExcludeMaskOnly, "0" },
        { "MaskRects=1,2,3", ControlId::edtMaskRects, "" },
        { "MaskRects=-10,0,5,5", ControlId::edtMaskRects, "" },
        { "MaskRects=0,0,1,1;0,0,1,1;0,0,1,1;0,0,1,1;0,0,1,1;0,0,1,1;0,0,1,1;0,0,1,1;0,0,1,1",
          ControlId::edtMaskRects,
          "" },
    };
    for (const auto& c : cases) {
        fakes::TempDir dir;
        fakes::Rig rig(dir.path());
        std::ofstream(dir.path() / "bin" / "Config.ini") << "[Main]\n"
                                                         << c.line << "\nExcludeWindows=xterm\n";
        app::MainLogic logic(rig.view, rig.services());
        logic.run([&] { logic.FormCreate(); });
        rig.settle(logic);
        const std::string key = std::string(c.line).substr(0, std::string(c.line).find('='));
        EXPECT_TRUE(rig.view.errors.empty()) << c.line;
        EXPECT_EQ(rig.view.message, "设置 " + key + " 的值无效，已按默认值使用") << c.line;
        if (rig.view.checks.count(c.control)) {
            EXPECT_EQ(rig.view.checked(c.control), std::string(c.fallback) == "1") << c.line;
        } else {
            EXPECT_EQ(rig.view.text(c.control), c.fallback) << c.line;
        }
        // Later keys are loaded, and a timed picture is taken as with the defaults.
        EXPECT_EQ(rig.view.text(ControlId::edtExcludeWindows), "xterm") << c.line;
        logic.run([&] { logic.hotkeyCapture(); });
        rig.settle(logic);
        EXPECT_EQ(rig.view.message, " 截屏成功 (时间: 14:05:09)") << c.line;
    }
}

// The picture as saved: every pixel, read back from a lossless file.
engine::DecodedPicture savedPicture(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes{ std::istreambuf_iterator<char>(in), {} };
    auto decoded = engine::decodePicture(bytes, 10000, 10000);
    return decoded ? *decoded : engine::DecodedPicture{};
}

std::uint8_t shadeAt(const engine::DecodedPicture& picture, int x, int y)
{
    return picture.pixels[static_cast<std::size_t>(y * picture.width + x) * 4];
}

TEST_F(CaptureRulesTest, MasksAreBlackInThePictureUnderTheWatermark)
{
    // The fake screen is 64 × 48 of grey 0x80 at (8, 6) of the desktop; the fake watermark
    // is a white box over the top 16 rows; the pointer is left out.
    rig.grabber.left = 8;
    rig.grabber.top = 6;
    rig.view.setChecked(ControlId::chkIncludeCur, false);
    rig.view.setItemIndex(ControlId::cbbPicType, 1);
    logic.applyText(ControlId::edtMaskRects, "0,0,10,20;30,30,6,4");
    logic.applyText(ControlId::edtExcludeWindows, "secret");
    logic.applyChecked(ControlId::chkExcludeMaskOnly, true);
    // The window's frame is in desktop coordinates: (48, 26) is picture pixel (40, 20).
    rig.foreground.window = window("Secret notes", "editor", { { 48, 26, 100, 4 } });
    logic.run([&] { logic.hotkeyCapture(); });
    rig.settle(logic);
    ASSERT_EQ(rig.view.message, " 截屏成功 (时间: 14:05:09)");

    const engine::DecodedPicture picture =
        savedPicture(today() / engine::utf8Path("14：05：09.png"));
    ASSERT_EQ(picture.width, 64);
    ASSERT_EQ(picture.height, 48);
    struct Probe
    {
        int x;
        int y;
        std::uint8_t shade;
        const char* what;
    };
    const Probe probes[] = {
        { 5, 5, 0xFF, "the watermark over a mask" },
        { 5, 17, 0x00, "the first mask below the watermark" },
        { 9, 19, 0x00, "the first mask's last pixel" },
        { 10, 19, 0x80, "right of the first mask" },
        { 5, 20, 0x80, "below the first mask" },
        { 30, 30, 0x00, "the second mask" },
        { 35, 33, 0x00, "the second mask's last pixel" },
        { 36, 33, 0x80, "right of the second mask" },
        { 40, 20, 0x00, "the window, moved into the picture" },
        { 63, 23, 0x00, "the window, cut at the picture's edge" },
        { 39, 20, 0x80, "left of the window" },
        { 40, 24, 0x80, "below the window" },
        { 50, 40, 0x80, "elsewhere" },
    };
    for (const Probe& p : probes) {
        EXPECT_EQ(shadeAt(picture, p.x, p.y), p.shade) << p.what;
    }

    // The manual button keeps the fixed areas but asks nothing about the window.
    rig.clock.advanceMs(1000);
    logic.run([&] { logic.takePicture(rig.clock.now()); });
    rig.settle(logic);
    const engine::DecodedPicture manual =
        savedPicture(today() / engine::utf8Path("14：05：10.png"));
    ASSERT_EQ(manual.width, 64);
    EXPECT_EQ(shadeAt(manual, 30, 30), 0x00);
    EXPECT_EQ(shadeAt(manual, 40, 20), 0x80);
}

TEST_F(CaptureRulesTest, ChangeInsideAMaskIsNoChangeForSkipUnchanged)
{
    logic.applyChecked(ControlId::chkSkipUnchanged, true);
    logic.applyText(ControlId::edtMaskRects, "0,0,64,24");
    logic.run([&] { logic.hotkeyCapture(); });
    rig.settle(logic);
    ASSERT_EQ(pictures(), 1u);

    rig.grabber.paint = [](std::vector<std::uint8_t>& pixels) {
        pixels[4 * (64 * 10 + 10)] = 0x10; // inside the mask
    };
    rig.clock.advanceMs(15000);
    for (int tick = 0; tick < 15; ++tick) {
        logic.run([&] { logic.tmrIntervalTimer(); });
    }
    rig.settle(logic);
    EXPECT_EQ(rig.view.message.rfind(" 画面无变化，未保存", 0), 0u) << rig.view.message;
    EXPECT_EQ(pictures(), 1u);
}

} // namespace
