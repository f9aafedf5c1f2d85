// The native main window and viewer on a display, with the window logic on fakes.
#include "fakes/Fakes.h"
#include "fakes/TempDir.h"

#include "app/MainFormLayout.h"
#include "engine/Utf8Path.h"
#include "forms/win32/ufrmBigImg.h"
#include "forms/win32/ufrmBrowse.h"
#include "forms/win32/ufrmMain.h"
#include "platform/win/DpiAwareness.h"
#include "platform/win/WideText.h"
#include "platform/win/WinDispatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

using app::ControlId;
using forms::win32::TfrmBigImg;
using forms::win32::TfrmMain;

namespace {

void pumpMessages(DWORD milliseconds)
{
    // Always runs at least one round, because of the do-while, and it pumps for the full time
    // rather than stopping on a condition.
    const ULONGLONG end = GetTickCount64() + milliseconds;
    MSG message;
    do {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    } while (GetTickCount64() < end);
}

std::wstring windowText(HWND window)
{
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    // Texts longer than 255 characters come back cut short.
    return text;
}

RECT rectInParent(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    // The window's screen rectangle, treated as two POINTs, is mapped into its parent's client
    // coordinates, where the layout is defined.
    MapWindowPoints(HWND_DESKTOP, GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

bool putOnClipboard(const std::wstring& text)
{
    if (!OpenClipboard(nullptr))
        return false;
    EmptyClipboard();
    // The size includes the terminating null. Clipboard text has to be movable global memory, and
    // once SetClipboardData succeeds the system owns it.
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    std::memcpy(GlobalLock(memory), text.c_str(), bytes);
    GlobalUnlock(memory);
    const bool placed = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    CloseClipboard();
    return placed;
}

BOOL CALLBACK collectWindow(HWND window, LPARAM windows)
{
    // The LPARAM carries the vector. Returning TRUE keeps the enumeration going to the last
    // window.
    reinterpret_cast<std::vector<HWND>*>(windows)->push_back(window);
    return TRUE;
}

// The texts of the tips a tooltip control of the thread offers for the window.
std::vector<std::wstring> hintsFor(HWND window)
{
    std::vector<HWND> windows;
    // Tooltip controls are top-level popups, so enumerating the thread's top-level windows finds
    // them.
    EnumThreadWindows(GetCurrentThreadId(), &collectWindow, reinterpret_cast<LPARAM>(&windows));
    std::vector<std::wstring> hints;
    for (HWND tip : windows) {
        wchar_t className[64] = {};
        GetClassNameW(tip, className, 64);
        if (std::wstring(className) != TOOLTIPS_CLASSW)
            continue;
        const auto count = SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0);
        // Keeps only tools whose uId is the window's own handle, and skips any index the control
        // will not enumerate.
        for (LRESULT i = 0; i < count; ++i) {
            TTTOOLINFOW tool{};
            tool.cbSize = sizeof tool;
            if (!SendMessageW(
                    tip, TTM_ENUMTOOLSW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&tool)) ||
                reinterpret_cast<HWND>(tool.uId) != window)
                continue;
            wchar_t text[128] = {};
            tool.lpszText = text;
            // wParam gives the buffer size in characters, so a tip longer than 127 characters
            // comes back cut short.
            SendMessageW(tip, TTM_GETTEXTW, 128, reinterpret_cast<LPARAM>(&tool));
            hints.emplace_back(text);
        }
    }
    return hints;
}

class NativeWindows : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        INITCOMMONCONTROLSEX controls{ sizeof(INITCOMMONCONTROLSEX),
                                       ICC_TAB_CLASSES | ICC_UPDOWN_CLASS | ICC_BAR_CLASSES |
                                           ICC_STANDARD_CLASSES };
        InitCommonControlsEx(&controls);
    }

    void SetUp() override
    {
        // The viewer is connected before the window shows. The 200 ms pump lets the startup
        // messages run before the check that no errors reached the fake view.
        form.setBigImg(&viewer);
        form.show();
        pumpMessages(200);
        ASSERT_TRUE(rig.view.errors.empty());
    }

    // What the program's threads hand back runs from the window's messages, as in the program.
    static app::MainServices withDispatcher(fakes::Rig& rig, platform::UiDispatcher& dispatcher)
    {
        // Must be set before rig.services() copies it into the services. It runs inside form's
        // initializer, after dispatcher is built, because dispatcher is declared earlier.
        rig.useDispatcher = &dispatcher;
        return rig.services();
    }

    fakes::TempDir dir;
    fakes::Rig rig{ dir.path() };
    platform::WinDispatcher dispatcher;
    TfrmBigImg viewer;
    TfrmMain form{ withDispatcher(rig, dispatcher) };
};

} // namespace

