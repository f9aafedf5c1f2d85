#include "fakes/Fakes.h"
#include "fakes/TempDir.h"

#include "app/MainLogic.h"
#include "engine/IniDocument.h"
#include "support/IniHelper.h"

#include "engine/Utf8Path.h"

#include <gtest/gtest.h>

#include <fstream>

using app::ControlId;
namespace fs = std::filesystem;

namespace {

class ActionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        logic.run([&] { logic.FormCreate(); });
        rig.settle(logic);
        ASSERT_TRUE(rig.view.errors.empty());
    }

    std::string stored(const std::string& key)
    {
        return rig.settings.ReadIniString("Main", key, "<absent>");
    }

    fakes::TempDir dir;
    fakes::Rig rig{ dir.path() };
    app::MainLogic logic{ rig.view, rig.services() };
};

TEST_F(ActionsTest, EveryEditChangeIsStoredAtOnce)
{
    struct Case
    {
        ControlId edit;
        std::string typed;
        const char* key;
        std::string stored;
    };
    const Case cases[] = {
        { ControlId::edtRootSavePath, "  /srv/shots  ", "RootSavePath", "/srv/shots" },
        { ControlId::edtInterval, " 20 ", "Interval", "20" },
        { ControlId::edtPicQuality, "55", "PicQuality", "55" },
        { ControlId::edtMarkPreText, " a=b;c \"q\" ", "MarkPreText", " a=b;c \"q\" " },
        { ControlId::edtMarkSufText, "", "MarkSufText", "" },
        { ControlId::edtMarkHorPix, "-5", "MarkHorPix", "-5" },
        { ControlId::edtMarkVerPix, "7", "MarkVerPix", "7" },
        { ControlId::edtHotKeyShow, "9", "HotKeyShow", "9" },
    };
    for (const Case& c : cases) {
        rig.view.texts[c.edit] = c.typed;
        logic.run([&] { logic.controlChanged(c.edit); });
        EXPECT_EQ(stored(c.key), c.stored) << c.key;
    }
    EXPECT_EQ(logic.state().FRootPath, "/srv/shots");
    EXPECT_EQ(rig.view.countdown, " 20 ");
    EXPECT_TRUE(rig.view.errors.empty());
}

TEST_F(ActionsTest, ListsAndCheckBoxesStoreIndexAndTruth)
{
    const std::tuple<ControlId, int, const char*> lists[] = {
        { ControlId::cbbPicType, 2, "PicType" },
        { ControlId::cbMarkDate, 0, "MarkDate" },
        { ControlId::cbMarkTime, 2, "MarkTime" },
        { ControlId::cbMarkPosition, 3, "MarkPosition" },
    };
    for (const auto& [list, index, key] : lists) {
        rig.view.setItemIndex(list, index);
        logic.controlChanged(list);
        EXPECT_EQ(stored(key), std::to_string(index)) << key;
    }
    rig.view.setChecked(ControlId::chkIncludeCur, false);
    logic.controlChanged(ControlId::chkIncludeCur);
    EXPECT_EQ(stored("IncludeCur"), "False");
    // Date left out, time as "HH时mm分ss秒": the preview follows at once.
    EXPECT_EQ(rig.view.preview, " 14时05分09秒 ");
}

TEST_F(ActionsTest, ArrowsStepWithinLimitsAndTypingIsFiltered)
{
    for (int i = 0; i < 3; ++i) {
        logic.upDownClick(ControlId::udMarkHorPix, -1);
    }
    EXPECT_EQ(rig.view.text(ControlId::edtMarkHorPix), "-3");
    EXPECT_EQ(stored("MarkHorPix"), "-3");
    rig.view.texts[ControlId::edtHotKeyShow] = "12";
    logic.upDownClick(ControlId::udHotKeyShow, 1);
    EXPECT_EQ(rig.view.text(ControlId::edtHotKeyShow), "12");

    for (const char32_t accepted : { U'0', U'9', char32_t{ 8 } }) {
        EXPECT_TRUE(app::MainLogic::edtIntervalKeyPress(accepted));
    }
    for (const char32_t refused : { U'-', U'a', U' ', char32_t{ 3 }, char32_t{ 22 }, U'５' }) {
        EXPECT_FALSE(app::MainLogic::edtIntervalKeyPress(refused));
    }
}

