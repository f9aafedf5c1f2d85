#include "fakes/Fakes.h"
#include "fakes/TempDir.h"

#include "app/MainLogic.h"

#include "engine/PicturePath.h"
#include "engine/Utf8Path.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <thread>

using app::ControlId;
namespace fs = std::filesystem;

namespace {

std::string fileStart(const fs::path& path, std::size_t count)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes(count, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

class CaptureTest : public ::testing::Test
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

    fakes::TempDir dir;
    fakes::Rig rig{ dir.path() };
    app::MainLogic logic{ rig.view, rig.services() };
};

TEST_F(CaptureTest, ManualCaptureSavesTodaysPictureAndOpensTheFolder)
{
    rig.clock.advanceMs(400);
    logic.run([&] { logic.btnCapClick(); });
    rig.settle(logic);

    ASSERT_TRUE(rig.view.errors.empty()) << rig.view.errors[0];
    const fs::path picture = today() / engine::utf8Path("14：05：09.jpg");
    ASSERT_TRUE(fs::exists(picture));
    EXPECT_EQ(fileStart(picture, 3), "\xFF\xD8\xFF");
    EXPECT_TRUE(rig.view.minimized);
    EXPECT_EQ(rig.view.message, " 截屏成功 (时间: 14:05:09)");
    // The root ends in "/": the folder path takes no second one.
    ASSERT_EQ(rig.opener.opened.size(), 1u);
    EXPECT_EQ(rig.opener.opened[0], engine::utf8Text(dir.path() / "Pictures") + "/2015-12-21/");
    // The manual capture leaves the schedule alone.
    EXPECT_EQ(logic.FLastCapTime(), engine::NoTimeSentinel);
    EXPECT_EQ(rig.view.countdown, "15");
    // Pointer at (1, 1) drawn, the watermark at the top left.
    EXPECT_EQ(rig.cursor.reads, 1);
    EXPECT_EQ(rig.painter.drawnAt.back(), (std::pair{ 0, 0 }));
}

TEST_F(CaptureTest, ExtensionNamesTheFormatWritten)
{
    const std::pair<int, std::string> cases[] = { { 0, "\xFF\xD8\xFF" },
                                                  { 1, "\x89PNG" },
                                                  { 2, "BM" } };
    for (const auto& [index, magic] : cases) {
        rig.view.setItemIndex(ControlId::cbbPicType, index);
        logic.run([&] { logic.takePicture(rig.clock.now()); });
        rig.settle(logic);
        const fs::path picture =
            today() / engine::utf8Path("14：05：09" + rig.view.itemText(ControlId::cbbPicType));
        EXPECT_EQ(fileStart(picture, magic.size()), magic) << index;
    }
}

TEST_F(CaptureTest, PointerIsLeftOutWhenUnchecked)
{
    rig.view.setChecked(ControlId::chkIncludeCur, false);
    logic.takePicture(rig.clock.now());
    rig.settle(logic);
    EXPECT_EQ(rig.cursor.reads, 0);
    EXPECT_FALSE(rig.grabber.pointerAsked);
}

TEST_F(CaptureTest, PointerDrawnInByTheSystemIsNotDrawnAgain)
{
    rig.grabber.drawsPointer = true;
    logic.takePicture(rig.clock.now());
    rig.settle(logic);
    EXPECT_TRUE(rig.grabber.pointerAsked);
    EXPECT_EQ(rig.cursor.reads, 0);
}

TEST(CaptureFailureTest, IsReportedAndLeavesNoPictureNorMessage)
{
    struct Case
    {
        const char* what;
        void (*arrange)(app::MainLogic& logic, const fs::path& folder);
        const char* errorStart;
    };
    const Case cases[] = {
        { "a file where the folder goes",
          [](app::MainLogic& logic, const fs::path& folder) {
              std::ofstream(folder / "blocker") << "x";
              logic.applyText(ControlId::edtRootSavePath, engine::utf8Text(folder / "blocker"));
          },
          "创建目录失败:" },
        { "quality emptied",
          [](app::MainLogic& logic, const fs::path&) {
              logic.applyText(ControlId::edtPicQuality, "");
          },
          "“”" },
        { "offset emptied",
          [](app::MainLogic& logic, const fs::path&) {
              logic.run([&] { logic.applyText(ControlId::edtMarkHorPix, ""); });
          },
          "“”" },
    };
    for (const Case& c : cases) {
        fakes::TempDir dir;
        fakes::Rig rig(dir.path());
        app::MainLogic logic(rig.view, rig.services());
        logic.run([&] { logic.FormCreate(); });
        rig.settle(logic);
        c.arrange(logic, dir.path());
        rig.view.message.clear();
        rig.view.errors.clear();
        logic.run([&] { logic.takePicture(rig.clock.now()); });
        rig.settle(logic);

        ASSERT_EQ(rig.view.errors.size(), 1u) << c.what;
        EXPECT_EQ(rig.view.errors[0].rfind(c.errorStart, 0), 0u)
            << c.what << ": " << rig.view.errors[0];
        EXPECT_TRUE(rig.view.message.empty()) << c.what;
        EXPECT_FALSE(
            fs::exists(dir.path() / "Pictures" / "2015-12-21" / engine::utf8Path("14：05：09.jpg")))
            << c.what;
    }
}

// The root as the folder chooser and the first start leave it, with its trailing separator:
// the message names today's folder without a doubled one.
TEST(CaptureFailureTest, MessageNamesTheFolderWithSingleSeparators)
{
    fakes::TempDir dir;
    fakes::Rig rig(dir.path());
    app::MainLogic logic(rig.view, rig.services());
    logic.run([&] { logic.FormCreate(); });
    rig.settle(logic);
    std::ofstream(dir.path() / "blocker") << "x";
    const std::string root = engine::utf8Text(dir.path() / "blocker") + "/";
    logic.applyText(ControlId::edtRootSavePath, root);
    rig.view.errors.clear();
    logic.run([&] { logic.takePicture(rig.clock.now()); });
    rig.settle(logic);
    ASSERT_EQ(rig.view.errors.size(), 1u);
    EXPECT_EQ(rig.view.errors[0], "创建目录失败:" + root + "2015-12-21/");
}

TEST_F(CaptureTest, ScheduledPicturesAreNamedByTheNominalChain)
{
    // Interval 15: the countdown shows 15 … 1, the tick that finds 1 takes the picture.
    std::vector<std::string> shown;
    for (int tick = 0; tick < 15; ++tick) {
        rig.clock.advanceMs(tick == 14 ? 1300 : 1000); // the last tick comes late
        rig.intervalTimer.fire();
        rig.settle(logic);
        shown.push_back(rig.view.countdown);
    }
    EXPECT_EQ(shown.front(), "14");
    EXPECT_EQ(shown[13], "1");
    EXPECT_EQ(shown.back(), "15");
    EXPECT_TRUE(fs::exists(today() / engine::utf8Path("14：05：24.jpg")));

    for (int tick = 0; tick < 15; ++tick) {
        rig.clock.advanceMs(1000);
        rig.intervalTimer.fire();
        rig.settle(logic);
    }
    // Exactly 15 s after the first name, though that picture was taken 0.3 s late.
    EXPECT_TRUE(fs::exists(today() / engine::utf8Path("14：05：39.jpg")));
    EXPECT_TRUE(rig.view.errors.empty());
}

// The grabber hears when the next timed picture falls due (so that a source that costs while it
// runs can rest until shortly before): as many seconds after the last tick as the count shows,
// on every tick and change, and nothing once none is scheduled.
TEST_F(CaptureTest, TheGrabberIsToldWhenTheNextTimedPictureIsDue)
{
    using Clock = std::chrono::steady_clock;
    struct Step
    {
        const char* what;
        std::function<void()> act;
        bool ticks;
        std::optional<int> seconds;
    };
    const auto tick = [&] {
        rig.clock.advanceMs(1000);
        rig.intervalTimer.fire();
    };
    const auto interval = [&](const char* text) {
        return [this, text] { logic.applyText(ControlId::edtInterval, text); };
    };
    const auto button = [&] { logic.run([&] { logic.btnControlClick(); }); };
    const std::optional<int> none;
    const Step steps[] = {
        { "a tick", tick, true, 14 },
        { "the interval changed", interval("3"), false, 3 },
        { "a tick", tick, true, 2 },
        { "the tick before the picture", tick, true, 1 },
        { "the picture's tick", tick, true, 3 },
        { "an interval that takes none", interval("0"), false, none },
        { "back to a real interval", interval("60"), false, 60 },
        { "stopped", button, false, none },
        { "started again", button, true, 60 },
    };
    Clock::time_point tickFrom = Clock::now();
    Clock::time_point tickTo = tickFrom;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        rig.grabber.dues.clear();
        const Clock::time_point before = Clock::now();
        step.act();
        rig.settle(logic);
        if (step.ticks) {
            tickFrom = before;
            tickTo = Clock::now();
        }
        ASSERT_FALSE(rig.grabber.dues.empty());
        const std::optional<Clock::time_point> due = rig.grabber.dues.back();
        ASSERT_EQ(due.has_value(), step.seconds.has_value());
        if (step.seconds) {
            EXPECT_GE(*due, tickFrom + std::chrono::seconds(*step.seconds));
            EXPECT_LE(*due, tickTo + std::chrono::seconds(*step.seconds));
        }
    }
    EXPECT_TRUE(fs::exists(today() / engine::utf8Path("14：05：13.jpg")));
}