TEST_F(NativeWindows, NumericEditsDropTypedCharactersButTakeAPaste)
{
    HWND edit = form.control(ControlId::edtMarkHorPix);
    struct Case
    {
        const char* name;
        wchar_t typed;
        const wchar_t* expected;
    };
    // Every case starts from "12" with the caret at the end. A digit gives "127" and backspace
    // gives "1", while a letter, a minus and the Ctrl+V and Ctrl+C characters are all dropped. Had
    // the Ctrl+V character pasted, "34" would have shown.
    const Case cases[] = {
        { "digit", L'7', L"127" }, { "backspace", L'\b', L"1" }, { "letter", L'a', L"12" },
        { "minus", L'-', L"12" },  { "ctrl+v", L'\x16', L"12" }, { "ctrl+c", L'\x03', L"12" },
    };
    ASSERT_TRUE(putOnClipboard(L"34"));
    for (const Case& c : cases) {
        SetWindowTextW(edit, L"12");
        SendMessageW(edit, EM_SETSEL, 2, 2);
        SendMessageW(edit, WM_CHAR, c.typed, 1);
        EXPECT_EQ(windowText(edit), c.expected) << c.name;
    }

    // The context menu pastes with WM_PASTE, which no filter stops: the way to a negative value.
    ASSERT_TRUE(putOnClipboard(L"-7"));
    // Selects everything, so the paste replaces the whole text.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(windowText(edit), L"-7");
    // The pasted value reaches the written configuration too.
    EXPECT_NE(rig.configText().find("MarkHorPix=-7"), std::string::npos);
}