TEST_F(ActionsTest, FontAndColourDialogsStoreTheirChoice)
{
    engine::MarkFont font{ "DejaVu Sans", 30, { true, true, false, false }, 0x00FF00 };
    rig.view.fontAnswer = font;
    logic.btnMarkFontClick();
    EXPECT_EQ(stored("MarkName"), "DejaVu Sans");
    EXPECT_EQ(stored("MarkSize"), "30");
    EXPECT_EQ(stored("MarkColor"), std::to_string(0x00FF00));
    EXPECT_EQ(stored("MarkStyle"), "fsBold,fsItalic");
    EXPECT_EQ(rig.view.previewFont, font);

    rig.view.colorAnswer = 0x0000FF;
    logic.btnMarkColorClick();
    EXPECT_EQ(stored("MarkColor"), "clRed");
    rig.view.colorAnswer = 0x123456;
    logic.btnMarkColorClick();
    EXPECT_EQ(stored("MarkColor"), "$00123456");

    // Bold and italic come back after a restart.
    fakes::FakeView fresh;
    app::MainLogic restarted(fresh, rig.services());
    restarted.run([&] { restarted.FormCreate(); });
    rig.settle(restarted);
    EXPECT_TRUE(restarted.markFont().styles.bold);
    EXPECT_TRUE(restarted.markFont().styles.italic);
    EXPECT_EQ(restarted.markFont().color, 0x123456u);
}

TEST_F(ActionsTest, StartStopSwitchesTheScheduleAndSurvivesRestart)
{
    logic.btnControlClick();
    EXPECT_FALSE(rig.intervalTimer.running);
    EXPECT_EQ(rig.view.controlImage, 0);
    EXPECT_EQ(rig.view.hints[ControlId::btnControl], "点击【开启】自动截屏！");
    EXPECT_EQ(stored("AutoCapture"), "False");

    fakes::FakeView fresh;
    app::MainServices services = rig.services();
    app::MainLogic restarted(fresh, services);
    restarted.run([&] { restarted.FormCreate(); });
    rig.settle(restarted);
    EXPECT_FALSE(rig.intervalTimer.running);
    EXPECT_EQ(fresh.controlImage, 0);

    logic.btnControlClick();
    EXPECT_TRUE(rig.intervalTimer.running);
    EXPECT_EQ(rig.view.hints[ControlId::btnControl], "点击【停止】自动截屏！");
    EXPECT_EQ(stored("AutoCapture"), "True");
}

TEST_F(ActionsTest, HotkeyRegistrationRules)
{
    struct Case
    {
        ControlId edit;
        std::string value;
        std::string message;
        std::string storedShow;
        std::string storedCapture;
    };
    rig.hotkeys.takenByOthers = { 7 };
    const Case cases[] = {
        { ControlId::edtHotKeyShow, "2", "F 热键只能在 F3~F12 范围！", "3", "4" },
        { ControlId::edtHotKeyShow, "13", "F 热键只能在 F3~F12 范围！", "3", "4" },
        { ControlId::edtHotKeyShow, "3", "全局热键设置成功！", "3", "4" },
        { ControlId::edtHotKeyCapture, "13", "F 热键只能在 F3~F12 范围！", "3", "4" },
        { ControlId::edtHotKeyCapture, "3", "两个热键不能相同！", "3", "4" },
        // The capture hotkey still holds F4, whatever its edit shows now.
        { ControlId::edtHotKeyShow, "4", "两个热键不能相同！", "3", "4" },
        // Refused by the desktop, yet stored: the key the user chose.
        { ControlId::edtHotKeyShow, "7", app::hotkeyTakenText(7), "7", "4" },
        { ControlId::edtHotKeyShow, "5", "全局热键设置成功！", "5", "4" },
        { ControlId::edtHotKeyCapture, "12", "全局热键设置成功！", "5", "12" },
    };
    for (const Case& c : cases) {
        rig.view.texts[c.edit] = c.value;
        logic.controlChanged(c.edit);
        EXPECT_EQ(rig.view.message, c.message) << c.value;
        EXPECT_EQ(stored("HotKeyShow"), c.storedShow) << c.value;
        EXPECT_EQ(stored("HotKeyCapture"), c.storedCapture) << c.value;
    }
    // Ctrl+F3 was given up when the show key moved to F5.
    EXPECT_EQ(rig.hotkeys.held[rig.hotkeys.idOf("HotKeyShow")], 5);
    // The desktop later gives Ctrl+F12 to one of its own actions.
    rig.hotkeys.onLost(12);
    EXPECT_EQ(rig.view.message, app::hotkeyTakenText(12));

    rig.hotkeys.failAll = true;
    rig.view.texts[ControlId::edtHotKeyShow] = "6";
    logic.controlChanged(ControlId::edtHotKeyShow);
    EXPECT_EQ(rig.view.message.rfind("设置设置失败: ", 0), 0u);
    EXPECT_EQ(stored("HotKeyShow"), "5");

    rig.view.texts[ControlId::edtHotKeyShow] = "";
    logic.run([&] { logic.controlChanged(ControlId::edtHotKeyShow); });
    EXPECT_EQ(rig.view.errors.size(), 1u);
}