// Whether a JPEG declares restart intervals (a DRI marker before its scan): pictures
// encoded in bands on several threads do, one-thread ones do not.
bool encodedInBands(const fs::path& path)
{
    const std::string bytes = fileStart(path, 4096);
    for (std::size_t i = 2; i + 1 < bytes.size(); ++i) {
        if (bytes[i] != '\xFF')
            continue;
        if (bytes[i + 1] == '\xDD')
            return true;
        if (bytes[i + 1] == '\xDA')
            return false;
    }
    return false;
}

// A picture on the schedule has an interval to be encoded in: one thread, which costs the
// least CPU, does it well within 15 s even for a full-HD screen. One the user asked for with
// the button is wanted at once: the cores share it.
TEST_F(CaptureTest, ScheduledPicturesStayOnOneThreadAndTheButtonsUseTheCores)
{
    if (std::thread::hardware_concurrency() < 2) {
        GTEST_SKIP() << "one core: every picture is encoded on one thread";
    }
    rig.grabber.width = 1920;
    rig.grabber.height = 1080;
    std::vector<fs::path> scheduled;
    for (const char* name : { "14：05：24.jpg", "14：05：39.jpg" }) {
        for (int tick = 0; tick < 15; ++tick) {
            rig.clock.advanceMs(1000);
            rig.intervalTimer.fire();
            rig.settle(logic);
        }
        scheduled.push_back(today() / engine::utf8Path(name));
    }
    logic.run([&] { logic.btnCapClick(); });
    rig.settle(logic);

    ASSERT_TRUE(rig.view.errors.empty()) << rig.view.errors[0];
    for (const fs::path& picture : scheduled) {
        ASSERT_TRUE(fs::exists(picture)) << picture;
        EXPECT_FALSE(encodedInBands(picture)) << picture;
    }
    const fs::path asked = today() / engine::utf8Path("14：05：39 (2).jpg");
    ASSERT_TRUE(fs::exists(asked));
    EXPECT_TRUE(encodedInBands(asked));
}