TEST_F(NativeWindows, OnlyTheStartStopButtonShowsTheHand)
{
    // A null instance gives the shared system cursors, so the handles compare equal to the ones
    // the window sets.
    const HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
    const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    const std::pair<ControlId, HCURSOR> cases[] = {
        { ControlId::btnControl, hand },
        { ControlId::btnCap, arrow },
        { ControlId::btnExit, arrow },
        { ControlId::chkIncludeCur, arrow },
    };
    for (const auto& [id, expected] : cases) {
        HWND control = form.control(id);
        // Clearing the cursor first means a hand left over from an earlier case cannot pass the
        // next check.
        SetCursor(nullptr);
        // This is the message the system sends while the mouse moves over a control's client area.
        SendMessageW(control,
                     WM_SETCURSOR,
                     reinterpret_cast<WPARAM>(control),
                     MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        EXPECT_EQ(GetCursor(), expected) << app::controlDef(id).name;
    }
    // Buttons made later, a message box's among them, keep the arrow.
    EXPECT_EQ(
        reinterpret_cast<HCURSOR>(GetClassLongPtrW(form.control(ControlId::btnExit), GCLP_HCURSOR)),
        arrow);
}

// The client area and the status bar at their inventory sizes scaled to the DPI, the countdown
// digits above the bar and each edit's arrows right beside it.
void expectLayoutAt(TfrmMain& form, int dpi)
{
    RECT client{};
    GetClientRect(form.handle(), &client);
    EXPECT_EQ(client.right, app::scaleToDpi(app::MainClientWidth, dpi)) << dpi;
    EXPECT_EQ(client.bottom, app::scaleToDpi(app::MainClientHeight, dpi)) << dpi;

    const app::ControlDef& bar = app::controlDef(ControlId::sStatusBar1);
    const app::ScaledRect expected = app::scaleRect(bar.left, bar.top, bar.width, bar.height, dpi);
    // Compared in the form's client coordinates, the same ones the inventory uses.
    const RECT barRect = rectInParent(form.control(ControlId::sStatusBar1));
    EXPECT_EQ(barRect.left, expected.left) << dpi;
    EXPECT_EQ(barRect.top, expected.top) << dpi;
    EXPECT_EQ(barRect.right - barRect.left, expected.width) << dpi;
    EXPECT_EQ(barRect.bottom - barRect.top, expected.height) << dpi;
    // The countdown label's bottom edge may touch the bar but not go past it.
    EXPECT_LE(rectInParent(form.control(ControlId::lblInterval)).bottom, barRect.top) << dpi;

    const std::pair<ControlId, ControlId> pairs[] = {
        { ControlId::edtInterval, ControlId::udInterval },
        { ControlId::edtMarkVerPix, ControlId::udMarkVerPix },
    };
    for (const auto& [edit, arrows] : pairs) {
        // The arrows must start exactly where the edit ends, and be 16 wide after scaling to the
        // DPI.
        EXPECT_EQ(rectInParent(form.control(edit)).right, rectInParent(form.control(arrows)).left)
            << app::controlDef(edit).name << " at " << dpi;
        EXPECT_EQ(rectInParent(form.control(arrows)).right -
                      rectInParent(form.control(arrows)).left,
                  app::scaleToDpi(16, dpi))
            << dpi;
    }
}

TEST_F(NativeWindows, ClientAreaAndStatusBarHaveTheirInventorySizes)
{
    expectLayoutAt(form, platform::windowDpi(form.handle()));
}

// A move to a monitor of another DPI: the window takes the size the system suggests and lays
// itself out again at the new DPI, and back.
TEST_F(NativeWindows, ANewDpiLaysTheWindowOutAgain)
{
    const int original = platform::windowDpi(form.handle());
    // Ends on the original DPI, so the fixture is left as it started.
    for (const int dpi : { 144, 192, original }) {
        RECT frame{ 0,
                    0,
                    app::scaleToDpi(app::MainClientWidth, dpi),
                    app::scaleToDpi(app::MainClientHeight, dpi) };
        // The client size at the new DPI is grown by the window's own styles, without a menu, into
        // the frame the system would suggest.
        AdjustWindowRectEx(&frame,
                           static_cast<DWORD>(GetWindowLongPtrW(form.handle(), GWL_STYLE)),
                           FALSE,
                           static_cast<DWORD>(GetWindowLongPtrW(form.handle(), GWL_EXSTYLE)));
        // Moves the frame so its top-left corner sits at 10, 10. For example, a left of −8 is
        // shifted by 18.
        OffsetRect(&frame, 10 - frame.left, 10 - frame.top);
        // WM_DPICHANGED carries the x and y DPI in the two words of wParam and points lParam at
        // the suggested rectangle.
        SendMessageW(
            form.handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&frame));
        pumpMessages(50);
        expectLayoutAt(form, dpi);
    }
}

// What a control shows on the screen, copied from its window DC (frame included).
struct Shot
{
    // Pixels are stored row by row. == compares them all, so two shots match only if they have the
    // same size and every pixel agrees.
    std::vector<COLORREF> pixels;
    bool operator==(const Shot&) const = default;
    int count(COLORREF color) const
    {
        return static_cast<int>(std::count(pixels.begin(), pixels.end(), color));
    }
};

Shot onScreen(HWND window)
{
    // The frame and client are repainted at once, then 30 ms of pumping lets deferred painting
    // finish before the copy.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_UPDATENOW);
    pumpMessages(30);
    RECT rect{};
    GetWindowRect(window, &rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    // The window DC includes the non-client area, so borders are part of the shot.
    HDC source = GetWindowDC(window);
    HDC memory = CreateCompatibleDC(source);
    HBITMAP bitmap = CreateCompatibleBitmap(source, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY);
    Shot shot;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            shot.pixels.push_back(GetPixel(memory, x, y));
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, source);
    return shot;
}

