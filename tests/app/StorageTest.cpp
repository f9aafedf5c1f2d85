#include "fakes/CannedTextIndex.h"
#include "fakes/Fakes.h"
#include "fakes/TempDir.h"

#include "app/MainLogic.h"

#include "engine/Utf8Path.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

using app::ControlId;
namespace fs = std::filesystem;

namespace {

// The settings a user turns on for long runs: keeping N days, the low-space guard, skipping
// unchanged screens, and today's totals on the root page.
class StorageTest : public ::testing::Test
{
protected:
    void start(const std::string& settings)
    {
        std::ofstream(dir.path() / "bin" / "Config.ini", std::ios::binary)
            << "[Main]\nRootSavePath=" << engine::utf8Text(root()) << "\n"
            << settings;
        app::MainServices services = rig.services();
        services.freeSpace = [this](const fs::path&) { return freeBytes; };
        services.textIndex.openForSearch = openIndex;
        logic = std::make_unique<app::MainLogic>(rig.view, std::move(services));
        logic->run([&] { logic->FormCreate(); });
        rig.settle(*logic);
    }
    fs::path root() const { return dir.path() / "shots"; }
    fs::path picture(const std::string& time) const
    {
        return root() / "2015-12-21" / engine::utf8Path(time + ".jpg");
    }

    fakes::TempDir dir;
    fakes::Rig rig{ dir.path() };
    std::optional<std::uintmax_t> freeBytes = std::uintmax_t{ 100 } << 30;
    std::unique_ptr<app::MainLogic> logic;
    decltype(app::TextIndexServices::openForSearch) openIndex;
};

TEST_F(StorageTest, KeepingDaysDeletesOnlyOlderDayFolders)
{
    for (const char* day :
         { "2015-12-21", "2015-12-20", "2015-12-19", "2014-01-01", "notes", "2015-13-01" }) {
        fs::create_directories(root() / day);
        std::ofstream(root() / day / engine::utf8Path("10：00：00.jpg")) << "a";
    }
    std::ofstream(root() / "2015-11-01") << "a file named like a day";
    const fs::path elsewhere = dir.path() / "elsewhere";
    fs::create_directories(elsewhere);
    std::ofstream(elsewhere / engine::utf8Path("10：00：00.jpg")) << "keep";
    std::error_code noLink;
    fs::create_directory_symlink(elsewhere, root() / "2015-11-02", noLink);

    start("KeepDays=2\n");

    EXPECT_TRUE(rig.view.errors.empty()) << rig.view.errors.front();
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(root())) {
        left.push_back(engine::utf8Text(entry.path().filename()));
    }
    std::sort(left.begin(), left.end());
    // A day folder that is a link is the user's: it stays, and so does what it leads to.
    std::vector<std::string> expected = {
        "2015-11-01", "2015-12-20", "2015-12-21", "2015-13-01", "notes"
    };
    if (!noLink) {
        expected.insert(expected.begin() + 1, "2015-11-02");
    }
    EXPECT_EQ(left, expected);
    EXPECT_TRUE(fs::exists(elsewhere / engine::utf8Path("10：00：00.jpg")));
}

