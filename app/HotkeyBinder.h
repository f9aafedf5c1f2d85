#pragma once

#include "platform/GlobalHotkeys.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace app {

// The message line's text for a hotkey the desktop gave to something else.
std::string hotkeyTakenText(int functionKey);

// The words a hotkey stored under a settings key goes by on the desktop.
platform::HotkeyName hotkeyName(const std::string& key);

// The two hotkeys' policy: which keys may be asked for, that the two never share one, what is
// stored and what the message line says once the desktop has answered, and what a key the
// desktop takes away leaves. A desktop may answer much later; the keys are asked for one
// after the other, each checked against what the other hotkey holds when its turn comes.
class HotkeyBinder
{
public:
    struct Hooks
    {
        // Puts a line on the message line.
        std::function<void(const std::string& text)> say;
        // Stores a settings key; false when it could not be written.
        std::function<bool(const std::string& key, const std::string& value)> store;
    };

    HotkeyBinder(platform::GlobalHotkeys& hotkeys, Hooks hooks);
    ~HotkeyBinder();
    HotkeyBinder(const HotkeyBinder&) = delete;
    HotkeyBinder& operator=(const HotkeyBinder&) = delete;

    // Asks for Ctrl+Fn, n read from `text`, for the hotkey stored under `key`; `otherText` is
    // what the other hotkey's edit shows. Gives the hotkey's atom.
    int bind(const std::string& key, const std::string& text, const std::string& otherText);
    // Lets every key go; the answers still to come are not waited for.
    void releaseAll();

    // The function key each registered hotkey holds, by its settings key.
    const std::map<std::string, int>& held() const { return m_held; }
    // A key asked for has no answer yet.
    bool waiting() const { return m_asking || !m_queue.empty(); }

private:
    struct Ask
    {
        std::string key;
        int atom = 0;
        int functionKey = 0;
    };
    void askNext();
    void answered(Ask ask, platform::GlobalHotkeys::Result result);

    platform::GlobalHotkeys& m_hotkeys;
    Hooks m_hooks;
    std::map<std::string, int> m_held;
    std::deque<Ask> m_queue;
    bool m_asking = false;
    // Answers run only while this lives and nothing was released since they were asked.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace app