// The light faces, white fields and blue selection of the system's own drawing would stand out
// on the dark window: no control on any page shows them.
TEST_F(NativeWindows, NoControlShowsTheSystemsLightColours)
{
    const COLORREF systemColours[] = { GetSysColor(COLOR_BTNFACE),
                                       GetSysColor(COLOR_BTNHIGHLIGHT),
                                       GetSysColor(COLOR_WINDOW),
                                       GetSysColor(COLOR_HIGHLIGHT) };
    // Pages 0 to 5 are shown in turn; controls on hidden pages are skipped by the visibility test
    // below.
    const int pages = 6;
    for (int page = 0; page < pages; ++page) {
        form.showPage(page);
        pumpMessages(50);
        for (const app::ControlDef& def : app::mainFormControls()) {
            HWND window = form.control(def.id);
            // Windows, images and image buttons draw themselves or hold pictures, so they are not
            // checked.
            if (def.kind == app::ControlKind::Window || def.kind == app::ControlKind::Image ||
                def.kind == app::ControlKind::ImageButton || !IsWindowVisible(window))
                continue;
            // A focused list would show its choice in the system's blue.
            if (def.kind == app::ControlKind::ComboBox)
                SetFocus(window);
            const Shot shot = onScreen(window);
            // A colour may cover less than 1% of the shot plus one pixel. For example, a
            // 2000-pixel shot allows at most 20.
            for (const COLORREF colour : systemColours)
                EXPECT_LT(shot.count(colour), static_cast<int>(shot.pixels.size()) / 100 + 1)
                    << def.name << " shows system colour " << std::hex << colour;
        }
    }
}

// Hover, a press and the keyboard focus each show: no two states of a button look alike.
TEST_F(NativeWindows, ButtonsShowHoverPressAndFocus)
{
    // A push button and a check box; the check box lives on page 4, which is shown first.
    for (const ControlId id : { ControlId::btnCap, ControlId::chkIncludeCur }) {
        if (id == ControlId::chkIncludeCur) {
            form.showPage(4);
            pumpMessages(50);
        }
        HWND button = form.control(id);
        SendMessageW(button, BM_SETCHECK, BST_UNCHECKED, 0);
        SetFocus(form.handle());
        // The check box is unchecked, focus goes to the form and the cursor is parked at 0, 0, so
        // the normal state shows no hover, focus or check.
        SetCursorPos(0, 0);
        pumpMessages(50);
        std::vector<std::pair<const char*, Shot>> states;
        states.emplace_back("normal", onScreen(button));
        RECT rect{};
        GetWindowRect(button, &rect);
        SetCursorPos(rect.left + 4, (rect.top + rect.bottom) / 2);
        pumpMessages(50);
        // Both the real cursor and a WM_MOUSEMOVE are put over the button for the hover state.
        SendMessageW(button, WM_MOUSEMOVE, 0, MAKELPARAM(4, 4));
        states.emplace_back("hover", onScreen(button));
        SetCursorPos(0, 0);
        pumpMessages(50);
        // Hover is ended before the press, so the pressed shot does not also show hover.
        SendMessageW(button, WM_MOUSELEAVE, 0, 0);
        SendMessageW(button, BM_SETSTATE, TRUE, 0);
        states.emplace_back("pressed", onScreen(button));
        SendMessageW(button, BM_SETSTATE, FALSE, 0);
        SetFocus(button);
        // Focus cues stay hidden until the keyboard is used. Clearing the hide-focus flag makes
        // the button draw its focus.
        SendMessageW(button, WM_UPDATEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
        states.emplace_back("focus", onScreen(button));
        if (id == ControlId::chkIncludeCur) {
            SetFocus(form.handle());
            // Focus moves away first, so the checked shot differs from the others only by the
            // check.
            SendMessageW(button, BM_SETCHECK, BST_CHECKED, 0);
            states.emplace_back("checked", onScreen(button));
        }
        // Every pair is compared: 6 pairs for four states, 10 for five.
        for (std::size_t a = 0; a < states.size(); ++a)
            for (std::size_t b = a + 1; b < states.size(); ++b)
                EXPECT_FALSE(states[a].second == states[b].second)
                    << app::controlDef(id).name << ": " << states[a].first << " looks like "
                    << states[b].first;
    }
}

TEST_F(NativeWindows, StatusBarPanelsAreCentred)
{
    form.setClock("14:05:09");
    form.setMessage("截屏成功");
    HWND bar = form.control(ControlId::sStatusBar1);
    // The panels are repainted, and 100 ms of pumping lets any deferred drawing run before the
    // copy is taken.
    RedrawWindow(bar, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    pumpMessages(100);

    RECT barRect{};
    GetClientRect(bar, &barRect);
    HDC screen = GetDC(bar);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, barRect.right, barRect.bottom);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // The bar paints its client area into the memory bitmap, away from whatever covers it on
    // screen.
    SendMessageW(bar, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);

    for (int part = 0; part < 2; ++part) {
        RECT rect{};
        SendMessageW(bar, SB_GETRECT, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(&rect));
        // Shrinks each panel by 3 pixels across and 2 down so the borders do not count as text.
        InflateRect(&rect, -3, -2);
        // Text pixels: those unlike the panel's most common colour.
        std::map<COLORREF, int> counts;
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x)
                ++counts[GetPixel(memory, x, y)];
        const COLORREF background =
            std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                return a.second < b.second;
            })->first;
        // first and last start outside the panel, so first <= last only once a text pixel has been
        // found.
        int first = rect.right;
        int last = rect.left - 1;
        for (int y = rect.top; y < rect.bottom; ++y) {
            for (int x = rect.left; x < rect.right; ++x) {
                if (GetPixel(memory, x, y) != background) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
            }
        }
        ASSERT_LE(first, last) << "no text in panel " << part;
        // For example, text spanning 90 to 128 has its middle at 109; a panel from 10 to 210 has
        // its middle at 110, which is within 4.
        const int textMiddle = (first + last) / 2;
        const int panelMiddle = (rect.left + rect.right) / 2;
        EXPECT_NEAR(textMiddle, panelMiddle, 4) << "panel " << part;
    }
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(bar, screen);
}