// A scheduled write that failed is tried again at the next tick, whatever the interval edit
// holds by then: emptied meanwhile, the retry is still taken (the schedule only complains
// about the edit after its picture).
TEST_F(CaptureTest, TheRetryOfAFailedWriteIsTakenWithTheIntervalEmptied)
{
    const fs::path blocker = dir.path() / "Pictures" / "2015-12-21";
    fs::create_directories(blocker.parent_path());
    std::ofstream(blocker) << "not a folder";
    for (int tick = 0; tick < 15; ++tick) {
        rig.clock.advanceMs(1000);
        rig.intervalTimer.fire();
        if (tick < 14)
            rig.settle(logic);
    }
    logic.applyText(ControlId::edtInterval, "");
    rig.settle(logic);
    ASSERT_EQ(rig.view.errors.size(), 1u) << "the failed write is reported";
    ASSERT_EQ(rig.view.countdown, "1") << "and tried again at the next tick";

    fs::remove(blocker);
    rig.clock.advanceMs(1000);
    rig.intervalTimer.fire();
    rig.settle(logic);
    EXPECT_TRUE(fs::exists(today() / engine::utf8Path("14：05：25.jpg")));
}

TEST_F(CaptureTest, PictureAfterAnIntervalChangeIsNamedWhenTaken)
{
    // Interval 15 from 14:05:09, the first picture at 14:05:24; then the user changes the
    // interval some seconds into the next count. Each tick's second is both the time the
    // picture is taken and the one its name must say.
    struct Case
    {
        const char* note;
        int countedBefore; // ticks before the change
        const char* typed; // typed into the edit; nullptr: one click on the up arrow
        int emptyFor;      // ticks the edit stays empty before `typed` goes in
        std::vector<std::string> names;
    };
    const Case cases[] = {
        { "up arrow 8 s into the count", 8, nullptr, 0, { "14：05：48", "14：06：04" } },
        { "up arrow 1 s into the count", 1, nullptr, 0, { "14：05：41", "14：05：57" } },
        { "up arrow with 1 s left", 14, nullptr, 0, { "14：05：54", "14：06：10" } },
        { "typed 5 with 10 s left", 5, "5", 0, { "14：05：34", "14：05：39" } },
        { "emptied for 2 minutes, then 15", 3, "15", 120, { "14：07：42", "14：07：57" } },
    };
    for (const Case& c : cases) {
        fakes::TempDir caseDir;
        fakes::Rig caseRig{ caseDir.path() };
        app::MainLogic caseLogic{ caseRig.view, caseRig.services() };
        caseLogic.run([&] { caseLogic.FormCreate(); });
        caseRig.settle(caseLogic);
        ASSERT_EQ(caseRig.view.countdown, "15") << c.note;
        const auto tick = [&] {
            caseRig.clock.advanceMs(1000);
            caseLogic.run([&] { caseLogic.tmrIntervalTimer(); });
            caseRig.settle(caseLogic);
        };
        for (int i = 0; i < 15 + c.countedBefore; ++i)
            tick();
        ASSERT_TRUE(fs::exists(caseDir.path() / "Pictures" / "2015-12-21" /
                               engine::utf8Path("14：05：24.jpg")))
            << c.note;
        caseRig.view.message.clear();
        if (c.typed) {
            if (c.emptyFor > 0) {
                caseLogic.applyText(ControlId::edtInterval, "");
                caseRig.settle(caseLogic);
                for (int i = 0; i < c.emptyFor; ++i)
                    tick();
            }
            caseLogic.applyText(ControlId::edtInterval, c.typed);
            caseRig.settle(caseLogic);
        } else {
            caseLogic.upDownClick(ControlId::udInterval, 1);
            caseRig.settle(caseLogic);
        }
        std::vector<std::string> names;
        for (int i = 0; i < 100 && names.size() < c.names.size(); ++i) {
            tick();
            if (caseRig.view.message.rfind(" 截屏成功", 0) == 0) {
                const std::string name = engine::pictureFileName(caseRig.clock.now(), "");
                names.push_back(name);
                caseRig.view.message.clear();
                EXPECT_TRUE(fs::exists(caseDir.path() / "Pictures" / "2015-12-21" /
                                       engine::utf8Path(name + ".jpg")))
                    << c.note << ": " << name;
            }
        }
        EXPECT_EQ(names, c.names) << c.note;
    }
}