TEST_F(ActionsTest, DesktopWithoutGlobalKeysNamesTheCommandsToBindAndKeepsTheKeys)
{
    rig.hotkeys.unsupported = true;
    const std::string expected = "桌面不允许全局热键，请绑定 dravin --capture/--toggle";
    rig.view.texts[ControlId::edtHotKeyCapture] = "9";
    logic.controlChanged(ControlId::edtHotKeyCapture);
    EXPECT_EQ(rig.view.message, expected);
    EXPECT_EQ(stored("HotKeyCapture"), "9");
    EXPECT_TRUE(rig.view.errors.empty());
    // The rules still hold: the same key twice is refused before the desktop is asked.
    rig.view.texts[ControlId::edtHotKeyShow] = "9";
    logic.controlChanged(ControlId::edtHotKeyShow);
    EXPECT_EQ(rig.view.message, "两个热键不能相同！");
    EXPECT_EQ(stored("HotKeyShow"), "3");
}

TEST_F(ActionsTest, FolderCommands)
{
    const fs::path pictures = dir.path() / "Pictures";

    logic.btnOpenRootFolderClick();
    rig.settle(logic);
    EXPECT_EQ(rig.view.message, "根目录不存在！");
    logic.btnOpenTodayFolderClick();
    rig.settle(logic);
    EXPECT_EQ(rig.view.message, "今天目录不存在！");
    logic.btnCleanTodayPicClick();
    rig.settle(logic);
    EXPECT_EQ(rig.view.message, "目录不存在！");
    EXPECT_EQ(rig.view.questions.back(),
              "清空后不能恢复，是否继续清空？\n\n【是】清空\n【否】取消");

    fs::create_directories(pictures / "2015-12-21" / "sub");
    std::ofstream(pictures / "2015-12-21" / "sub" / "a.jpg") << "x";
    const fs::path outside = dir.path() / "outside";
    fs::create_directories(outside);
    std::ofstream(outside / "keep.jpg") << "keep";
    // Windows needs a privilege for links; the rest of the test runs without one.
    std::error_code noLink;
    fs::create_directory_symlink(outside, pictures / "2015-12-21" / "link", noLink);

    logic.btnOpenRootFolderClick();
    rig.settle(logic);
    logic.btnOpenTodayFolderClick();
    rig.settle(logic);
    ASSERT_EQ(rig.opener.opened.size(), 2u);
    EXPECT_EQ(rig.opener.opened[0], logic.state().FRootPath);

    rig.view.confirmAnswer = false;
    rig.view.message.clear();
    logic.btnCleanTodayPicClick();
    EXPECT_TRUE(fs::exists(pictures / "2015-12-21"));
    EXPECT_TRUE(rig.view.message.empty());

    // Only the pictures go; the user's folder and link stay, and so does what it leads to.
    rig.view.confirmAnswer = true;
    std::ofstream(pictures / "2015-12-21" / engine::utf8Path("14：05：00.jpg")) << "x";
    logic.btnCleanTodayPicClick();
    rig.settle(logic);
    EXPECT_EQ(rig.view.message, "清空今天截图成功！其他文件已保留");
    EXPECT_FALSE(fs::exists(pictures / "2015-12-21" / engine::utf8Path("14：05：00.jpg")));
    EXPECT_TRUE(fs::exists(pictures / "2015-12-21" / "sub" / "a.jpg"));
    EXPECT_TRUE(fs::exists(outside / "keep.jpg"));
    fs::remove_all(pictures / "2015-12-21");
    fs::create_directories(pictures / "2015-12-21");
    std::ofstream(pictures / "2015-12-21" / engine::utf8Path("14：05：00.jpg")) << "x";
    logic.btnCleanTodayPicClick();
    rig.settle(logic);
    EXPECT_EQ(rig.view.message, "清空今天截图成功！");
    EXPECT_FALSE(fs::exists(pictures / "2015-12-21"));

    struct Choice
    {
        std::optional<std::string> chosen;
        std::string stored;
    };
    const Choice choices[] = {
        { "/srv/shots", "/srv/shots/" }, { "/", "/" }, { std::nullopt, "/" }, { "  ", "/" }
    };
    for (const Choice& c : choices) {
        rig.view.folderAnswer = c.chosen;
        logic.btnBrowserFolderClick();
        EXPECT_EQ(stored("RootSavePath"), c.stored);
        EXPECT_EQ(logic.state().FRootPath, c.stored);
    }
}