// The words of deleted pictures do not outlive them: retention and clearing today tell the
// root's index which days lost pictures, though the box for the index is off.
TEST_F(StorageTest, DeletingPicturesTellsTheIndexTheDaysAtOnce)
{
    auto index = std::make_shared<fakes::CannedTextIndex::Shared>();
    std::vector<fs::path> roots;
    openIndex = [&](const fs::path& at) -> std::unique_ptr<platform::TextIndexStore> {
        roots.push_back(at);
        return std::make_unique<fakes::CannedTextIndex>(index);
    };
    for (const char* day : { "2015-12-21", "2015-12-19", "2014-01-01" }) {
        fs::create_directories(root() / day);
        std::ofstream(root() / day / engine::utf8Path("10：00：00.jpg")) << "a";
    }
    const auto waitForDays = [&](std::size_t days) {
        for (int i = 0; i < 500 && index->forgotten.size() < days; ++i) {
            rig.settle(*logic);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    start("KeepDays=2\n");
    waitForDays(2);
    std::sort(index->forgotten.begin(), index->forgotten.end());
    EXPECT_EQ(index->forgotten, (std::vector<std::string>{ "2014-01-01", "2015-12-19" }));
    ASSERT_FALSE(roots.empty());
    EXPECT_EQ(roots.back(), root());

    index->forgotten.clear();
    rig.view.confirmAnswer = true;
    logic->run([&] { logic->btnCleanTodayPicClick(); });
    rig.settle(*logic);
    waitForDays(1);
    EXPECT_EQ(index->forgotten, std::vector<std::string>{ "2015-12-21" });
}

TEST_F(StorageTest, LowSpaceSkipsScheduledAndHotkeyCapturesUntilSpaceReturns)
{
    freeBytes = std::uintmax_t{ 300 } << 20;
    start("Interval=1\nMinFreeMB=500\n");
    rig.clock.advanceMs(1000);
    rig.intervalTimer.fire();
    rig.settle(*logic);
    rig.hotkeys.onPressed(4);
    rig.settle(*logic);
    EXPECT_FALSE(fs::exists(root() / "2015-12-21"));
    EXPECT_TRUE(rig.view.errors.empty());
    EXPECT_EQ(rig.view.message, " 磁盘剩余空间不足 (剩余 300 MB，低于 500 MB)，已跳过截屏");

    freeBytes = std::uintmax_t{ 600 } << 20;
    // The disk is asked again every five seconds, off the window's thread.
    for (int second = 0; second < 5; ++second) {
        rig.timeTimer.fire();
    }
    rig.settle(*logic);
    rig.clock.advanceMs(1000);
    rig.intervalTimer.fire();
    rig.settle(*logic);
    EXPECT_TRUE(fs::exists(picture("14：05：11")));
    // 0 turns the guard off.
    freeBytes = 0;
    logic->applyText(ControlId::edtMinFreeMB, "0");
    rig.settle(*logic);
    rig.clock.advanceMs(1000);
    rig.intervalTimer.fire();
    rig.settle(*logic);
    EXPECT_TRUE(fs::exists(picture("14：05：12")));
}

TEST_F(StorageTest, UnchangedScreenIsNotSavedByTheScheduleButAnyChangeIs)
{
    start("Interval=1\nSkipUnchanged=True\n");
    const struct
    {
        const char* what;
        std::function<void()> change;
        bool saved;
    } steps[] = {
        { "first picture", [] {}, true },
        { "only the watermark's time moved", [] {}, false },
        { "one grey level everywhere", [&] { rig.grabber.shade = 0x81; }, true },
        { "same again", [] {}, false },
        { "pointer not drawn, same screen",
          [&] { rig.view.setChecked(ControlId::chkIncludeCur, false); },
          true },
        { "same again", [] {}, false },
    };
    int second = 10;
    for (const auto& step : steps) {
        step.change();
        rig.clock.advanceMs(1000);
        rig.intervalTimer.fire();
        rig.settle(*logic);
        EXPECT_EQ(fs::exists(picture("14：05：" + std::to_string(second))), step.saved)
            << step.what;
        if (!step.saved) {
            EXPECT_EQ(rig.view.message.rfind(" 画面无变化，未保存", 0), 0u) << step.what;
        }
        ++second;
    }
    // What the user asks for is saved, unchanged or not: the button and the capture hotkey.
    logic->run([&] { logic->takePicture(rig.clock.now()); });
    rig.settle(*logic);
    EXPECT_TRUE(fs::exists(picture("14：05：15")));
    rig.clock.advanceMs(1000);
    rig.hotkeys.onPressed(4);
    rig.settle(*logic);
    EXPECT_TRUE(fs::exists(picture("14：05：16")));
    EXPECT_TRUE(rig.view.errors.empty());
}

TEST_F(StorageTest, RootPageShowsTodaysTotalsAndFreeSpace)
{
    fs::create_directories(root() / "2015-12-21");
    std::ofstream(root() / "2015-12-21" / "old.jpg") << std::string(2048, 'x');
    start("");
    EXPECT_EQ(rig.view.texts[ControlId::lblDiskUse],
              "今天: 1 张截图，共 2.0 KB；磁盘剩余 100.0 GB");
    logic->run([&] { logic->takePicture(rig.clock.now()); });
    rig.settle(*logic);
    const auto size = fs::file_size(picture("14：05：09"));
    EXPECT_EQ(rig.view.texts[ControlId::lblDiskUse].rfind("今天: 2 张截图，共 ", 0), 0u);
    EXPECT_NE(rig.view.texts[ControlId::lblDiskUse].find(std::to_string((2048 + size) / 1024)),
              std::string::npos)
        << rig.view.texts[ControlId::lblDiskUse];
}

TEST_F(StorageTest, ForecastFollowsTheSettingsFromTheTotalsKept)
{
    // Two 100 KB pictures today: every 15 s that is 562.5 MB a day.
    fs::create_directories(root() / "2015-12-21");
    for (const char* name : { "a.jpg", "b.jpg" }) {
        std::ofstream(root() / "2015-12-21" / name) << std::string(100 * 1024, 'x');
    }
    start("Interval=15\n");
    const auto forecast = [&] { return rig.view.texts[ControlId::lblDiskForecast]; };
    EXPECT_EQ(forecast(), "按当前设置约 562.5 MB/天，剩余空间约可用 182 天");

    // Said again at once from the totals kept, with nothing run in the background.
    logic->run([&] { logic->applyText(ControlId::edtInterval, "30"); });
    EXPECT_EQ(forecast(), "按当前设置约 281.2 MB/天，剩余空间约可用 364 天");
    logic->run([&] { logic->applyText(ControlId::edtKeepDays, "30"); });
    EXPECT_EQ(forecast(), "按当前设置约 281.2 MB/天，保留 30 天共约 8.2 GB");
    logic->run([&] { logic->applyText(ControlId::edtKeepDays, "0"); });
    logic->run([&] { logic->applyText(ControlId::edtCaptureFrom, "09:00"); });
    logic->run([&] { logic->applyText(ControlId::edtCaptureTo, "15:00"); });
    EXPECT_EQ(forecast(), "按当前设置约 70.3 MB/天，剩余空间约可用 1456 天");
}

TEST_F(StorageTest, ForecastAfterAChangedPictureTypeComesFromOneEncodedToSee)
{
    start("");
    const auto forecast = [&] { return rig.view.texts[ControlId::lblDiskForecast]; };
    // No picture yet, and the first grab may ask the desktop for permission: nothing is said.
    EXPECT_EQ(forecast(), "");
    logic->run([&] { logic->takePicture(rig.clock.now()); });
    rig.settle(*logic);
    const std::string jpeg = forecast();
    EXPECT_EQ(jpeg.rfind("按当前设置约 ", 0), 0u) << jpeg;

    // A 64 × 48 BMP every 15 s, 9,270 bytes each, at once, and still one picture on disk.
    rig.view.indexes[ControlId::cbbPicType] = 2;
    logic->run([&] { logic->controlChanged(ControlId::cbbPicType); });
    rig.settle(*logic);
    EXPECT_EQ(forecast(), "按当前设置约 50.9 MB/天，剩余空间约可用 2010 天");
    EXPECT_EQ(rig.grabber.grabs, 2);
    EXPECT_EQ(std::distance(fs::directory_iterator(root() / "2015-12-21"), {}), 1);
}

} // namespace
