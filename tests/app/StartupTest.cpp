#include "fakes/Fakes.h"
#include "fakes/TempDir.h"

#include "app/MainLogic.h"
#include "support/IniHelper.h"

#include "engine/Utf8Path.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

using app::ControlId;

namespace {

// The keys a first start writes, in their order.
std::string firstStartConfig(const std::string& root)
{
    return "[Main]\n"
           "RootSavePath=" +
           root +
           "\n"
           "Interval=15\n"
           "PicQuality=90\n"
           "MarkPreText=\n"
           "MarkSufText=\n"
           "SysAutorun=True\n"
           "IncludeCur=True\n"
           "HotKeyShow=3\n"
           "HotKeyCapture=4\n";
}

class StartupTest : public ::testing::Test
{
protected:
    void writeConfig(const std::string& text)
    {
        std::ofstream(dir.path() / "bin" / "Config.ini", std::ios::binary) << text;
    }

    fakes::TempDir dir;
    fakes::Rig rig{ dir.path() };
    app::MainLogic logic{ rig.view, rig.services() };
};

TEST_F(StartupTest, FirstStartWritesBackExactlyTheDifferingKeysInOrder)
{
    logic.run([&] { logic.FormCreate(); });

    const std::string root = engine::utf8Text(dir.path() / "Pictures") + "/";
    EXPECT_EQ(rig.configText(), firstStartConfig(root));
    EXPECT_TRUE(rig.view.errors.empty());

    // Auto-capture runs with interval 15, quality 90, "yyyy-M-d" and "HH:mm:ss", red 18-pt
    // 宋体 at the top left, Ctrl+F3/Ctrl+F4, cursor and autorun on.
    EXPECT_TRUE(rig.intervalTimer.running);
    EXPECT_EQ(rig.view.controlImage, 1);
    EXPECT_EQ(rig.view.hints[ControlId::btnControl], "点击【停止】自动截屏！");
    EXPECT_EQ(rig.view.countdown, "15");
    EXPECT_EQ(rig.view.itemText(ControlId::cbMarkDate), "yyyy-M-d");
    EXPECT_EQ(rig.view.itemText(ControlId::cbMarkTime), "HH:mm:ss");
    EXPECT_EQ(rig.view.itemText(ControlId::cbMarkPosition), "上左");
    EXPECT_EQ(logic.markFont().face, "宋体");
    EXPECT_EQ(logic.markFont().pointSize, 18);
    EXPECT_EQ(logic.markFont().color, 0x0000FFu);
    EXPECT_EQ(rig.view.preview, " 2015-12-21 14:05:09 ");
    EXPECT_EQ(rig.hotkeys.held.size(), 2u);
    EXPECT_EQ(rig.autostart.entry, dir.path() / "bin" / "dravin");
    EXPECT_EQ(logic.state().FRootPath, root);
    EXPECT_EQ(rig.view.page, 0);
    EXPECT_EQ(logic.state().FPicTime, engine::NoTimeSentinel);
    EXPECT_EQ(rig.view.message, "全局热键设置成功！");
    EXPECT_TRUE(rig.timeTimer.running);
    EXPECT_TRUE(rig.clearMemoryTimer.running);
}

TEST(StartupRefusedKeysTest, FirstStartWritesTheSameKeysWhenTheDesktopRefusesHotkeys)
{
    // The stored key follows the registration whatever its result; only the message differs.
    struct Case
    {
        std::vector<int> refused;
        std::size_t held;
        std::string message;
    };
    const Case cases[] = {
        { { 4 }, 1, app::hotkeyTakenText(4) },
        { { 3 }, 1, "全局热键设置成功！" },
        { { 3, 4 }, 0, app::hotkeyTakenText(4) },
    };
    for (const Case& c : cases) {
        fakes::TempDir dir;
        fakes::Rig rig{ dir.path() };
        rig.hotkeys.takenByOthers = c.refused;
        app::MainLogic logic{ rig.view, rig.services() };
        logic.run([&] { logic.FormCreate(); });
        const std::string root = engine::utf8Text(dir.path() / "Pictures") + "/";
        EXPECT_EQ(rig.configText(), firstStartConfig(root)) << c.refused.size();
        EXPECT_EQ(rig.hotkeys.held.size(), c.held);
        EXPECT_EQ(rig.view.message, c.message);
        EXPECT_TRUE(rig.view.errors.empty());
    }
}

TEST_F(StartupTest, CompleteFileIsAppliedAndLeftByteForByte)
{
    const std::string text = "; kept\r\n"
                             "[Main]\r\n"
                             "RootSavePath=/srv/shots/\r\n"
                             "AutoCapture=False\r\n"
                             "Interval=30\r\n"
                             "PicType=2\r\n"
                             "PicQuality=75\r\n"
                             "MarkPreText=前缀\r\n"
                             "MarkDate=4\r\n"
                             "MarkTime=2\r\n"
                             "MarkSufText=\" 两端有空格 \"\r\n"
                             "MarkName=DejaVu Sans\r\n"
                             "MarkStyle=fsBold,fsItalic\r\n"
                             "MarkSize=24\r\n"
                             "MarkColor=$00123456\r\n"
                             "MarkPosition=6\r\n"
                             "MarkHorPix=-10\r\n"
                             "MarkVerPix=-10\r\n"
                             "HotKeyShow=5\r\n"
                             "HotKeyCapture=6\r\n"
                             "SysAutorun=False\r\n"
                             "IncludeCur=False\r\n";
    writeConfig(text);
    logic.run([&] { logic.FormCreate(); });

    EXPECT_TRUE(rig.view.errors.empty());
    EXPECT_EQ(rig.configText(), text);
    EXPECT_FALSE(rig.intervalTimer.running);
    EXPECT_EQ(rig.view.controlImage, 0);
    EXPECT_EQ(rig.view.countdown, "30");
    EXPECT_EQ(rig.view.itemText(ControlId::cbbPicType), ".bmp");
    EXPECT_EQ(rig.view.text(ControlId::edtPicQuality), "75");
    EXPECT_EQ(rig.view.text(ControlId::edtMarkSufText), " 两端有空格 ");
    EXPECT_TRUE(logic.markFont().styles.bold);
    EXPECT_TRUE(logic.markFont().styles.italic);
    EXPECT_EQ(logic.markFont().color, 0x123456u);
    EXPECT_EQ(rig.view.preview, "前缀 2015-12-21 14时05分09秒  两端有空格 ");
    // "下右" with -10/-10 on the 64 × 48 screen: 10 pixels in from the corner.
    const int width = static_cast<int>(rig.view.preview.size()) * 8;
    EXPECT_EQ(logic.state().FMarkLeft, 64 - width - 10);
    EXPECT_EQ(logic.state().FMarkTop, 48 - 16 - 10);
    EXPECT_FALSE(rig.view.checked(ControlId::chkIncludeCur));
    EXPECT_EQ(rig.hotkeys.held[rig.hotkeys.addAtom("HotKeyShow")], 5);
    EXPECT_EQ(rig.hotkeys.held[rig.hotkeys.addAtom("HotKeyCapture")], 6);
}

TEST_F(StartupTest, BadValueStopsLoadingThereAndIsReported)
{
    writeConfig("[Main]\nAutoCapture=abc\nInterval=30\n");
    logic.run([&] { logic.FormCreate(); });

    ASSERT_EQ(rig.view.errors.size(), 1u);
    EXPECT_NE(rig.view.errors[0].find("abc"), std::string::npos);
    // Step 1 ran, step 3 did not; nor did the hotkey registrations at the end.
    EXPECT_EQ(logic.state().FRootPath, engine::utf8Text(dir.path() / "Pictures") + "/");
    EXPECT_EQ(rig.view.text(ControlId::edtInterval), "10");
    EXPECT_TRUE(rig.hotkeys.held.empty());
    EXPECT_TRUE(rig.timeTimer.running);
}

TEST_F(StartupTest, GarbageInEveryKeyNeverCrashesAndStopsAtTheFirstConversion)
{
    const char* const keys[] = { "Interval",   "PicQuality",    "MarkHorPix", "MarkVerPix",
                                 "HotKeyShow", "HotKeyCapture", "MarkColor" };
    for (const char* key : keys) {
        fakes::TempDir other;
        fakes::Rig otherRig(other.path());
        std::ofstream(other.path() / "bin" / "Config.ini") << "[Main]\n"
                                                           << key << "=x1\nPicType=zz\nMarkSize=\n";
        app::MainLogic otherLogic(otherRig.view, otherRig.services());
        otherLogic.run([&] { otherLogic.FormCreate(); });
        EXPECT_EQ(otherRig.view.errors.size(), 1u) << key;
        EXPECT_TRUE(otherRig.hotkeys.held.empty()) << key;
    }
}

TEST_F(StartupTest, ClockShowsDateAndTime)
{
    logic.tmrTimeTimer();
    EXPECT_EQ(rig.view.clock, "时间: 2015-12-21 14:05:09");
}

TEST(StartupColorTest, StoredSystemColoursAreTheRunningSystemsAndLoadingGoesOn)
{
    // Before, a system colour stopped loading at the colour step: the position, offsets,
    // hotkeys, autorun and pointer settings after it were never read.
    const struct
    {
        const char* stored;
        engine::Color expected;
    } cases[] = {
        { "clWindowText", 0x000A0B0Cu + 8 },
        { "clBtnFace", 0x000A0B0Cu + 15 },
        { "clHighlight", 0x000A0B0Cu + 13 },
        { "clRed", 0x0000FFu },
    };
    for (const auto& c : cases) {
        fakes::TempDir dir;
        fakes::Rig rig{ dir.path() };
        std::ofstream(dir.path() / "bin" / "Config.ini", std::ios::binary)
            << "[Main]\nMarkColor=" << c.stored << "\nIncludeCur=False\n";
        app::MainLogic logic{ rig.view, rig.services() };
        logic.run([&] { logic.FormCreate(); });
        EXPECT_TRUE(rig.view.errors.empty()) << c.stored;
        EXPECT_EQ(logic.markFont().color, c.expected) << c.stored;
        EXPECT_FALSE(rig.view.checked(ControlId::chkIncludeCur)) << c.stored;
    }
}

TEST(StartupSettingsProblemTest, AnUnreadableSettingsFileIsNamedBeforeAnyValueFails)
{
    const fakes::TempDir dir;
    fakes::Rig rig{ dir.path() };
    // A folder where the file should be: it exists and cannot be read.
    std::filesystem::create_directories(dir.path() / "bin" / "Config.ini");
    app::MainLogic logic{ rig.view, rig.services() };
    logic.run([&] { logic.FormCreate(); });
    ASSERT_FALSE(rig.view.errors.empty());
    EXPECT_EQ(rig.view.errors.front().rfind("读取配置文件失败:", 0), 0u) << rig.view.errors.front();
    EXPECT_NE(rig.view.errors.front().find("Config.ini"), std::string::npos);
}

} // namespace
