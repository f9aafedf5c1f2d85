#include "app/BrowseLogic.h"

#include "fakes/CannedTextIndex.h"
#include "fakes/Fakes.h"
#include "fakes/TempDir.h"

#include "engine/DateTime.h"
#include "engine/PictureEncoder.h"
#include "engine/Utf8Path.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string C = "\uFF1A";

std::string pictureName(int h, int m, int s, int number = 1)
{
    char text[64];
    std::snprintf(text, sizeof text, "%02d%s%02d%s%02d", h, C.c_str(), m, C.c_str(), s);
    std::string name = text;
    if (number > 1) {
        name += " (" + std::to_string(number) + ")";
    }
    return name + ".jpg";
}

// As the caption shows it: the name's time with plain colons.
std::string shownTime(int h, int m, int s, int number = 1)
{
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", h, m, s);
    return number > 1 ? std::string(time) + " (" + std::to_string(number) + ")" : time;
}

// A 64 × 36 JPEG of one colour; the colour tells pictures apart once decoded.
void writePicture(const fs::path& file, std::uint8_t red)
{
    std::vector<std::uint8_t> pixels(64 * 36 * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = 0;
        pixels[i + 1] = 0;
        pixels[i + 2] = red;
    }
    const engine::FrameView frame{ pixels.data(), 64, 36, 64 * 4 };
    std::vector<std::uint8_t> bytes;
    engine::PictureEncoder().encodeJpeg(frame, 95, bytes);
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

class FakeBrowseView : public app::BrowseView
{
public:
    void setDays(const std::vector<app::BrowseDay>& list, int row) override
    {
        days = list;
        selected = row;
    }
    void setCaption(const std::string& text) override { caption = text; }
    void showPicture(const engine::DecodedPicture* picture, const std::string& why) override
    {
        problem = why;
        shownRed = -1;
        shownWidth = 0;
        if (picture != nullptr) {
            shownWidth = picture->width;
            shownHeight = picture->height;
            shownRed = picture->pixels[2];
        }
    }
    void setTimeline(const app::BrowseTimeline& line) override { timeline = line; }
    void setThumbnails(const std::vector<app::BrowseThumbnail>& list) override
    {
        thumbnails = list;
    }
    void setStatus(const std::string& text) override { status = text; }
    void setActions(bool picture, bool selection) override
    {
        pictureActions = picture;
        selectionActions = selection;
    }
    app::PixelBox pictureBox() const override { return box; }
    app::PixelBox thumbnailBox() const override { return { 16, 9 }; }
    bool confirm(const std::string& text) override
    {
        questions.push_back(text);
        return confirmAnswer;
    }
    void showError(const std::string& text) override { errors.push_back(text); }
    void copyToClipboard(const engine::DecodedPicture& picture) override
    {
        copiedWidth = picture.width;
    }
    void setFound(const std::vector<app::BrowseFound>& list, int row) override
    {
        found = list;
        foundSelected = row;
    }
    void setSearchStatus(const std::string& text) override { searchStatus = text; }
    void setOutlines(const std::vector<app::OutlineBox>& boxes) override { outlines = boxes; }

    std::vector<app::BrowseDay> days;
    int selected = -2;
    std::string caption;
    std::string problem;
    int shownRed = -1;
    int shownWidth = 0;
    int shownHeight = 0;
    app::BrowseTimeline timeline;
    std::vector<app::BrowseThumbnail> thumbnails;
    std::string status;
    bool pictureActions = false;
    bool selectionActions = false;
    app::PixelBox box{ 32, 32 };
    bool confirmAnswer = true;
    std::vector<std::string> questions;
    std::vector<std::string> errors;
    int copiedWidth = 0;
    std::vector<app::BrowseFound> found;
    int foundSelected = -2;
    std::string searchStatus;
    std::vector<app::OutlineBox> outlines;
};

platform::SearchHit hit(const std::string& day,
                        const std::string& name,
                        int second,
                        std::vector<platform::RecognizedRect> boxes = {})
{
    platform::SearchHit h;
    h.picture = { day + "/" + name, day, second, 0 };
    h.snippet = "发票 INV-004711 已付";
    h.matchBoxes = std::move(boxes);
    return h;
}

class BrowseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clock.value = engine::encodeDateTime({ 2026, 12, 14, 18, 0, 0 });
        // Yesterday: three pictures. Today: five at 10:00 … 10:00:04 and a numbered one, the
        // user's notes, and a folder that is no day.
        for (int s = 0; s < 3; ++s) {
            writePicture(day("2026-12-13") / engine::utf8Path(pictureName(9, 0, s)), 10);
        }
        for (int s = 0; s < 5; ++s) {
            writePicture(today() / engine::utf8Path(pictureName(10, 0, s)),
                         static_cast<std::uint8_t>(40 * (s + 1)));
        }
        writePicture(today() / engine::utf8Path(pictureName(10, 0, 4, 2)), 250);
        writePicture(today() / engine::utf8Path(pictureName(15, 30, 0)), 30);
        std::ofstream(today() / "notes.txt") << "mine";
        fs::create_directories(root.path() / "misc");
    }

    fs::path day(const std::string& name) const { return root.path() / name; }
    fs::path today() const { return day("2026-12-14"); }

    void settle()
    {
        do {
            logic.waitForBackground();
        } while (dispatcher.runPending() > 0);
    }

    fakes::TempDir root;
    fakes::QueueDispatcher dispatcher;
    fakes::FakeOpener opener;
    fakes::FakeClock clock;
    FakeBrowseView view;
    app::BrowseLogic logic{ view, app::BrowseServices{ dispatcher, opener, clock, [this] {
                                                          return root.path();
                                                      } } };
};