TEST_F(CaptureTest, RepeatedFailureWhileItsBoxIsOpenShowsOneBox)
{
    // The same message every second (a root that is a file), and a different one every time.
    const struct
    {
        const char* what;
        bool differentTexts;
    } cases[] = { { "same text", false }, { "different texts", true } };
    for (const auto& c : cases) {
        fakes::TempDir caseDir;
        fakes::Rig caseRig{ caseDir.path() };
        app::MainLogic caseLogic{ caseRig.view, caseRig.services() };
        caseLogic.run([&] { caseLogic.FormCreate(); });
        caseRig.settle(caseLogic);
        if (c.differentTexts) {
            caseRig.grabber.failing = true;
        } else {
            std::ofstream(caseDir.path() / "blocker") << "x";
            caseLogic.applyText(ControlId::edtRootSavePath,
                                engine::utf8Text(caseDir.path() / "blocker"));
        }
        caseLogic.applyText(ControlId::edtInterval, "1");
        caseRig.settle(caseLogic);
        // While the first box is open the timer keeps ticking (a modal loop runs timers).
        int nested = 0;
        caseRig.view.onError = [&] {
            while (nested < 3) {
                ++nested;
                caseRig.clock.advanceMs(1000);
                caseRig.intervalTimer.fire();
                caseRig.settle(caseLogic);
            }
        };
        caseRig.clock.advanceMs(1000);
        caseRig.intervalTimer.fire();
        caseRig.settle(caseLogic);
        EXPECT_EQ(nested, 3) << c.what;
        ASSERT_EQ(caseRig.view.errors.size(), 1u) << c.what;
        // The newest failure and how many went without a box show on the message line.
        if (c.differentTexts) {
            EXPECT_EQ(caseRig.view.errors[0], "无法读取屏幕 #1");
            EXPECT_EQ(caseRig.view.message, "无法读取屏幕 #4（又失败 3 次）");
        }
        // The schedule kept its chain: every tick was a try one second after the last.
        EXPECT_EQ(caseLogic.FLastCapTime(), caseRig.clock.now()) << c.what;
        // Once the box is closed, the next failure is shown again.
        caseRig.view.onError = nullptr;
        caseRig.clock.advanceMs(1000);
        caseRig.intervalTimer.fire();
        caseRig.settle(caseLogic);
        EXPECT_EQ(caseRig.view.errors.size(), 2u) << c.what;
    }
}

