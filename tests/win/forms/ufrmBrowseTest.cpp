// The native browsing window on a generated root: keys, a typed time, the timeline and the
// clipboard, checked by what the window draws.
#include "fakes/CannedTextIndex.h"
#include "fakes/Fakes.h"
#include "fakes/TempDir.h"

#include "engine/DateTime.h"
#include "engine/PictureEncoder.h"
#include "engine/Utf8Path.h"
#include "forms/win32/ufrmBrowse.h"
#include "platform/win/WideText.h"
#include "platform/win/WinDispatcher.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

namespace fs = std::filesystem;
using forms::win32::TfrmBrowse;

namespace {

// U+FF1A, the fullwidth colon. Picture file names carry it in place of ':', which Windows file
// names cannot hold.
const std::string Colon = "\uFF1A";

std::string timeName(const char* h, const char* m, const char* s)
{
    // For example, timeName("10", "00", "05") gives "10：00：05" with fullwidth colons.
    return std::string(h) + Colon + m + Colon + s;
}

// As the caption shows a name's time: with plain colons.
std::string shownTime(std::string time)
{
    // Each fullwidth colon is three bytes in UTF-8 and becomes one ASCII colon. The search
    // restarts after each replacement, so "10：00：05 (2)" ends as "10:00:05 (2)".
    for (std::size_t at = time.find(Colon); at != std::string::npos; at = time.find(Colon))
        time.replace(at, Colon.size(), ":");
    return time;
}

// A 320 × 180 JPEG of one colour.
void writePicture(const fs::path& file, COLORREF color)
{
    // Four bytes per pixel, all starting at 255; the loop then writes blue, green, red into the
    // first three, and the fourth byte stays 255.
    std::vector<std::uint8_t> pixels(320 * 180 * 4, 255);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = GetBValue(color);
        pixels[i + 1] = GetGValue(color);
        pixels[i + 2] = GetRValue(color);
    }
    // Rows are packed: the stride is exactly 320 × 4 bytes.
    const engine::FrameView frame{ pixels.data(), 320, 180, 320 * 4 };
    std::vector<std::uint8_t> bytes;
    // Quality 95 keeps the decoded colour within what alike() tolerates.
    engine::PictureEncoder().encodeJpeg(frame, 95, bytes);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// A bound on waiting only: a cold Wine prefix can take seconds over the first picture.
void pumpUntil(const std::function<bool()>& done, DWORD milliseconds = 20000)
{
    const ULONGLONG end = GetTickCount64() + milliseconds;
    MSG message;
    // done() is checked before each round, so a condition already true returns without pumping at
    // all.
    while (!done() && GetTickCount64() < end) {
        // Drains every waiting message, then sleeps up to 10 ms for new input. Work posted from
        // other threads gets run on this thread without the loop spinning.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

std::string textOf(HWND window)
{
    wchar_t text[256] = {};
    // Captions longer than 255 characters come back cut short.
    GetWindowTextW(window, text, 256);
    return platform::toUtf8(text);
}

// The colour the window draws at a point of one of its parts, painted into a bitmap of ours.
COLORREF drawnAt(HWND part, int x, int y)
{
    RECT client{};
    GetClientRect(part, &client);
    HDC screen = GetDC(part);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // WM_PRINTCLIENT makes the part paint its client area into the memory bitmap. The colour read
    // does not depend on what covers the window on screen.
    SendMessageW(part, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
    const COLORREF color = GetPixel(memory, x, y);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(part, screen);
    return color;
}

bool alike(COLORREF a, COLORREF b)
{
    // Every channel must be within 15 of the other colour, which absorbs the small shifts JPEG
    // coding makes to a flat colour.
    return std::abs(GetRValue(a) - GetRValue(b)) < 16 &&
           std::abs(GetGValue(a) - GetGValue(b)) < 16 && std::abs(GetBValue(a) - GetBValue(b)) < 16;
}

constexpr COLORREF Red = RGB(200, 30, 30);
constexpr COLORREF Green = RGB(30, 180, 40);
constexpr COLORREF Blue = RGB(40, 60, 220);
constexpr COLORREF Yellow = RGB(220, 200, 40);
// The grey the window is expected to draw for a picture it cannot read.
constexpr COLORREF Grey = RGB(0x70, 0x70, 0x70);

class BrowseWindow : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Registers the bar and standard control classes once for the whole suite, before any
        // fixture creates a window.
        INITCOMMONCONTROLSEX controls{ sizeof(INITCOMMONCONTROLSEX),
                                       ICC_BAR_CLASSES | ICC_STANDARD_CLASSES };
        InitCommonControlsEx(&controls);
    }

    void SetUp() override
    {
        // The fake clock stands at 2026-12-14 18:00, which makes 2026-12-14 the day the window
        // opens on.
        clock.value = engine::encodeDateTime({ 2026, 12, 14, 18, 0, 0 });
        const fs::path today = root.path() / "2026-12-14";
        fs::create_directories(today);
        // Yesterday holds one picture. Today holds 10:00:00, two files at 10:00:05 (the second
        // with " (2)"), 11:30:00, and a 12:00:00 file of plain text that cannot be decoded.
        fs::create_directories(root.path() / "2026-12-13");
        writePicture(root.path() / "2026-12-13" /
                         engine::utf8Path(timeName("09", "00", "00") + ".jpg"),
                     Red);
        writePicture(today / engine::utf8Path(timeName("10", "00", "00") + ".jpg"), Red);
        writePicture(today / engine::utf8Path(timeName("10", "00", "05") + ".jpg"), Green);
        writePicture(today / engine::utf8Path(timeName("10", "00", "05") + " (2).jpg"), Blue);
        writePicture(today / engine::utf8Path(timeName("11", "30", "00") + ".jpg"), Yellow);
        std::ofstream(today / engine::utf8Path(timeName("12", "00", "00") + ".jpg"),
                      std::ios::binary)
            << "no picture in here";
        // Opened only after every file is written, so the first listing already sees all of them.
        form.showAndOpen();
    }

    // Waits until the caption says the time and the picture is drawn in the colour.
    void expectShown(const std::string& time, COLORREF color, const char* what)
    {
        // For example, "2026-12-14 10:00:05 (2)".
        const std::string caption = "2026-12-14 " + shownTime(time);
        HWND picture = form.pictureArea();
        RECT client{};
        GetClientRect(picture, &client);
        // Off the middle, where the unreadable picture's text is not.
        const int x = client.right / 2 - client.right / 6;
        // For example, a 600 × 300 area gives x = 300 − 100 = 200 and y = 150 − 50 = 100.
        const int y = client.bottom / 2 - client.bottom / 6;
        // Waits for both conditions, because the caption can change before the decoded picture is
        // drawn. The checks after the wait then report whichever condition is still wrong.
        pumpUntil([&] {
            return textOf(form.captionLabel()) == caption && alike(drawnAt(picture, x, y), color);
        });
        EXPECT_EQ(textOf(form.captionLabel()), caption) << what;
        const COLORREF drawn = drawnAt(picture, x, y);
        EXPECT_TRUE(alike(drawn, color))
            << what << ": drawn " << std::hex << drawn << " not " << color;
    }

    // Members are built in declaration order. form comes last because it keeps references to the
    // dispatcher, opener and clock, and its lambdas capture root and index.
    fakes::TempDir root;
    platform::WinDispatcher dispatcher;
    fakes::FakeOpener opener;
    fakes::FakeClock clock;
    // Shared between the test and every store the factory makes, so hits set here later are what
    // the window's searches return.
    std::shared_ptr<fakes::CannedTextIndex::Shared> index =
        std::make_shared<fakes::CannedTextIndex::Shared>();
    TfrmBrowse form{ nullptr,
                     app::BrowseServices{ dispatcher,
                                          opener,
                                          clock,
                                          [this] { return root.path(); },
                                          [this](const fs::path&) {
                                              // Called with the root path, which the canned store
                                              // ignores; each call makes a new store over the same
                                              // shared hits.
                                              return std::unique_ptr<platform::TextIndexStore>(
                                                  std::make_unique<fakes::CannedTextIndex>(index));
                                          } } };
};

} // namespace

TEST_F(BrowseWindow, KeysAndATypedTimeShowEachPictureInItsColour)
{
    // Today's last picture cannot be read: a grey frame.
    expectShown(timeName("12", "00", "00"), Grey, "opened");
    // Two days are listed: yesterday and today.
    ASSERT_EQ(SendMessageW(form.dayList(), LB_GETCOUNT, 0, 0), 2);
    // Waits for the first status text before any key is pressed.
    pumpUntil([&] { return textOf(form.statusLabel()).size() > 0; });

    struct Case
    {
        const char* what;
        std::function<void()> act;
        std::string time;
        COLORREF color;
    };
    const auto press = [&](WPARAM key) {
        // Sent to the picture area as WM_KEYDOWN with a repeat count of 1.
        return [this, key] { SendMessageW(form.pictureArea(), WM_KEYDOWN, key, 1); };
    };
    const auto type = [&](const wchar_t* typed) {
        return [this, typed] {
            // The edit gets its text, then Enter as a key message, which is how the typed time is
            // taken.
            SetWindowTextW(form.timeEdit(), typed);
            SendMessageW(form.timeEdit(), WM_KEYDOWN, VK_RETURN, 1);
        };
    };
    // The cases run in order, each starting where the last one ended: from 12:00 left goes to
    // 11:30, home to 10:00, right twice through both 10:00:05 files, end back to 12:00, then page
    // up, typing and a key sent to the window itself.
    const Case cases[] = {
        { "left", press(VK_LEFT), timeName("11", "30", "00"), Yellow },
        { "home", press(VK_HOME), timeName("10", "00", "00"), Red },
        { "right", press(VK_RIGHT), timeName("10", "00", "05"), Green },
        { "right onto the numbered one",
          press(VK_RIGHT),
          timeName("10", "00", "05") + " (2)",
          Blue },
        { "end", press(VK_END), timeName("12", "00", "00"), Grey },
        { "page up: the nearest to 11:00", press(VK_PRIOR), timeName("11", "30", "00"), Yellow },
        { "typed 1000", type(L"1000"), timeName("10", "00", "00"), Red },
        { "the window's own keys",
          [this] { SendMessageW(form.handle(), WM_KEYDOWN, VK_RIGHT, 1); },
          timeName("10", "00", "05"),
          Green },
    };
    for (const Case& c : cases) {
        c.act();
        expectShown(c.time, c.color, c.what);
    }
    // A typed time that is none leaves the picture and says why.
    type(L"25:00")();
    // The condition is never true, so this simply pumps messages for 100 ms while the window
    // handles the bad time.
    pumpUntil([] { return false; }, 100);
    // The caption still names the picture shown before, 10:00:05.
    EXPECT_EQ(textOf(form.captionLabel()), "2026-12-14 " + shownTime(timeName("10", "00", "05")));
    EXPECT_NE(textOf(form.statusLabel()).find("25:00"), std::string::npos);

    // Closed, it only hides; opened again, it is back on the picture it showed.
    SendMessageW(form.handle(), WM_CLOSE, 0, 0);
    // The window handle stays valid after the close, which is why it can be queried here and shown
    // again.
    EXPECT_FALSE(IsWindowVisible(form.handle()));
    form.showAndOpen();
    expectShown(timeName("10", "00", "05"), Green, "opened again");
}

TEST_F(BrowseWindow, CopiesTheShownPictureAndPicksARangeOnTheTimeline)
{
    expectShown(timeName("12", "00", "00"), Grey, "opened");
    SendMessageW(form.pictureArea(), WM_KEYDOWN, VK_HOME, 1);
    expectShown(timeName("10", "00", "00"), Red, "home");
    HWND copy = form.actionButton(TfrmBrowse::Action::Copy);
    HWND remove = form.actionButton(TfrmBrowse::Action::Delete);
    EXPECT_TRUE(IsWindowEnabled(copy));
    // Delete stays disabled until a range on the timeline is picked.
    EXPECT_FALSE(IsWindowEnabled(remove));

    // Emptied first: the full picture is decoded off the window's thread and put there after.
    ASSERT_TRUE(OpenClipboard(nullptr));
    // Emptying first means CF_DIB only becomes available once the copy has finished.
    EmptyClipboard();
    CloseClipboard();
    SendMessageW(copy, BM_CLICK, 0, 0);
    pumpUntil([] { return IsClipboardFormatAvailable(CF_DIB) != FALSE; });
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE data = GetClipboardData(CF_DIB);
    ASSERT_NE(data, nullptr);
    const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(data));
    ASSERT_GT(header->biWidth, 0);
    ASSERT_GT(header->biHeight, 0);
    // Pixels follow the header directly, three bytes in blue, green, red order. Since the picture
    // is one flat colour, which row comes first does not matter.
    const auto* pixel = reinterpret_cast<const std::uint8_t*>(header + 1);
    const COLORREF copied = RGB(pixel[2], pixel[1], pixel[0]);
    GlobalUnlock(data);
    CloseClipboard();
    EXPECT_TRUE(alike(copied, Red)) << std::hex << copied;