TEST_F(BrowseTest, OpensOnTodaysLastPictureWithTheDaysNewestFirst)
{
    logic.open();
    // Nothing is read on the window's thread: until the lists come back, nothing is shown.
    EXPECT_TRUE(view.days.empty());
    settle();

    ASSERT_EQ(view.days.size(), 2u);
    EXPECT_EQ(view.days[0].name, "2026-12-14");
    EXPECT_EQ(view.days[0].pictures, 7u);
    EXPECT_EQ(view.days[1].name, "2026-12-13");
    EXPECT_EQ(view.days[1].pictures, 3u);
    EXPECT_EQ(view.selected, 0);
    EXPECT_EQ(view.caption, "2026-12-14 " + shownTime(15, 30, 0));
    EXPECT_NEAR(view.shownRed, 30, 6);
    // Fitted to the 32 × 32 box, aspect kept.
    EXPECT_EQ(view.shownWidth, 32);
    EXPECT_EQ(view.shownHeight, 18);
    EXPECT_EQ(view.timeline.cursor, 15 * 3600 + 30 * 60);
    EXPECT_EQ(view.timeline.perMinute[10 * 60], 6);
    EXPECT_TRUE(view.pictureActions);
    EXPECT_FALSE(view.selectionActions);

    // The strip: the shown picture in the middle, the ones before it to its left.
    ASSERT_EQ(view.thumbnails.size(), static_cast<std::size_t>(app::BrowseThumbnailCount));
    const app::BrowseThumbnail& middle = view.thumbnails[app::BrowseThumbnailCount / 2];
    EXPECT_TRUE(middle.current);
    EXPECT_NE(middle.picture, nullptr);
    EXPECT_EQ(view.thumbnails[app::BrowseThumbnailCount / 2 - 1].time, shownTime(10, 0, 4, 2));
    EXPECT_TRUE(view.thumbnails.back().time.empty());

    logic.dayChosen(1);
    settle();
    EXPECT_EQ(view.selected, 1);
    EXPECT_EQ(view.caption, "2026-12-13 " + shownTime(9, 0, 2));
}