// The message line's whole text is in the status bar's tip, however long it is.
TEST_F(NativeWindows, MessageLineTipHoldsTheWholeMessage)
{
    HWND bar = form.control(ControlId::sStatusBar1);
    // A short message and one far longer than the panel can show; each tip must hold exactly the
    // whole text.
    for (const std::string& message :
         { std::string(" 截屏成功 (时间: 14:05:09)"),
           std::string(
               " 磁盘剩余空间不足 (剩余 300 MB，低于 500 MB)，已跳过截屏：D:\\2026-12-13\\") }) {
        form.setMessage(message);
        EXPECT_EQ(hintsFor(bar), std::vector<std::wstring>{ platform::toWide(message) });
    }
}

TEST_F(NativeWindows, ThePicturesSayWhatAClickDoes)
{
    // Each picture carries exactly one tip.
    EXPECT_EQ(hintsFor(form.control(ControlId::img1)), std::vector<std::wstring>{ L"点击看大图" });
    EXPECT_EQ(hintsFor(viewer.handle()), std::vector<std::wstring>{ L"点击关闭" });
}

// The browsing window opens once, owned by the main window, and a picture the main window
// writes while it is open is the one it shows.
TEST_F(NativeWindows, TheBrowsingWindowShowsAPictureJustWritten)
{
    // The save root is a folder under the temporary directory.
    form.logic().applyText(ControlId::edtRootSavePath, engine::utf8Text(dir.path() / "shots"));
    form.showBrowser();
    HWND browse = form.browseHandle();
    ASSERT_NE(browse, nullptr);
    EXPECT_EQ(GetWindow(browse, GW_OWNER), form.handle());
    EXPECT_EQ(windowText(browse), L"浏览截图");
    EXPECT_TRUE(IsWindowVisible(browse));

    // Listed first (nothing under the root yet), so only the news of the picture can show it.
    HWND status = form.browser()->statusLabel();
    // A non-empty status means the browser has finished its first listing.
    const ULONGLONG listed = GetTickCount64() + 20000;
    while (windowText(status).empty() && GetTickCount64() < listed)
        pumpMessages(20);
    ASSERT_FALSE(windowText(status).empty());
    // The picture is taken through the logic at the fake clock's time, which the caption below
    // must come to show.
    form.logic().run([&] { form.logic().takePicture(rig.clock.now()); });
    const std::wstring caption = L"2015-12-21 14:05:09";
    HWND label = form.browser()->captionLabel();
    const ULONGLONG end = GetTickCount64() + 20000;
    // Pumps until the caption changes or 20 seconds pass.
    while (windowText(label) != caption && GetTickCount64() < end)
        pumpMessages(20);
    EXPECT_EQ(windowText(label), caption);

    // Closing only hides the browsing window; the main window stays up, and the next showBrowser
    // reuses the same handle.
    SendMessageW(browse, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindowVisible(browse));
    EXPECT_TRUE(IsWindowVisible(form.handle()));
    form.showBrowser();
    EXPECT_EQ(form.browseHandle(), browse);
}
