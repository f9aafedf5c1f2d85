#include "HotkeyBinder.h"

#include "Texts.h"

#include "engine/Error.h"
#include "engine/TextValues.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace app {

using Result = platform::GlobalHotkeys::Result;

std::string hotkeyTakenText(int functionKey)
{
    return "热键 Ctrl+F" + std::to_string(functionKey) + " 已被其他程序占用！请释放它或另选一个";
}

platform::HotkeyName hotkeyName(const std::string& key)
{
    if (key == "HotKeyShow") {
        return { key, "toggle-window", "显示/隐藏主界面" };
    }
    if (key == "HotKeyCapture") {
        return { key, "capture-screen", "截取当前屏幕" };
    }
    return { key, key, key };
}

HotkeyBinder::HotkeyBinder(platform::GlobalHotkeys& hotkeys, Hooks hooks)
    : m_hotkeys(hotkeys)
    , m_hooks(std::move(hooks))
{
    m_hotkeys.onLost = [this](int n) {
        std::erase_if(m_held, [n](const auto& held) { return held.second == n; });
        m_hooks.say(hotkeyTakenText(n));
    };
}

HotkeyBinder::~HotkeyBinder()
{
    m_hotkeys.onLost = nullptr;
}

int HotkeyBinder::bind(const std::string& key,
                       const std::string& text,
                       const std::string& otherText)
{
    const int n = engine::strToInt(text);
    const int atom = m_hotkeys.addAtom(hotkeyName(key));
    if (n < 3 || n > 12) {
        m_hooks.say("F 热键只能在 F3~F12 范围！");
        return atom;
    }
    if (text == otherText) {
        m_hooks.say("两个热键不能相同！");
        return atom;
    }
    m_queue.push_back({ key, atom, n });
    if (!m_asking) {
        askNext();
    }
    return atom;
}

void HotkeyBinder::releaseAll()
{
    m_queue.clear();
    m_asking = false;
    m_alive = std::make_shared<int>(0);
    m_hotkeys.unregisterAll();
    m_held.clear();
}

void HotkeyBinder::askNext()
{
    while (!m_asking && !m_queue.empty()) {
        const Ask ask = std::move(m_queue.front());
        m_queue.pop_front();
        // The other edit may show a key its hotkey never got (a refused change); what it holds
        // is what counts, so the same key is never grabbed twice by this program.
        const bool heldByOther = std::any_of(m_held.begin(), m_held.end(), [&](const auto& held) {
            return held.first != ask.key && held.second == ask.functionKey;
        });
        if (heldByOther) {
            m_hooks.say("两个热键不能相同！");
            continue;
        }
        m_asking = true;
        try {
            m_hotkeys.registerHotkey(
                ask.atom,
                ask.functionKey,
                [this, ask, alive = std::weak_ptr<int>(m_alive)](Result result) {
                    if (alive.lock()) {
                        answered(ask, result);
                    }
                });
        } catch (const std::exception& e) {
            m_asking = false;
            m_hooks.say(std::string("设置设置失败: ") + "Exception " + failureText(e));
        }
    }
}

void HotkeyBinder::answered(Ask ask, Result result)
{
    m_asking = false;
    const int n = ask.functionKey;
    try {
        switch (result) {
            case Result::Registered:
                m_held[ask.key] = n;
                break;
            case Result::Failed:
                throw engine::Error("无法注册热键 Ctrl+F" + std::to_string(n));
            case Result::Taken:
            case Result::Unsupported:
                break;
        }
        // Stored whatever the desktop said: the user's choice stands, and a first start writes
        // the same keys on every desktop. A refused key's previous combination stays active.
        if (!m_hooks.store(ask.key, std::to_string(n))) {
            throw engine::Error("无法保存设置 " + ask.key);
        }
        switch (result) {
            case Result::Taken:
                m_hooks.say(hotkeyTakenText(n));
                break;
            case Result::Unsupported:
                // The desktop's own key settings can run the commands (the README shows how);
                // the message line holds no more than this.
                m_hooks.say("桌面不允许全局热键，请绑定 dravin --capture/--toggle");
                break;
            default:
                m_hooks.say("全局热键设置成功！");
                break;
        }
    } catch (const std::exception& e) {
        m_hooks.say(std::string("设置设置失败: ") + "Exception " + failureText(e));
    }
    askNext();
}

} // namespace app