TEST_F(BrowseTest, StepsJumpsAndTheTimelineLandOnTheRightPicture)
{
    logic.open();
    settle();
    struct Case
    {
        const char* what;
        std::function<void()> act;
        std::string caption;
    };
    const std::vector<Case> cases = {
        { "Home", [&] { logic.first(); }, shownTime(10, 0, 0) },
        { "← at the first", [&] { logic.step(-1); }, shownTime(10, 0, 0) },
        { "→ →", [&] { logic.step(2); }, shownTime(10, 0, 2) },
        { "a numbered picture is a step of its own",
          [&] { logic.step(3); },
          shownTime(10, 0, 4, 2) },
        { "PgDn: an hour on, the nearest", [&] { logic.stepHour(1); }, shownTime(10, 0, 4) },
        { "End", [&] { logic.last(); }, shownTime(15, 30, 0) },
        { "→ at the last", [&] { logic.step(1); }, shownTime(15, 30, 0) },
        { "typed 1001", [&] { EXPECT_TRUE(logic.jumpTo("1001")); }, shownTime(10, 0, 4) },
        { "typed 15:00", [&] { EXPECT_TRUE(logic.jumpTo("15:00")); }, shownTime(15, 30, 0) },
        { "a thumbnail two to the left",
          [&] { logic.thumbnailClicked(app::BrowseThumbnailCount / 2 - 2); },
          shownTime(10, 0, 4) },
        { "the timeline at 10:00:01",
          [&] { logic.timelinePressed(10 * 3600 + 1, false); },
          shownTime(10, 0, 1) },
        { "dragged to 14:00",
          [&] { logic.timelineDragged(14 * 3600, false); },
          shownTime(15, 30, 0) },
    };
    for (const Case& c : cases) {
        c.act();
        settle();
        EXPECT_EQ(view.caption, "2026-12-14 " + c.caption) << c.what;
    }
    const std::string before = view.caption;
    EXPECT_FALSE(logic.jumpTo("25:00"));
    EXPECT_EQ(view.caption, before);
    EXPECT_NE(view.status.find("25:00"), std::string::npos);
}

TEST_F(BrowseTest, AnUnreadablePictureAndAVanishedDayAreSaidAndLeftBehind)
{
    std::ofstream(today() / engine::utf8Path(pictureName(16, 0, 0)), std::ios::binary)
        << "not a jpeg";
    logic.open();
    settle();
    EXPECT_EQ(view.caption, "2026-12-14 " + shownTime(16, 0, 0));
    EXPECT_EQ(view.shownWidth, 0);
    EXPECT_EQ(view.problem, "无法读取图片");
    EXPECT_TRUE(view.thumbnails[app::BrowseThumbnailCount / 2].unreadable);
    logic.step(-1);
    settle();
    EXPECT_TRUE(view.problem.empty());
    EXPECT_NEAR(view.shownRed, 30, 6);

    // The folder goes while it is shown: the window says so and moves to the next day (once a
    // picture not decoded yet is asked for).
    fs::remove_all(today());
    logic.first();
    settle();
    EXPECT_EQ(view.status, "目录 2026-12-14 已不存在");
    ASSERT_EQ(view.days.size(), 1u);
    EXPECT_EQ(view.selected, 0);
    EXPECT_EQ(view.caption, "2026-12-13 " + shownTime(9, 0, 2));
}

TEST_F(BrowseTest, NewPicturesAppearLiveAndTheNewestIsFollowed)
{
    logic.open();
    settle();
    const auto written = [&](int h, int m, int s) {
        const fs::path file = today() / engine::utf8Path(pictureName(h, m, s));
        writePicture(file, 200);
        logic.pictureWritten(file);
        settle();
    };
    written(17, 0, 0);
    EXPECT_EQ(view.caption, "2026-12-14 " + shownTime(17, 0, 0));
    EXPECT_EQ(view.days[0].pictures, 8u);
    EXPECT_EQ(view.timeline.perMinute[17 * 60], 1);

    // Looking back, the shown picture stays while the day grows.
    logic.first();
    settle();
    written(17, 0, 1);
    EXPECT_EQ(view.caption, "2026-12-14 " + shownTime(10, 0, 0));
    EXPECT_EQ(view.days[0].pictures, 9u);
    EXPECT_EQ(view.status, "共 9 张截图");
    logic.last();
    settle();
    EXPECT_EQ(view.caption, "2026-12-14 " + shownTime(17, 0, 1));

    // Another day's folder, and a file outside the root, leave the shown day alone.
    logic.pictureWritten(day("2026-12-13") / engine::utf8Path(pictureName(9, 0, 9)));
    logic.pictureWritten(root.path() / "misc" / engine::utf8Path(pictureName(9, 0, 9)));
    settle();
    EXPECT_EQ(view.days[1].pictures, 4u);
    EXPECT_EQ(view.caption, "2026-12-14 " + shownTime(17, 0, 1));
}