TEST(CaptureBoxTest, CaptureFailureBoxClosesOnceACaptureSucceeds)
{
    // A box is open; while it is, captures go on (its modal loop runs timers and keys). A
    // failed capture's box says something that a later success has ended; any other box
    // stays for the user to read.
    struct Case
    {
        const char* note;
        std::function<void(app::MainLogic&, fakes::Rig&)> fail;
        std::function<void(app::MainLogic&, fakes::Rig&)> succeed;
        int closed;
    };
    const auto tick = [](app::MainLogic& logic, fakes::Rig& rig) {
        rig.clock.advanceMs(1000);
        logic.run([&] { logic.tmrIntervalTimer(); });
        rig.settle(logic);
    };
    const auto failingTick = [tick](app::MainLogic& logic, fakes::Rig& rig) {
        rig.grabber.failing = true;
        tick(logic, rig);
    };
    const auto hotkey = [](app::MainLogic& logic, fakes::Rig& rig) {
        rig.hotkeys.onPressed(4);
        rig.settle(logic);
    };
    const Case cases[] = {
        { "scheduled failure, scheduled success", failingTick, tick, 1 },
        { "scheduled failure, hotkey success", failingTick, hotkey, 1 },
        { "hotkey failure, scheduled success",
          [hotkey](app::MainLogic& logic, fakes::Rig& rig) {
              rig.grabber.failing = true;
              hotkey(logic, rig);
          },
          tick,
          1 },
        { "an emptied interval, then a capture",
          [tick](app::MainLogic& logic, fakes::Rig& rig) {
              logic.applyText(ControlId::edtInterval, "");
              tick(logic, rig);
          },
          hotkey,
          0 },
    };
    for (const Case& c : cases) {
        fakes::TempDir dir;
        fakes::Rig rig{ dir.path() };
        app::MainLogic logic{ rig.view, rig.services() };
        logic.run([&] { logic.FormCreate(); });
        rig.settle(logic);
        logic.applyText(ControlId::edtInterval, "1");
        bool inBox = false;
        rig.view.onError = [&] {
            if (inBox)
                return;
            inBox = true;
            rig.grabber.failing = false;
            c.succeed(logic, rig);
            EXPECT_EQ(rig.view.message.rfind(" 截屏成功", 0), 0u) << c.note;
        };
        c.fail(logic, rig);
        EXPECT_TRUE(inBox) << c.note;
        EXPECT_EQ(rig.view.errors.size(), 1u) << c.note;
        EXPECT_EQ(rig.view.closedErrors, c.closed) << c.note;
        // With the box gone, the next failure opens a box again.
        rig.view.onError = nullptr;
        failingTick(logic, rig);
        EXPECT_EQ(rig.view.errors.size(), 2u) << c.note;
    }
}

