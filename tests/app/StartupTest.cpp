#include "fakes/Fakes.h"
#include "fakes/TempDir.h"

#include "app/MainLogic.h"
#include "support/IniHelper.h"

#include "engine/Utf8Path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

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
    rig.settle(logic);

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
        rig.settle(logic);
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
    rig.settle(logic);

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
    EXPECT_EQ(rig.hotkeys.held[rig.hotkeys.idOf("HotKeyShow")], 5);
    EXPECT_EQ(rig.hotkeys.held[rig.hotkeys.idOf("HotKeyCapture")], 6);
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

TEST_F(StartupTest, BadValueOfAnAddedKeyReadsAsItsDefaultAndLoadingGoesOn)
{
    const struct
    {
        const char* line;
        ControlId control;
        std::string fallback;
    } cases[] = {
        { "KeepDays=", ControlId::edtKeepDays, "0" },
        { "MinFreeMB=abc", ControlId::edtMinFreeMB, "500" },
        { "SkipUnchanged=", ControlId::chkSkipUnchanged, "" },
    };
    for (const auto& c : cases) {
        fakes::TempDir other;
        fakes::Rig otherRig(other.path());
        std::ofstream(other.path() / "bin" / "Config.ini") << "[Main]\n"
                                                           << c.line << "\nCaptureMonitor=HDMI-1\n";
        app::MainLogic otherLogic(otherRig.view, otherRig.services());
        otherLogic.run([&] { otherLogic.FormCreate(); });
        const std::string key = std::string(c.line).substr(0, std::string(c.line).find('='));
        EXPECT_TRUE(otherRig.view.errors.empty()) << c.line;
        EXPECT_EQ(otherRig.view.message, "设置 " + key + " 的值无效，已按默认值使用") << c.line;
        if (!c.fallback.empty()) {
            EXPECT_EQ(otherRig.view.text(c.control), c.fallback) << c.line;
        } else {
            EXPECT_FALSE(otherRig.view.checked(c.control)) << c.line;
        }
        // Later keys are loaded and the hotkeys taken.
        EXPECT_EQ(otherRig.view.text(ControlId::edtCaptureMonitor), "HDMI-1") << c.line;
        EXPECT_EQ(otherRig.hotkeys.held.size(), 2u) << c.line;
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
        rig.settle(logic);
        EXPECT_TRUE(rig.view.errors.empty()) << c.stored;
        EXPECT_EQ(logic.markFont().color, c.expected) << c.stored;
        EXPECT_FALSE(rig.view.checked(ControlId::chkIncludeCur)) << c.stored;
    }
}

// Something that is no file under the settings' name (a folder; a FIFO, which once hung the
// start) reads as no file: one box names it, then the program starts as on a first start.
// The writes back go nowhere (nothing is written over it) and are not told again.
TEST(StartupSettingsProblemTest, NoFileUnderTheSettingsNameIsOneBoxThenTheDefaults)
{
    struct Case
    {
        const char* what;
        void (*make)(const std::filesystem::path& config);
    };
    const Case cases[] = {
        { "folder",
          [](const std::filesystem::path& config) {
              std::filesystem::create_directories(config);
          } },
#ifndef _WIN32
        { "FIFO", [](const std::filesystem::path& config) { ::mkfifo(config.c_str(), 0644); } },
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fakes::TempDir dir;
        fakes::Rig rig{ dir.path() };
        const std::filesystem::path config = dir.path() / "bin" / "Config.ini";
        c.make(config);
        app::MainLogic logic{ rig.view, rig.services() };
        logic.run([&] { logic.FormCreate(); });
        rig.settle(logic);
        ASSERT_EQ(rig.view.errors.size(), 1u) << rig.view.errors.back();
        EXPECT_EQ(rig.view.errors.front().rfind("读取配置文件失败:" + engine::utf8Text(config), 0),
                  0u)
            << rig.view.errors.front();
        EXPECT_EQ(rig.view.text(ControlId::edtRootSavePath),
                  engine::utf8Text(dir.path() / "Pictures") + "/");
        EXPECT_EQ(rig.view.text(ControlId::edtInterval), "15");
        EXPECT_TRUE(rig.intervalTimer.running);
        EXPECT_EQ(rig.hotkeys.held.size(), 2u);
        EXPECT_TRUE(rig.view.checked(ControlId::ckbSysAutorun));
        EXPECT_EQ(std::filesystem::is_directory(config), std::string(c.what) == "folder");
    }
}

} // namespace

namespace {

// Every change that cannot be saved is said, naming its key, until a later write saves it.
TEST(SettingsWriteTest, UnsavedChangesAreSaidUntilAWriteSavesThem)
{
    fakes::TempDir dir;
    fakes::Rig rig{ dir.path() };
    app::MainLogic logic{ rig.view, rig.services() };
    logic.run([&] { logic.FormCreate(); });
    rig.settle(logic);
    const std::filesystem::path config = dir.path() / "bin" / "Config.ini";
    std::filesystem::remove(config);
    std::filesystem::create_directory(config);

    logic.applyText(ControlId::edtInterval, "20");
    // Why, as the settings file says it (a folder under its name cannot even be read).
    EXPECT_EQ(rig.view.message.rfind("设置 Interval 未保存：读取配置文件失败:", 0), 0u)
        << rig.view.message;
    logic.applyText(ControlId::edtKeepDays, "3");
    EXPECT_EQ(rig.view.message.rfind("设置 Interval、KeepDays 未保存：读取配置文件失败:", 0), 0u)
        << rig.view.message;
    rig.view.setMessage(" 截屏成功");
    for (int tick = 0; tick < 10; ++tick) {
        rig.timeTimer.fire();
        rig.settle(logic);
    }
    EXPECT_EQ(rig.view.message.rfind("设置 Interval、KeepDays 未保存", 0), 0u);

    std::filesystem::remove(config);
    logic.applyText(ControlId::edtPicQuality, "80");
    const std::string saved = rig.configText();
    for (const char* line : { "Interval=20", "KeepDays=3", "PicQuality=80" }) {
        EXPECT_NE(saved.find(line), std::string::npos) << line;
    }
    rig.view.setMessage(" 截屏成功");
    for (int tick = 0; tick < 10; ++tick) {
        rig.timeTimer.fire();
        rig.settle(logic);
    }
    EXPECT_EQ(rig.view.message, " 截屏成功");
}

} // namespace
