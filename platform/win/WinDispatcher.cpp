#include "WinDispatcher.h"

namespace platform {

namespace {

constexpr const wchar_t* DispatcherClass = L"DravinDispatcher";
constexpr UINT RunTasks = WM_APP + 17;

} // namespace

WinDispatcher::WinDispatcher()
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &WinDispatcher::windowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = DispatcherClass;
    RegisterClassExW(&windowClass);
    m_window = CreateWindowExW(0,
                               DispatcherClass,
                               L"",
                               0,
                               0,
                               0,
                               0,
                               0,
                               HWND_MESSAGE,
                               nullptr,
                               GetModuleHandleW(nullptr),
                               nullptr);
    SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

WinDispatcher::~WinDispatcher()
{
    if (m_window) {
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);
    }
}

void WinDispatcher::post(std::function<void()> task)
{
    bool first = false;
    {
        const std::lock_guard lock(m_mutex);
        first = m_tasks.empty();
        m_tasks.push_back(std::move(task));
    }
    // One message drains the whole queue, so a burst of tasks posts one message.
    if (first)
        PostMessageW(m_window, RunTasks, 0, 0);
}

void WinDispatcher::runPending()
{
    for (;;) {
        std::function<void()> task;
        {
            const std::lock_guard lock(m_mutex);
            if (m_tasks.empty())
                return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        task();
    }
}

LRESULT CALLBACK WinDispatcher::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == RunTasks) {
        if (auto* self = reinterpret_cast<WinDispatcher*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
            self->runPending();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace platform
