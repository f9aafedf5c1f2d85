#pragma once

#include "platform/UiDispatcher.h"

#include <deque>
#include <mutex>

#include <windows.h>

namespace platform {

// Posts to the thread the dispatcher was made on (the window's): tasks wait in a queue and a
// message to a message-only window of that thread runs them.
class WinDispatcher final : public UiDispatcher
{
public:
    WinDispatcher();
    ~WinDispatcher() override;
    WinDispatcher(const WinDispatcher&) = delete;
    WinDispatcher& operator=(const WinDispatcher&) = delete;

    void post(std::function<void()> task) override;

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void runPending();

    HWND m_window = nullptr;
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_tasks;
};

} // namespace platform