    // Shift and a drag from 09:00 to 10:30 pick the range the delete button acts on.
    RECT line{};
    GetClientRect(form.timeline(), &line);
    const auto at = [&](int second) {
        // Maps a second of the day to an x on the timeline at its width, at half its height. For
        // example, 9 * 3600 is 32400, which is 09:00.
        return MAKELPARAM(app::timelineX(second, line.right), line.bottom / 2);
    };
    SendMessageW(form.timeline(), WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, at(9 * 3600));
    SendMessageW(form.timeline(), WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, at(10 * 3600 + 1800));
    SendMessageW(form.timeline(), WM_LBUTTONUP, MK_SHIFT, at(10 * 3600 + 1800));
    // Waits at most one second for the range to enable the delete button.
    pumpUntil([&] { return IsWindowEnabled(remove) != FALSE; }, 1000);
    EXPECT_TRUE(IsWindowEnabled(remove));
    // The picked range is shaded where the day has no pictures: the line is not blank there.
    EXPECT_NE(drawnAt(form.timeline(), app::timelineX(9 * 3600 + 900, line.right), line.bottom - 2),
              drawnAt(form.timeline(), app::timelineX(8 * 3600, line.right), line.bottom - 2));
}

TEST_F(BrowseWindow, AFoundMomentIsShownWithItsWordsOutlined)
{
    expectShown(timeName("12", "00", "00"), Grey, "opened");
    platform::SearchHit found;
    found.picture = {
        "2026-12-14/" + timeName("10", "00", "05") + ".jpg", "2026-12-14", 10 * 3600 + 5, 0
    };
    found.snippet = "发票 INV-004711";
    found.matchBoxes = { { 100, 60, 120, 40 } };
    // Set through the shared state, so the store the window already made returns this hit.
    index->hits = { found };

    SetWindowTextW(form.searchEdit(), L"发票");
    SendMessageW(form.searchEdit(), WM_KEYDOWN, VK_RETURN, 1);
    pumpUntil([&] { return SendMessageW(form.foundList(), LB_GETCOUNT, 0, 0) == 1; });
    ASSERT_EQ(SendMessageW(form.foundList(), LB_GETCOUNT, 0, 0), 1);
    EXPECT_EQ(textOf(form.searchStatusLabel()), "找到 1 个时刻");

    // Chosen as a click does: the picture, and a box drawn just outside the words'.
    SendMessageW(form.foundList(), LB_SETCURSEL, 0, 0);
    SendMessageW(form.handle(),
                 WM_COMMAND,
                 MAKEWPARAM(GetDlgCtrlID(form.foundList()), LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(form.foundList()));
    expectShown(timeName("10", "00", "05"), Green, "found");
    pumpUntil([&] { return !form.outlines().empty(); });
    RECT client{};
    GetClientRect(form.pictureArea(), &client);
    // This assumes the 320 × 180 picture is drawn centred and unscaled. For example, an 800 × 450
    // area puts its corner at 240, 135.
    const int left = (client.right - 320) / 2;
    const int top = (client.bottom - 180) / 2;
    const COLORREF outline = RGB(0xff, 0xa0, 0x00);
    // The box starts at row 60 of the picture, so row 59 must be the outline colour. Row 80,
    // inside the box, still shows green: the box is outlined, not filled.
    const COLORREF edge = drawnAt(form.pictureArea(), left + 160, top + 59);
    EXPECT_TRUE(alike(edge, outline)) << std::hex << edge;
    EXPECT_TRUE(alike(drawnAt(form.pictureArea(), left + 160, top + 80), Green));

    // Another picture: no box on it.
    SendMessageW(form.pictureArea(), WM_KEYDOWN, VK_RIGHT, 1);
    expectShown(timeName("10", "00", "05") + " (2)", Blue, "stepped on");
    // Stepping to another picture clears the outlines.
    EXPECT_TRUE(form.outlines().empty());
}
