/*
 * Checks that retention, clearing today and finishing an interrupted clearing remove only this
 * program's pictures from a root that also holds the user's files, folders and symbolic links.
 * Each test builds the root's files first, then start writes Config.ini and creates MainLogic,
 * whose FormCreate already applies retention. The fake clock stands at 2015-12-21, so that folder
 * is today's. Results are checked through tree and the messages and errors the fake view recorded.
 */
#include "fakes/Fakes.h"
#include "fakes/TempDir.h"

#include "app/DayFolders.h"
#include "app/MainLogic.h"

#include "engine/Utf8Path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

using app::ControlId;
namespace fs = std::filesystem;

namespace {

// Retention and clearing delete only what this program wrote, in a root that also holds the
// user's own photos, links and leftovers of earlier runs.
class DayFoldersTest : public ::testing::Test
{
protected:
    // Call only after the files are in place: FormCreate applies retention at once, so files added
    // later are not seen by that pass.
    void start(const std::string& settings)
    {
        // RootSavePath is written in UTF-8 with a trailing slash; settings is appended under the
        // same [Main] section.
        std::ofstream(dir.path() / "bin" / "Config.ini", std::ios::binary)
            << "[Main]\nRootSavePath=" << engine::utf8Text(root()) << "/\n"
            << settings;
        logic = std::make_unique<app::MainLogic>(rig.view, rig.services());
        // FormCreate runs inside run, and settle lets the rig finish the work it started before
        // the test checks anything.
        logic->run([&] { logic->FormCreate(); });
        rig.settle(*logic);
    }
    fs::path root() const { return dir.path() / "Pictures"; }
    // `relative` in UTF-8.
    void put(const std::string& relative, const std::string& contents = "x")
    {
        const fs::path path = root() / engine::utf8Path(relative);
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << contents;
    }
    // Returns false when the link cannot be made, for example without the right to create symbolic
    // links; tests then skip the expectations that need it.
    bool link(const fs::path& target, const fs::path& relative)
    {
        std::error_code ec;
        fs::create_symlink(target, root() / relative, ec);
        return !ec;
    }
    // Every path under the root, links not followed, sorted.
    std::vector<std::string> tree() const
    {
        std::vector<std::string> paths;
        // The iterator does not follow directory links by default, so a link to a folder is listed
        // but not entered.
        for (auto it = fs::recursive_directory_iterator(root());
             it != fs::recursive_directory_iterator();
             ++it) {
            std::string path = engine::utf8Text(it->path().lexically_relative(root()));
            // Windows separators become '/' so the expected lists hold on every platform.
            std::replace(path.begin(), path.end(), '\\', '/');
            paths.push_back(path);
        }
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    // dir is declared before rig so that rig is built with its path, and logic is destroyed first,
    // before rig and dir.
    fakes::TempDir dir;
    fakes::Rig rig{ dir.path() };
    std::unique_ptr<app::MainLogic> logic;
};

TEST_F(DayFoldersTest, RetentionDeletesOnlyThisProgramsPictures)
{
    // Today's folder is not past KeepDays=30 and must stay.
    put("2015-12-21/14：00：00.jpg");
    // A camera import named like a day folder.
    for (const char* photo : { "IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG" }) {
        put(std::string("2015-10-01/") + photo);
    }
    // The user's files beside pictures of this program.
    for (const char* file : { "holiday.jpg",
                              "notes.txt",
                              "raw/IMG_0001.CR2",
                              "10：00：00.jpg",
                              "10：00：00 (2).PNG" }) {
        // In 2015-10-02 only the two time-named pictures go, including the "(2)" copy with an
        // upper-case extension; the folder stays for the rest.
        put(std::string("2015-10-02/") + file);
    }
    // Only pictures of this program: the folder goes too.
    put("2015-10-03/11：00：00.jpg");
    put("2015-10-03/11：00：01.bmp");
    put("elsewhere/12：00：00.jpg");
    put("elsewhere/victim.jpg");
    // The first link is a folder named like an expired day; the second is a link inside 2015-10-03
    // named like a picture.
    const bool links =
        link(root() / "elsewhere", "2015-10-04") &&
        link(root() / "elsewhere" / "victim.jpg", engine::utf8Path("2015-10-03/13：00：00.jpg"));

    start("KeepDays=30\n");

    std::vector<std::string> expected = { "2015-10-01",
                                          "2015-10-01/IMG_0001.JPG",
                                          "2015-10-01/IMG_0002.JPG",
                                          "2015-10-01/IMG_0003.JPG",
                                          "2015-10-02",
                                          "2015-10-02/holiday.jpg",
                                          "2015-10-02/notes.txt",
                                          "2015-10-02/raw",
                                          "2015-10-02/raw/IMG_0001.CR2",
                                          "2015-12-21",
                                          "2015-12-21/14：00：00.jpg",
                                          "elsewhere",
                                          "elsewhere/12：00：00.jpg",
                                          "elsewhere/victim.jpg" };
    // With the links, 2015-10-03 keeps its link and 2015-10-04 stays as a link.
    if (links) {
        // A link named like a picture is not one: it keeps its folder.
        expected.insert(expected.begin() + 9,
                        { "2015-10-03", "2015-10-03/13：00：00.jpg", "2015-10-04" });
    }
    EXPECT_EQ(tree(), expected);
    EXPECT_TRUE(rig.view.errors.empty());
    // Without links one folder, 2015-10-03, is deleted and 2015-10-01 and 2015-10-02 are kept;
    // with links 2015-10-03 and 2015-10-04 are kept too, giving 0 deleted and 4 kept.
    EXPECT_EQ(rig.view.message,
              links ? "已删除 0 个过期的日期目录，4 个含有其他文件的目录已保留"
                    : "已删除 1 个过期的日期目录，2 个含有其他文件的目录已保留");
}

TEST_F(DayFoldersTest, ClockThatLooksWrongDeletesNothing)
{
    const struct
    {
        const char* what;
        int daysAhead;
        const char* extraFolder;
        const char* message;
    } cases[] = {
        { "clock 400 days ahead at start",
          400,
          nullptr,
          "最新的截图目录 2015-12-21 也已过期，系统时间可能不准，暂不删除过期截图" },
        { "pictures dated after today",
          0,
          "2016-01-30",
          "根目录下有晚于今天的截图目录 2016-01-30，系统时间可能不准，暂不删除过期截图" },
    };
    for (const auto& c : cases) {
        // Each case gets its own directory and rig because the clock must be moved before
        // MainLogic is created.
        fakes::TempDir caseDir;
        fakes::Rig caseRig{ caseDir.path() };
        const fs::path caseRoot = caseDir.path() / "Pictures";
        for (const char* day : { "2015-12-21", "2015-10-01" }) {
            fs::create_directories(caseRoot / day);
            std::ofstream(caseRoot / day / engine::utf8Path("09：00：00.jpg")) << "x";
        }
        if (c.extraFolder) {
            fs::create_directories(caseRoot / c.extraFolder);
            std::ofstream(caseRoot / c.extraFolder / engine::utf8Path("09：00：00.jpg")) << "x";
        }
        std::ofstream(caseDir.path() / "bin" / "Config.ini")
            << "[Main]\nRootSavePath=" << engine::utf8Text(caseRoot) << "/\nKeepDays=30\n";
        // 400 days ahead puts even the newest folder, 2015-12-21, past KeepDays=30.
        caseRig.clock.advanceMs(std::int64_t{ c.daysAhead } * engine::MillisecondsPerDay);
        app::MainLogic caseLogic{ caseRig.view, caseRig.services() };
        caseLogic.run([&] { caseLogic.FormCreate(); });
        caseRig.settle(caseLogic);

        EXPECT_TRUE(fs::exists(caseRoot / "2015-10-01")) << c.what;
        EXPECT_TRUE(fs::exists(caseRoot / "2015-12-21")) << c.what;
        EXPECT_EQ(caseRig.view.message, c.message) << c.what;
        // Said once, not every hour.
        caseRig.view.messageLog.clear();
        caseLogic.ApplyRetention();
        caseRig.settle(caseLogic);
        EXPECT_TRUE(caseRig.view.messageLog.empty()) << c.what;
    }
}

TEST_F(DayFoldersTest, ClockJumpWhileRunningDeletesNothingUntilItLooksSane)
{
    for (const char* day : { "2015-10-01", "2015-11-25", "2015-12-20" }) {
        put(std::string(day) + "/09：00：00.jpg");
    }
    start("KeepDays=30\n");
    // The first pass at start removes 2015-10-01, which is older than 30 days; 2015-11-25 is only
    // 26 days old.
    EXPECT_FALSE(fs::exists(root() / "2015-10-01"));
    // The picture goes into today's folder, 2015-12-21, which becomes the folder just written.
    logic->run([&] { logic->takePicture(rig.clock.now()); });
    rig.settle(*logic);

    // The clock jumps 400 days ahead: the folder written a moment ago would expire.
    rig.clock.advanceMs(std::int64_t{ 400 } * engine::MillisecondsPerDay);
    logic->ApplyRetention();
    rig.settle(*logic);
    // None of the three folders is removed, since the folder just written would count as expired
    // after the jump.
    for (const char* day : { "2015-11-25", "2015-12-20", "2015-12-21" }) {
        EXPECT_TRUE(fs::exists(root() / day)) << day;
    }
    EXPECT_EQ(rig.view.message,
              "刚写入截图的目录 2015-12-21 已过期，系统时间可能有跳变，暂不删除过期截图");
    // An hour on, pictures of the wrong day do not make the clock look right.
    for (int second = 0; second < 3601; ++second) {
        rig.timeTimer.fire();
        rig.settle(*logic);
    }
    // A new picture taken under the wrong clock must not make retention delete 2015-12-20.
    logic->run([&] { logic->takePicture(rig.clock.now()); });
    rig.settle(*logic);
    logic->ApplyRetention();
    rig.settle(*logic);
    EXPECT_TRUE(fs::exists(root() / "2015-12-20"));

    // Put right: retention works again.
    rig.clock.advanceMs(-std::int64_t{ 400 } * engine::MillisecondsPerDay);
    // Setting KeepDays to 20 through the edit control also reapplies the settings; 2015-11-25 is
    // then 26 days old and goes, while 2015-12-20 stays.
    logic->applyText(ControlId::edtKeepDays, "20");
    rig.settle(*logic);
    logic->ApplyRetention();
    rig.settle(*logic);
    EXPECT_FALSE(fs::exists(root() / "2015-11-25"));
    EXPECT_TRUE(fs::exists(root() / "2015-12-20"));
    EXPECT_TRUE(fs::exists(root() / "2015-12-21"));
}

TEST_F(DayFoldersTest, StartFinishesAClearingAnEarlierRunLeftAndHidesNothing)
{
    // Killed while clearing the 20th: its pictures and the user's notes are hidden aside.
    for (int i = 0; i < 50; ++i) {
        // Fifty pictures, named 10：00：00.jpg through 10：00：49.jpg, lie in the hidden folder of a
        // clearing of 2015-12-20 that never finished.
        put((".2015-12-20.deleting-77/10：00：" + std::string(i < 10 ? "0" : "") +
             std::to_string(i) + ".jpg"));
    }
    put(".2015-12-20.deleting-77/notes.txt", "mine");
    // Killed while clearing today, and a new picture and new notes of the same names since.
    put(".2015-12-21.deleting-78/11：00：00.jpg");
    put(".2015-12-21.deleting-78/notes.txt", "old");
    put("2015-12-21/11：00：00.jpg", "new picture");
    put("2015-12-21/notes.txt", "new");
    // A hidden folder whose name is not a day is not this program's and must be left as it is.
    put(".notes.deleting-79/keep.txt");

    start("");

    // The pictures in the hidden folders are removed, the user's notes go back into their day
    // folders, and both hidden day folders are gone.
    EXPECT_EQ(tree(),
              (std::vector<std::string>{ ".notes.deleting-79",
                                         ".notes.deleting-79/keep.txt",
                                         "2015-12-20",
                                         "2015-12-20/notes.txt",
                                         "2015-12-21",
                                         "2015-12-21/11：00：00.jpg",
                                         "2015-12-21/notes (2).txt",
                                         "2015-12-21/notes.txt" }));
    // The old notes could not take the name notes.txt, which the new file holds, so they were
    // moved in as "notes (2).txt".
    std::ifstream moved(root() / "2015-12-21" / "notes (2).txt");
    std::string text;
    std::getline(moved, text);
    EXPECT_EQ(text, "old");
    EXPECT_TRUE(rig.view.errors.empty());
    EXPECT_NE(std::find(rig.view.messageLog.begin(),
                        rig.view.messageLog.end(),
                        "清空今天截图成功！其他文件已保留"),
              rig.view.messageLog.end());
}

TEST_F(DayFoldersTest, ClearingTodayKeepsTheUsersFilesAndLinks)
{
    // The "(2)" copy counts as this program's picture and is cleared along with the plain name.
    put("2015-12-21/14：00：00.jpg");
    put("2015-12-21/14：00：00 (2).jpg");
    put("2015-12-21/report.docx");
    put("2015-12-21/raw/IMG_0001.CR2");
    start("");
    logic->run([&] { logic->btnCleanTodayPicClick(); });
    rig.settle(*logic);
    // The user's document and raw folder stay, and today's folder remains because they are in it.
    EXPECT_EQ(tree(),
              (std::vector<std::string>{ "2015-12-21",
                                         "2015-12-21/raw",
                                         "2015-12-21/raw/IMG_0001.CR2",
                                         "2015-12-21/report.docx" }));
    EXPECT_EQ(rig.view.message, "清空今天截图成功！其他文件已保留");

    // Today's folder as a link to another place: neither the link nor what it leads to goes.
    fs::remove_all(root() / "2015-12-21");
    put("elsewhere/14：00：00.jpg");
    // Only runs where a link could be made; otherwise the second part is skipped.
    if (link(root() / "elsewhere", "2015-12-21")) {
        logic->run([&] { logic->btnCleanTodayPicClick(); });
        rig.settle(*logic);
        EXPECT_TRUE(fs::is_symlink(root() / "2015-12-21"));
        EXPECT_TRUE(fs::exists(root() / "elsewhere" / engine::utf8Path("14：00：00.jpg")));
        EXPECT_EQ(rig.view.message, "今天目录是链接，其中的截图未删除");
    }
    EXPECT_TRUE(rig.view.errors.empty());
}

} // namespace
