// The hotkeys' policy on its own, against a desktop that answers at once or later.
#include "app/HotkeyBinder.h"
#include "fakes/Fakes.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Result = platform::GlobalHotkeys::Result;

struct Outside
{
    std::vector<std::string> said;
    std::map<std::string, std::string> stored;
    bool storeFails = false;

    app::HotkeyBinder::Hooks hooks()
    {
        return { [this](const std::string& text) { said.push_back(text); },
                 [this](const std::string& key, const std::string& value) {
                     if (storeFails) {
                         return false;
                     }
                     stored[key] = value;
                     return true;
                 } };
    }
    std::string last() const { return said.empty() ? "" : said.back(); }
};

class HotkeyBinderTest : public ::testing::Test
{
protected:
    HotkeyBinderTest()
    {
        // Both keys held, as after a start.
        binder->bind("HotKeyShow", "3", "4");
        binder->bind("HotKeyCapture", "4", "3");
        outside.said.clear();
    }

    int held(const std::string& key) const
    {
        const auto found = binder->held().find(key);
        return found == binder->held().end() ? 0 : found->second;
    }

    fakes::FakeHotkeys desktop;
    Outside outside;
    std::unique_ptr<app::HotkeyBinder> binder =
        std::make_unique<app::HotkeyBinder>(desktop, outside.hooks());
};

TEST_F(HotkeyBinderTest, TheDesktopsWordsReachTheMessageLineAndTheSettingsWhenItAnswers)
{
    struct Case
    {
        const char* desktop;
        std::string message;
        std::optional<std::string> stored;
    };
    const Case cases[] = {
        { "registers", "全局热键设置成功！", "6" },
        { "taken", app::hotkeyTakenText(6), "6" },
        { "unsupported", "桌面不允许全局热键，请绑定 dravin --capture/--toggle", "6" },
        { "fails", "设置设置失败: Exception 无法注册热键 Ctrl+F6", std::nullopt },
        { "registers, unsaved", "设置设置失败: Exception 无法保存设置 HotKeyShow", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desktop);
        fakes::FakeHotkeys later;
        later.deferAnswers = true;
        Outside seen;
        app::HotkeyBinder lateBinder(later, seen.hooks());
        const std::string name(c.desktop);
        later.takenByOthers = name == "taken" ? std::vector<int>{ 6 } : std::vector<int>{};
        later.unsupported = name == "unsupported";
        later.failAll = name == "fails";
        seen.storeFails = name == "registers, unsaved";

        lateBinder.bind("HotKeyShow", "6", "4");
        // Nothing is said or stored before the desktop answers.
        EXPECT_TRUE(lateBinder.waiting());
        EXPECT_TRUE(seen.said.empty());
        EXPECT_TRUE(seen.stored.empty());

        EXPECT_EQ(later.answerWaiting(), 1);
        EXPECT_FALSE(lateBinder.waiting());
        EXPECT_EQ(seen.last(), c.message);
        const auto stored = seen.stored.find("HotKeyShow");
        EXPECT_EQ(stored == seen.stored.end() ? std::nullopt : std::optional(stored->second),
                  c.stored);
        EXPECT_EQ(lateBinder.held().count("HotKeyShow"), name.rfind("registers", 0) == 0 ? 1u : 0u);
    }
}

// The second key is checked against what the first holds once the desktop has answered
// for it, as if it had answered at once.
TEST_F(HotkeyBinderTest, KeysAskedBeforeTheDesktopAnswersAreAskedInTurn)
{
    desktop.deferAnswers = true;
    // The two swap keys by way of F6: the capture key may take F3 once the show key left it.
    binder->bind("HotKeyShow", "6", "4");
    binder->bind("HotKeyCapture", "3", "6");
    EXPECT_EQ(desktop.waiting.size(), 1u);
    EXPECT_EQ(desktop.answerWaiting(), 2);
    EXPECT_EQ(outside.said,
              (std::vector<std::string>{ "全局热键设置成功！", "全局热键设置成功！" }));
    EXPECT_EQ(held("HotKeyShow"), 6);
    EXPECT_EQ(held("HotKeyCapture"), 3);
    EXPECT_EQ(desktop.held[desktop.idOf("HotKeyCapture")], 3);

    // The show key is refused F9; the capture key may not have F6, which the show key keeps.
    desktop.takenByOthers = { 9 };
    binder->bind("HotKeyShow", "9", "3");
    binder->bind("HotKeyCapture", "6", "9");
    desktop.answerWaiting();
    EXPECT_EQ(outside.said.back(), "两个热键不能相同！");
    EXPECT_EQ(held("HotKeyShow"), 6);
    EXPECT_EQ(held("HotKeyCapture"), 3);
    EXPECT_EQ(outside.stored["HotKeyCapture"], "3");
}

TEST_F(HotkeyBinderTest, AnswersAfterReleaseOrTheEndAreDropped)
{
    desktop.deferAnswers = true;
    binder->bind("HotKeyShow", "7", "4");
    binder->releaseAll();
    EXPECT_TRUE(binder->held().empty());
    EXPECT_TRUE(desktop.held.empty());
    EXPECT_FALSE(binder->waiting());
    EXPECT_EQ(desktop.answerWaiting(), 0);

    // The next key is asked for at once; its answer comes after the window logic is gone.
    binder->bind("HotKeyShow", "8", "4");
    EXPECT_EQ(desktop.waiting.size(), 1u);
    binder.reset();
    const auto said = outside.said.size();
    EXPECT_EQ(desktop.answerWaiting(), 1);
    EXPECT_EQ(outside.said.size(), said);
    EXPECT_EQ(outside.stored.count("HotKeyShow"), 1u);
    EXPECT_EQ(outside.stored["HotKeyShow"], "3");
}

// The desktop gives a held key to one of its own actions: it is said, and the key is free for
// the other hotkey.
TEST_F(HotkeyBinderTest, AKeyTheDesktopTakesBackIsFreeAgain)
{
    desktop.takenByOthers = { 7 };
    binder->bind("HotKeyShow", "7", "4"); // refused: the show key keeps F3
    EXPECT_EQ(held("HotKeyShow"), 3);
    binder->bind("HotKeyCapture", "3", "7");
    EXPECT_EQ(outside.last(), "两个热键不能相同！");

    desktop.held.erase(desktop.idOf("HotKeyShow"));
    desktop.onLost(3);
    EXPECT_EQ(outside.last(), app::hotkeyTakenText(3));
    binder->bind("HotKeyCapture", "3", "7");
    EXPECT_EQ(outside.last(), "全局热键设置成功！");
    EXPECT_EQ(held("HotKeyCapture"), 3);
}

// The desktop lists the program's shortcuts by these ids and shows these words.
TEST_F(HotkeyBinderTest, TheDesktopIsGivenTheHotkeysNames)
{
    const platform::HotkeyName& show = desktop.names.at("HotKeyShow");
    EXPECT_EQ(show.shortcut, "toggle-window");
    EXPECT_EQ(show.description, "显示/隐藏主界面");
    const platform::HotkeyName& capture = desktop.names.at("HotKeyCapture");
    EXPECT_EQ(capture.shortcut, "capture-screen");
    EXPECT_EQ(capture.description, "截取当前屏幕");
}

} // namespace