TEST_F(ActionsTest, AutorunFollowsTheCheckBox)
{
    rig.view.setChecked(ControlId::ckbSysAutorun, false);
    logic.controlChanged(ControlId::ckbSysAutorun);
    EXPECT_EQ(stored("SysAutorun"), "False");
    EXPECT_FALSE(rig.autostart.entry);
    rig.view.setChecked(ControlId::ckbSysAutorun, true);
    logic.controlChanged(ControlId::ckbSysAutorun);
    EXPECT_EQ(stored("SysAutorun"), "True");
    EXPECT_EQ(rig.autostart.entry, dir.path() / "bin" / "dravin");
}

TEST_F(ActionsTest, AutorunThatCannotBeRegisteredIsSaid)
{
    rig.autostart.storeMissing = true;
    rig.view.setChecked(ControlId::ckbSysAutorun, false);
    logic.controlChanged(ControlId::ckbSysAutorun);
    rig.view.setChecked(ControlId::ckbSysAutorun, true);
    logic.run([&] { logic.controlChanged(ControlId::ckbSysAutorun); });
    EXPECT_FALSE(rig.autostart.entry);
    ASSERT_EQ(rig.view.errors.size(), 1u);
    EXPECT_EQ(rig.view.errors[0], "无法设置开机自动运行：找不到或无法创建自动启动的位置");
}

TEST_F(ActionsTest, MemoryIsTrimmedEveryTenthTick)
{
    std::vector<int> trimsAfter;
    for (int tick = 1; tick <= 20; ++tick) {
        rig.clearMemoryTimer.fire();
        trimsAfter.push_back(rig.trimmer.trims);
    }
    EXPECT_EQ(trimsAfter[8], 0);
    EXPECT_EQ(trimsAfter[9], 1);
    EXPECT_EQ(trimsAfter[18], 1);
    EXPECT_EQ(trimsAfter[19], 2);
    // The pending events that run inside a trim may hold another trim tick.
    rig.view.onProcessEvents = [&] {
        for (int i = 0; i < 10; ++i) {
            rig.clearMemoryTimer.fire();
        }
    };
    for (int i = 0; i < 10; ++i) {
        rig.clearMemoryTimer.fire();
    }
    EXPECT_EQ(rig.trimmer.trims, 3);
}

TEST_F(ActionsTest, ExitAndCloseRelease)
{
    logic.btnExitClick();
    EXPECT_TRUE(rig.view.closed);
    logic.FormClose();
    EXPECT_TRUE(rig.hotkeys.held.empty());
    EXPECT_FALSE(rig.intervalTimer.running);
}

} // namespace