TEST_F(BrowseTest, DeletingARangeTakesOnlyTheProgramsPicturesAfterAsking)
{
    // A link under a picture's name, pointing at the user's own file outside the root.
    fakes::TempDir elsewhere;
    const fs::path precious = elsewhere.path() / "precious.jpg";
    writePicture(precious, 99);
    std::error_code noLink;
    fs::create_symlink(precious, today() / engine::utf8Path(pictureName(10, 0, 2, 3)), noLink);
    const bool linked = !noLink; // Wine makes no links: the rest still holds there

    logic.open();
    settle();
    logic.timelinePressed(10 * 3600 + 1, true);
    logic.timelineDragged(10 * 3600 + 2, true);
    EXPECT_TRUE(view.selectionActions);
    EXPECT_EQ(view.timeline.selectionFrom, 10 * 3600 + 1);
    EXPECT_EQ(view.timeline.selectionTo, 10 * 3600 + 2);
    EXPECT_NE(view.status.find(linked ? "共 3 张" : "共 2 张"), std::string::npos) << view.status;

    view.confirmAnswer = false;
    logic.deleteSelection();
    settle();
    ASSERT_EQ(view.questions.size(), 1u);
    EXPECT_NE(view.questions[0].find(linked ? "3 张截图" : "2 张截图"), std::string::npos)
        << view.questions[0];
    EXPECT_TRUE(fs::exists(today() / engine::utf8Path(pictureName(10, 0, 1))));

    view.confirmAnswer = true;
    logic.deleteSelection();
    settle();
    EXPECT_FALSE(fs::exists(today() / engine::utf8Path(pictureName(10, 0, 1))));
    EXPECT_FALSE(fs::exists(today() / engine::utf8Path(pictureName(10, 0, 2))));
    EXPECT_EQ(fs::is_symlink(today() / engine::utf8Path(pictureName(10, 0, 2, 3))), linked);
    EXPECT_TRUE(fs::exists(precious));
    EXPECT_TRUE(fs::exists(today() / engine::utf8Path(pictureName(10, 0, 0))));
    EXPECT_TRUE(fs::exists(today() / "notes.txt"));
    EXPECT_EQ(view.status,
              linked ? "已删除 2 张截图（不是本程序写的文件已保留）" : "已删除 2 张截图");
    EXPECT_FALSE(view.selectionActions);
    EXPECT_EQ(view.days[0].pictures, linked ? 6u : 5u);
}

TEST_F(BrowseTest, ActionsReachTheDesktopAndTheClipboard)
{
    logic.open();
    settle();
    logic.openInViewer();
    logic.showInFolder();
    logic.copyToClipboard();
    settle();
    const std::string file = engine::utf8Text(today() / engine::utf8Path(pictureName(15, 30, 0)));
    EXPECT_EQ(opener.openedFiles, std::vector<std::string>{ file });
    EXPECT_EQ(opener.shownInFolder, std::vector<std::string>{ file });
    // The whole picture, not the view's fitted one.
    EXPECT_EQ(view.copiedWidth, 64);

    // Closed, the window holds no decoded picture; opened again, it is back where it was.
    logic.step(-1);
    settle();
    logic.closed();
    EXPECT_EQ(view.shownWidth, 0);
    EXPECT_TRUE(view.thumbnails.empty());
    logic.open();
    settle();
    EXPECT_EQ(view.caption, "2026-12-14 " + shownTime(10, 0, 4, 2));
    EXPECT_EQ(view.shownWidth, 32);
}

