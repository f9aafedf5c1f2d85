#include "fakes/Fakes.h"
#include "fakes/TempDir.h"

#include "app/MainLogic.h"

#include "engine/Utf8Path.h"

#include <gtest/gtest.h>

#include <fstream>

using app::ControlId;
namespace fs = std::filesystem;

namespace {

// The window logic with pictures written and today's folder deleted on other threads; what
// they post back runs when the test says.
class BackgroundTest : public ::testing::Test
{
protected:
    BackgroundTest()
    {
        app::MainServices services = rig.services();
        services.dispatcher = &dispatcher;
        logic = std::make_unique<app::MainLogic>(rig.view, std::move(services));
        logic->run([&] { logic->FormCreate(); });
        rig.view.message.clear();
        rig.view.messageLog.clear();
    }

    fs::path today() const { return dir.path() / "Pictures" / "2015-12-21"; }
    fs::path picture(const std::string& time) const
    {
        return today() / engine::utf8Path(time + ".jpg");
    }
    std::vector<std::string> leftovers() const
    {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(today(), ec)) {
            const std::string name = engine::utf8Text(entry.path().filename());
            if (name.front() == '.') {
                names.push_back(name);
            }
        }
        return names;
    }
    void finish()
    {
        logic->waitForWrites();
        dispatcher.runPending();
    }

    fakes::TempDir dir;
    fakes::Rig rig{ dir.path() };
    fakes::QueueDispatcher dispatcher;
    std::unique_ptr<app::MainLogic> logic;
};

TEST_F(BackgroundTest, OutcomesComeAfterTheFileIsWrittenAndInCaptureOrder)
{
    // The second picture's name is taken by a folder, so its write fails.
    fs::create_directories(picture("14：05：10") / "x");
    rig.view.onError = [&] { rig.view.messageLog.push_back("box " + rig.view.errors.back()); };

    for (int second = 0; second < 3; ++second) {
        logic->run([&] { logic->takePicture(rig.clock.now()); });
        rig.clock.advanceMs(1000);
    }
    logic->waitForWrites();
    // Nothing reaches the window before its thread runs what was posted, though the files
    // are already there.
    EXPECT_TRUE(rig.view.messageLog.empty());
    EXPECT_TRUE(fs::exists(picture("14：05：09")));
    EXPECT_TRUE(fs::exists(picture("14：05：11")));

    dispatcher.runPending();
    ASSERT_EQ(rig.view.messageLog.size(), 3u);
    EXPECT_EQ(rig.view.messageLog[0], " 截屏成功 (时间: 14:05:12)");
    EXPECT_EQ(rig.view.messageLog[1].rfind("box 保存文件失败:", 0), 0u) << rig.view.messageLog[1];
    EXPECT_NE(rig.view.messageLog[1].find("14：05：10.jpg"), std::string::npos);
    EXPECT_EQ(rig.view.messageLog[2], " 截屏成功 (时间: 14:05:12)");
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(BackgroundTest, ManualCaptureOpensTheFolderOnceThePictureIsThere)
{
    logic->run([&] { logic->btnCapClick(); });
    logic->waitForWrites();
    EXPECT_TRUE(rig.opener.opened.empty());
    dispatcher.runPending();
    ASSERT_EQ(rig.opener.opened.size(), 1u);
    EXPECT_TRUE(fs::exists(picture("14：05：09")));
}

TEST_F(BackgroundTest, ClosingFinishesTheWritesInFlight)
{
    for (int second = 0; second < 2; ++second) {
        logic->run([&] { logic->takePicture(rig.clock.now()); });
        rig.clock.advanceMs(1000);
    }
    logic->FormClose();
    EXPECT_TRUE(fs::exists(picture("14：05：09")));
    EXPECT_TRUE(fs::exists(picture("14：05：10")));
    EXPECT_TRUE(leftovers().empty());
    // What was posted back after the close does not touch a window that is gone.
    logic.reset();
    dispatcher.runPending();
}

TEST_F(BackgroundTest, FailedScheduledWriteIsRetriedAtTheNextTick)
{
    fs::create_directories(today());
    logic->applyText(ControlId::edtInterval, "5");
    for (int tick = 0; tick < 4; ++tick) {
        rig.clock.advanceMs(1000);
        rig.intervalTimer.fire();
    }
    // The picture due at the fifth tick cannot be written: its name is a folder.
    fs::create_directories(picture("14：05：14") / "x");
    rig.clock.advanceMs(1000);
    rig.intervalTimer.fire();
    EXPECT_EQ(rig.view.countdown, "5");
    finish();
    EXPECT_EQ(rig.view.errors.size(), 1u);
    EXPECT_EQ(rig.view.countdown, "1");
    rig.clock.advanceMs(1000);
    rig.intervalTimer.fire();
    finish();
    // Named when it was taken, as when a capture fails within its tick.
    EXPECT_TRUE(fs::exists(picture("14：05：15")));
    EXPECT_FALSE(fs::exists(picture("14：05：19")));
}

TEST_F(BackgroundTest, PictureTakenWhileTodayIsDeletedSurvives)
{
    fs::create_directories(today() / "old");
    for (int i = 0; i < 500; ++i) {
        std::ofstream(today() / "old" / (std::to_string(i) + ".jpg")) << i;
    }
    logic->run([&] { logic->btnCleanTodayPicClick(); });
    EXPECT_TRUE(logic->cleaning());
    // A second click while the first runs starts nothing.
    rig.view.questions.clear();
    logic->run([&] { logic->btnCleanTodayPicClick(); });
    EXPECT_TRUE(rig.view.questions.empty());

    logic->run([&] { logic->takePicture(rig.clock.now()); });
    finish();
    while (logic->cleaning()) {
        dispatcher.runPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(rig.view.message, "清空今天截图成功！");
    EXPECT_TRUE(rig.view.errors.empty());
    EXPECT_TRUE(fs::exists(picture("14：05：09")));
    EXPECT_FALSE(fs::exists(today() / "old"));
    std::vector<std::string> rest;
    for (const auto& entry : fs::directory_iterator(dir.path() / "Pictures")) {
        rest.push_back(engine::utf8Text(entry.path().filename()));
    }
    EXPECT_EQ(rest, std::vector<std::string>{ "2015-12-21" });
}

} // namespace