TEST_F(CaptureTest, HotkeyCaptureIsNamedByThePressAndLeavesTheSchedule)
{
    rig.clock.advanceMs(3000);
    rig.intervalTimer.fire();
    const std::string countdown = rig.view.countdown;
    rig.hotkeys.onPressed(4);
    rig.settle(logic);
    EXPECT_TRUE(fs::exists(today() / engine::utf8Path("14：05：12.jpg")));
    EXPECT_EQ(rig.view.countdown, countdown);
    EXPECT_EQ(logic.FLastCapTime(), engine::NoTimeSentinel);
    EXPECT_TRUE(rig.view.shown);

    rig.hotkeys.onPressed(3);
    EXPECT_FALSE(rig.view.shown);
    rig.hotkeys.onPressed(3);
    EXPECT_TRUE(rig.view.shown);
}

TEST(BlackCaptureTest, FirstOfARunOfBlackPicturesSaysWhyAndAllAreSaved)
{
    // Black, black, grey, near black, black: the first of each black run names the likely
    // cause; every picture is written and no box opens.
    const std::uint8_t shades[] = { 0, 0, 0x80, 8, 0 };
    {
        const fakes::TempDir dir;
        fakes::Rig rig{ dir.path() };
        fakes::QueueDispatcher& dispatcher = rig.dispatcher;
        app::MainLogic logic{ rig.view, rig.services() };
        logic.run([&] { logic.FormCreate(); });
        rig.settle(logic);
        rig.view.messageLog.clear();
        for (const std::uint8_t shade : shades) {
            rig.grabber.shade = shade;
            rig.clock.advanceMs(1000);
            logic.run([&] { logic.hotkeyCapture(); });
            rig.settle(logic);
            logic.waitForWrites();
            dispatcher.runPending();
        }
        const std::string black = "截屏内容全黑：可能已锁屏或截屏被拒 (时间: ";
        const std::vector<std::string> expected = {
            black + "14:05:10)", " 截屏成功 (时间: 14:05:11)", " 截屏成功 (时间: 14:05:12)",
            black + "14:05:13)", " 截屏成功 (时间: 14:05:14)",
        };
        EXPECT_EQ(rig.view.messageLog, expected);
        EXPECT_TRUE(rig.view.errors.empty());
        for (const char* name : { "14：05：10.jpg", "14：05：11.jpg", "14：05：13.jpg" }) {
            EXPECT_TRUE(fs::exists(dir.path() / "Pictures" / "2015-12-21" / engine::utf8Path(name)))
                << name;
        }
    }
}

TEST(CaptureRootTest, RelativeRootIsTakenFromTheExecutablesFolder)
{
    // Whatever folder the program was started from, the pictures land in the same place.
    const fakes::TempDir dir;
    fakes::Rig rig{ dir.path() };
    app::MainLogic logic{ rig.view, rig.services() };
    logic.run([&] { logic.FormCreate(); });
    rig.settle(logic);
    // The browsing window is told of each picture, under the root it browses.
    std::vector<fs::path> written;
    logic.setPictureListener([&](const fs::path& file) { written.push_back(file); });
    const std::pair<std::string, fs::path> cases[] = {
        { "shots", dir.path() / "bin" / "shots" },
        { "./a/b", dir.path() / "bin" / "a" / "b" },
        { engine::utf8Text(dir.path() / "abs"), dir.path() / "abs" },
    };
    for (const auto& [root, folder] : cases) {
        logic.applyText(ControlId::edtRootSavePath, root);
        logic.run([&] { logic.takePicture(rig.clock.now()); });
        rig.settle(logic);
        EXPECT_TRUE(fs::exists(folder / "2015-12-21" / engine::utf8Path("14：05：09.jpg"))) << root;
        ASSERT_FALSE(written.empty()) << root;
        EXPECT_EQ(written.back().lexically_normal(),
                  (folder / "2015-12-21" / engine::utf8Path("14：05：09.jpg")).lexically_normal())
            << root;
        EXPECT_EQ(written.back().parent_path().parent_path().lexically_normal(),
                  logic.rootFolder().lexically_normal())
            << root;
        rig.view.message.clear();
        logic.btnOpenRootFolderClick();
        rig.settle(logic);
        EXPECT_TRUE(rig.view.message.empty()) << root;
        EXPECT_EQ(engine::utf8Path(rig.opener.opened.back()).lexically_normal(),
                  folder.lexically_normal())
            << root;
    }
    EXPECT_TRUE(rig.view.errors.empty()) << rig.view.errors.front();
}

} // namespace