TEST(BrowseEmptyTest, AnEmptyOrMissingRootSaysSo)
{
    fakes::TempDir root;
    fakes::QueueDispatcher dispatcher;
    fakes::FakeOpener opener;
    fakes::FakeClock clock;
    FakeBrowseView view;
    for (const fs::path& folder : { root.path(), root.path() / "missing" }) {
        app::BrowseLogic logic(view, { dispatcher, opener, clock, [&] { return folder; } });
        logic.open();
        do {
            logic.waitForBackground();
        } while (dispatcher.runPending() > 0);
        EXPECT_TRUE(view.days.empty());
        EXPECT_EQ(view.status, "根目录下还没有截图");
        EXPECT_FALSE(view.pictureActions);
        logic.step(1);
        logic.deleteSelection();
        EXPECT_TRUE(view.questions.empty());
    }
}

class BrowseSearchTest : public BrowseTest
{
protected:
    std::shared_ptr<fakes::CannedTextIndex::Shared> index =
        std::make_shared<fakes::CannedTextIndex::Shared>();
    app::BrowseLogic searching{
        view,
        app::BrowseServices{ dispatcher,
                             opener,
                             clock,
                             [this] { return root.path(); },
                             [this](const fs::path&) -> std::unique_ptr<platform::TextIndexStore> {
                                 ++index->opened;
                                 return std::make_unique<fakes::CannedTextIndex>(index);
                             } }
    };

    void settleSearch()
    {
        do {
            searching.waitForBackground();
        } while (dispatcher.runPending() > 0);
    }
};

TEST_F(BrowseSearchTest, FoundMomentsAreListedAndAClickShowsThePictureWithTheWordsOutlined)
{
    // Newest first, as the index answers; one picture was deleted behind the program's back.
    index->hits = { hit("2026-12-14", pictureName(10, 0, 4, 2), 36004, { { 32, 9, 16, 9 } }),
                    hit("2026-12-14", pictureName(9, 59, 0), 35940),
                    hit("2026-12-13", pictureName(9, 0, 1), 32401, { { 0, 0, 64, 36 } }) };
    searching.open();
    settleSearch();

    searching.search("  发票 4711 ");
    EXPECT_EQ(view.searchStatus, "正在搜索…");
    settleSearch();
    EXPECT_EQ(index->searched, std::vector<std::string>{ "发票 4711" });
    ASSERT_EQ(view.found.size(), 2u);
    EXPECT_EQ(view.found[0].when, "2026-12-14 " + shownTime(10, 0, 4, 2));
    EXPECT_EQ(view.found[0].snippet, "发票 INV-004711 已付");
    EXPECT_NE(view.found[0].thumbnail, nullptr);
    EXPECT_EQ(view.found[1].when, "2026-12-13 " + shownTime(9, 0, 1));
    EXPECT_EQ(index->removed, std::vector<std::string>{ "2026-12-14/" + pictureName(9, 59, 0) });
    EXPECT_EQ(view.searchStatus, "找到 2 个时刻");

    // On another day: the day is listed and the picture shown, the box scaled as the picture
    // is drawn (64 × 36 fitted to 32 × 18).
    searching.foundChosen(1);
    settleSearch();
    EXPECT_EQ(view.selected, 1);
    EXPECT_EQ(view.caption, "2026-12-13 " + shownTime(9, 0, 1));
    EXPECT_EQ(view.foundSelected, 1);
    EXPECT_EQ(view.outlines, (std::vector<app::OutlineBox>{ { 0, 0, 32, 18 } }));

    // Back on today's numbered picture; stepping away drops the outline, stepping back shows it.
    searching.foundChosen(0);
    settleSearch();
    EXPECT_EQ(view.caption, "2026-12-14 " + shownTime(10, 0, 4, 2));
    EXPECT_EQ(view.outlines, (std::vector<app::OutlineBox>{ { 16, 4, 8, 5 } }));
    searching.step(1);
    settleSearch();
    EXPECT_TRUE(view.outlines.empty());
    searching.step(-1);
    settleSearch();
    EXPECT_EQ(view.outlines.size(), 1u);

    // Cleared words clear the list and the outline; the index stayed open all along.
    searching.search(" ");
    EXPECT_TRUE(view.found.empty());
    EXPECT_TRUE(view.outlines.empty());
    EXPECT_EQ(view.searchStatus, "");
    EXPECT_EQ(index->opened, 1);
}

