#include "platform/win/WinActivitySources.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <wtsapi32.h>

#include <thread>

using namespace platform;
using namespace std::chrono_literals;

namespace {

void pump()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// A top-level window of the test's own, brought to the front.
class FrontWindow
{
public:
    explicit FrontWindow(const wchar_t* title)
    {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"DravinForegroundTest";
        RegisterClassW(&windowClass);
        m_window = CreateWindowExW(0,
                                   windowClass.lpszClassName,
                                   title,
                                   WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                   120,
                                   80,
                                   400,
                                   300,
                                   nullptr,
                                   nullptr,
                                   windowClass.hInstance,
                                   nullptr);
        SetForegroundWindow(m_window);
        for (int i = 0; i < 50 && GetForegroundWindow() != m_window; ++i) {
            pump();
            Sleep(20);
        }
        pump();
    }
    ~FrontWindow() { DestroyWindow(m_window); }
    HWND handle() const { return m_window; }

private:
    HWND m_window = nullptr;
};

TEST(WinActivitySources, TheForegroundIsTheWindowInFrontWithItsTitleProgramAndFrame)
{
    FrontWindow window(L"网上银行 – Bank");
    ASSERT_EQ(GetForegroundWindow(), window.handle());
    WinForegroundSource source;
    ASSERT_TRUE(source.available());
    const auto front = source.foreground();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->title, "网上银行 – Bank");
    EXPECT_EQ(front->program, "dravin_win_tests.exe");
    ASSERT_TRUE(front->frame);
    RECT rect{};
    GetWindowRect(window.handle(), &rect);
    // The drawn frame lies within the window's rectangle (equal where nothing is invisible).
    EXPECT_GE(front->frame->x, rect.left);
    EXPECT_GE(front->frame->y, rect.top);
    EXPECT_LE(front->frame->x + front->frame->width, rect.right);
    EXPECT_LE(front->frame->y + front->frame->height, rect.bottom);
    EXPECT_GT(front->frame->width, 300);
    EXPECT_GT(front->frame->height, 200);
}

TEST(WinActivitySources, IdleAfterTheWatchedTimeWithoutInputAndNotAfterInput)
{
    WinIdleSource source;
    ASSERT_TRUE(source.available());
    // Wine counts injected input only when it reaches a window in front.
    FrontWindow window(L"idle");
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = MOUSEEVENTF_MOVE;
    input.mi.dx = 1;
    ASSERT_EQ(SendInput(1, &input, sizeof input), 1U);
    pump();
    EXPECT_FALSE(source.idle()) << "nothing watched";
    source.watch(300ms);
    EXPECT_FALSE(source.idle());
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(source.idle());
    input.mi.dx = -1;
    SendInput(1, &input, sizeof input);
    pump();
    EXPECT_FALSE(source.idle());
}

// The session's notifications, as the system sends them to the source's window.
TEST(WinActivitySources, LockedBetweenTheSessionsLockAndUnlock)
{
    WinLockSource source;
    ASSERT_NE(source.window(), nullptr);
    EXPECT_TRUE(source.available());
    EXPECT_FALSE(source.locked());
    SendMessageW(source.window(), WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK, 1);
    EXPECT_TRUE(source.locked());
    SendMessageW(source.window(), WM_WTSSESSION_CHANGE, WTS_CONSOLE_CONNECT, 1);
    EXPECT_TRUE(source.locked());
    SendMessageW(source.window(), WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, 1);
    EXPECT_FALSE(source.locked());
}

} // namespace
