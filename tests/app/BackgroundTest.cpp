#include "fakes/Fakes.h"
#include "fakes/TempDir.h"

#include "app/MainLogic.h"

#include "engine/Utf8Path.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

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
    fakes::QueueDispatcher& dispatcher = rig.dispatcher;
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
        // Two buffers are written at most; a third picture asked for meanwhile is skipped.
        logic->waitForWrites();
    }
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
    fs::create_directories(today());
    for (int i = 0; i < 500; ++i) {
        std::ofstream(today() /
                      engine::utf8Path("10：0" + std::to_string(i / 60) + "：" +
                                       (i % 60 < 10 ? "0" : "") + std::to_string(i % 60) + ".jpg"))
            << i;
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
    EXPECT_FALSE(fs::exists(picture("10：00：00")));
    std::vector<std::string> rest;
    for (const auto& entry : fs::directory_iterator(dir.path() / "Pictures")) {
        rest.push_back(engine::utf8Text(entry.path().filename()));
    }
    EXPECT_EQ(rest, std::vector<std::string>{ "2015-12-21" });
}

} // namespace

namespace {

// The root's file system stops answering (a network share): the window's thread never waits
// for it. Captures go on until both picture buffers wait for the disk, then are skipped with
// a word on the message line, and resume by themselves once it answers.
TEST(HungDiskTest, WindowNeverWaitsForTheDisk)
{
    fakes::TempDir dir;
    fakes::Rig rig{ dir.path() };
    fakes::QueueDispatcher& dispatcher = rig.dispatcher;
    std::mutex mutex;
    std::condition_variable answered;
    bool hung = false;
    app::MainServices services = rig.services();
    // Every question about the disk waits while it hangs, as statvfs on a dead share does.
    services.freeSpace = [&](const fs::path&) -> std::optional<std::uintmax_t> {
        std::unique_lock lock(mutex);
        answered.wait(lock, [&] { return !hung; });
        return std::uintmax_t{ 100 } << 30;
    };
    std::ofstream(dir.path() / "bin" / "Config.ini") << "[Main]\nMinFreeMB=500\n";
    auto logic = std::make_unique<app::MainLogic>(rig.view, std::move(services));
    logic->run([&] { logic->FormCreate(); });
    logic->waitForWrites();
    dispatcher.runPending();

    {
        const std::lock_guard lock(mutex);
        hung = true;
    }
    // The first picture's writer waits on the disk after writing; the next two fill both
    // buffers; the fourth finds them taken.
    for (int press = 0; press < 4; ++press) {
        rig.hotkeys.onPressed(4);
        for (int tick = 0; tick < 5; ++tick) {
            rig.timeTimer.fire();
        }
        rig.clock.advanceMs(1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(rig.view.message.rfind(" 上一张截图仍在写入，已跳过截屏 (时间: ", 0), 0u)
        << rig.view.message;
    rig.view.messageLog.clear();
    rig.hotkeys.onPressed(4);
    EXPECT_TRUE(rig.view.messageLog.empty()) << "said once for a run of skips";
    // Opening today's folder asks whether it is there off the window's thread, too.
    logic->run([&] { logic->btnOpenTodayFolderClick(); });
    EXPECT_TRUE(rig.opener.opened.empty());

    {
        const std::lock_guard lock(mutex);
        hung = false;
    }
    answered.notify_all();
    logic->waitForWrites();
    dispatcher.runPending();
    const fs::path today = dir.path() / "Pictures" / "2015-12-21";
    for (const char* time : { "14：05：09", "14：05：10", "14：05：11" }) {
        EXPECT_TRUE(fs::exists(today / engine::utf8Path(std::string(time) + ".jpg"))) << time;
    }
    EXPECT_FALSE(fs::exists(today / engine::utf8Path("14：05：12.jpg")));
    for (int wait = 0; wait < 100 && rig.opener.opened.empty(); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        dispatcher.runPending();
    }
    EXPECT_EQ(rig.opener.opened.size(), 1u);
    rig.clock.advanceMs(1000);
    rig.hotkeys.onPressed(4);
    logic->waitForWrites();
    dispatcher.runPending();
    EXPECT_TRUE(fs::exists(today / engine::utf8Path("14：05：14.jpg")));
    EXPECT_TRUE(rig.view.errors.empty());
}

} // namespace

namespace {

// `dravin --capture` hears how its picture went only once it is on disk, or why there is none.
TEST(CommandCaptureTest, AnswersAfterTheWriteOrSaysWhyNot)
{
    fakes::TempDir dir;
    fakes::Rig rig{ dir.path() };
    fakes::QueueDispatcher& dispatcher = rig.dispatcher;
    std::optional<std::uintmax_t> freeBytes = std::uintmax_t{ 100 } << 30;
    app::MainServices services = rig.services();
    services.freeSpace = [&](const fs::path&) { return freeBytes; };
    std::ofstream(dir.path() / "bin" / "Config.ini") << "[Main]\nMinFreeMB=500\n";
    app::MainLogic logic{ rig.view, std::move(services) };
    logic.run([&] { logic.FormCreate(); });
    logic.waitForWrites();
    dispatcher.runPending();
    const fs::path today = dir.path() / "Pictures" / "2015-12-21";

    std::vector<std::string> answers;
    const auto ask = [&] {
        logic.run([&] {
            logic.commandCapture([&](const std::string& failure) { answers.push_back(failure); });
        });
    };
    ask();
    logic.waitForWrites();
    EXPECT_TRUE(answers.empty()) << "answered before the outcome reached the window";
    dispatcher.runPending();
    EXPECT_EQ(answers, std::vector<std::string>{ "" });
    EXPECT_TRUE(fs::exists(today / engine::utf8Path("14：05：09.jpg")));

    const struct
    {
        const char* what;
        std::function<void()> arrange;
        std::string answer;
    } refusals[] = {
        { "a box is open",
          [&] { rig.view.dialog = true; },
          "程序中有对话框打开，未截屏：请先关闭对话框" },
        { "the disk is low",
          [&] {
              rig.view.dialog = false;
              freeBytes = std::uintmax_t{ 100 } << 20;
              for (int tick = 0; tick < 5; ++tick) {
                  rig.timeTimer.fire();
              }
              logic.waitForWrites();
              std::this_thread::sleep_for(std::chrono::milliseconds(100));
              dispatcher.runPending();
          },
          "磁盘剩余空间不足 (剩余 100 MB，低于 500 MB)，已跳过截屏" },
        { "the picture cannot be written",
          [&] {
              freeBytes = std::uintmax_t{ 100 } << 30;
              logic.applyText(ControlId::edtMinFreeMB, "0");
              // A file where today's folder should be.
              fs::remove_all(today);
              std::ofstream(today) << "x";
          },
          "" },
    };
    for (const auto& refusal : refusals) {
        answers.clear();
        rig.view.errors.clear();
        rig.clock.advanceMs(1000);
        refusal.arrange();
        ask();
        logic.waitForWrites();
        dispatcher.runPending();
        ASSERT_EQ(answers.size(), 1u) << refusal.what;
        if (refusal.answer.empty()) {
            EXPECT_EQ(answers[0].rfind("创建目录失败", 0), 0u) << answers[0];
            EXPECT_EQ(rig.view.errors.size(), 1u);
        } else {
            EXPECT_EQ(answers[0], refusal.answer) << refusal.what;
        }
    }
}

} // namespace