// A range deleted in the window leaves the index at once, and the moments shown are looked for
// again, so none of them is a deleted picture.
TEST_F(BrowseSearchTest, ADeletedRangeLeavesTheIndexAndTheFoundList)
{
    index->hits = { hit("2026-12-14", pictureName(10, 0, 1), 36001),
                    hit("2026-12-14", pictureName(10, 0, 0), 36000) };
    searching.open();
    settleSearch();
    searching.search("发票");
    settleSearch();
    ASSERT_EQ(view.found.size(), 2u);

    view.confirmAnswer = true;
    searching.timelinePressed(10 * 3600 + 1, true);
    searching.timelineDragged(10 * 3600 + 1, true);
    searching.deleteSelection();
    settleSearch();
    ASSERT_FALSE(fs::exists(today() / engine::utf8Path(pictureName(10, 0, 1))));
    EXPECT_EQ(index->forgotten, std::vector<std::string>{ "2026-12-14" });
    EXPECT_EQ(index->searched, (std::vector<std::string>{ "发票", "发票" }));
    ASSERT_EQ(view.found.size(), 1u);
    EXPECT_EQ(view.found[0].when, "2026-12-14 " + shownTime(10, 0, 0));
    EXPECT_EQ(index->opened, 1);
}

// The indexer's progress and failures show under the search's own words, and go once it is
// caught up.
TEST_F(BrowseSearchTest, WhatTheIndexerSaysIsShownBesideTheSearch)
{
    searching.open();
    settleSearch();
    const std::string behind = "文字索引：已索引 10 / 共 30";
    searching.indexStateChanged({ 10, 30, behind, {} });
    EXPECT_EQ(view.searchStatus, behind);

    index->hits = { hit("2026-12-14", pictureName(15, 30, 0), 55800) };
    searching.search("invoi");
    settleSearch();
    EXPECT_EQ(view.searchStatus, "找到 1 个时刻\n" + behind);

    searching.indexStateChanged({ 30, 30, {}, {} });
    EXPECT_EQ(view.searchStatus, "找到 1 个时刻");
    searching.indexStateChanged({ 30, 30, {}, "找不到文字识别的语言数据" });
    searching.search({});
    EXPECT_EQ(view.searchStatus, "找不到文字识别的语言数据");
}

TEST_F(BrowseSearchTest, TheNewestSearchWinsAndNothingFoundOrNoIndexIsSaid)
{
    searching.open();
    settleSearch();
    index->hits = { hit("2026-12-14", pictureName(15, 30, 0), 55800) };
    searching.search("旧的");
    searching.search("invoi");
    settleSearch();
    EXPECT_EQ(view.found.size(), 1u);
    EXPECT_EQ(view.searchStatus, "找到 1 个时刻");

    index->hits.clear();
    searching.search("invoice");
    settleSearch();
    EXPECT_TRUE(view.found.empty());
    EXPECT_EQ(view.searchStatus, "没有找到“invoice”");

    index->error = "文字索引无法打开";
    searching.search("invoice");
    settleSearch();
    EXPECT_EQ(view.searchStatus, "文字索引无法打开");

    // A program that keeps no index, and a root never indexed, say how to start one.
    logic.open();
    settle();
    logic.search("invoice");
    EXPECT_EQ(view.searchStatus, "还没有文字索引：请在“更多选项”中开启“为截图建立文字索引”");
    app::BrowseLogic neverIndexed{ view,
                                   app::BrowseServices{
                                       dispatcher,
                                       opener,
                                       clock,
                                       [this] { return root.path(); },
                                       [](const fs::path&) {
                                           return std::unique_ptr<platform::TextIndexStore>();
                                       } } };
    neverIndexed.open();
    neverIndexed.search("invoice");
    do {
        neverIndexed.waitForBackground();
    } while (dispatcher.runPending() > 0);
    EXPECT_EQ(view.searchStatus, "还没有文字索引：请在“更多选项”中开启“为截图建立文字索引”");
}

} // namespace
