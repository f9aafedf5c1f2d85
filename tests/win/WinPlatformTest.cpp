#include "engine/Error.h"
#include "engine/Utf8Path.h"
#include "fakes/TempDir.h"
#include "platform/AtomicFile.h"
#include "platform/FileAccess.h"
#include "platform/Paths.h"
#include "platform/win/CURegHelper.h"
#include "platform/win/GdiCursorSource.h"
#include "platform/win/GdiScreenGrabber.h"
#include "platform/win/GdiTextPainter.h"
#include "platform/win/RegistryAutostart.h"
#include "platform/win/WideText.h"
#include "platform/win/WinGlobalHotkeys.h"
#include "platform/win/WinPaths.h"
#include "platform/win/WinTimer.h"
#include "support/IniHelper.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include <windows.h>
// after windows.h, which it needs
#include <shlobj.h>

namespace fs = std::filesystem;
using namespace platform;

namespace {

void writeBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readBytes(const fs::path& path)
{
    return platform::readWholeFile(path).value_or("<missing>");
}

void pumpMessages(DWORD milliseconds)
{
    const ULONGLONG end = GetTickCount64() + milliseconds;
    MSG message;
    while (GetTickCount64() < end) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

} // namespace

TEST(WinFiles, AtomicWriteReplacesAndLeavesNoTemporary)
{
    const fakes::TempDir dir;
    const fs::path target = dir.path() / engine::utf8Path("截图 14：05：09.jpg");
    platform::writeFileAtomic(target, std::string("old"));
    platform::writeFileAtomic(target, std::string("new contents"));
    EXPECT_EQ(readBytes(target), "new contents");
    EXPECT_EQ(GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 1);

    EXPECT_THROW(platform::writeFileAtomic(dir.path() / "missing" / "a.jpg", std::string("x")),
                 engine::Error);
}

TEST(WinFiles, SettingsLeftInOtherEncodingsReadAsUtf8)
{
    const fakes::TempDir dir;
    support::IniHelper settings([&] { return dir.path() / "dravin.exe"; },
                                [] { return platform::userConfigDir(); });
    const fs::path ini = dir.path() / "Config.ini";
    EXPECT_EQ(settings.ExeDir().back(), '\\');

    // "[Main]\r\nMarkName=宋体\r\n" as UTF-16LE with its mark.
    std::string utf16("\xFF\xFE", 2);
    for (const wchar_t c : std::wstring(L"[Main]\r\nMarkName=\u5B8B\u4F53\r\n")) {
        utf16 += static_cast<char>(c & 0xFF);
        utf16 += static_cast<char>(c >> 8);
    }
    writeBytes(ini, utf16);
    EXPECT_EQ(settings.ReadIniString("Main", "MarkName", ""), "宋体");
    // A write turns the file into UTF-8 and keeps the other keys.
    EXPECT_TRUE(settings.WriteIniString("Main", "Interval", "20"));
    EXPECT_EQ(readBytes(ini), "[Main]\r\nMarkName=宋体\r\nInterval=20\r\n");

    if (GetACP() == 936) {
        writeBytes(ini, "[Main]\r\nMarkName=\xCB\xCE\xCC\xE5\r\n");
        EXPECT_EQ(settings.ReadIniString("Main", "MarkName", ""), "宋体");
    }
}

TEST(WinRegistry, RunValueRoundTripsAndIsQuotedWhenNeeded)
{
    EXPECT_EQ(runCommandFor("C:\\Dravin\\dravin.exe"), "C:\\Dravin\\dravin.exe");
    EXPECT_EQ(runCommandFor("C:\\Program Files\\Dravin\\dravin.exe"),
              "\"C:\\Program Files\\Dravin\\dravin.exe\"");

    const auto saved = ReadRegString(RunKeyPath, RunValueName);
    RegistryAutostart autostart;
    EXPECT_TRUE(autostart.enable(engine::utf8Path("C:\\新 文件夹\\dravin.exe")));
    EXPECT_EQ(ReadRegString(RunKeyPath, RunValueName), "\"C:\\新 文件夹\\dravin.exe\"");
    EXPECT_TRUE(autostart.disable());
    EXPECT_EQ(ReadRegString(RunKeyPath, RunValueName), std::nullopt);
    EXPECT_FALSE(autostart.disable());
    if (saved)
        WriteRegString(RunKeyPath, RunValueName, *saved);
}

namespace {

// A key of the test's own under HKEY_CURRENT_USER, removed with everything below it.
class TestKey
{
public:
    TestKey()
        : path("Software\\DravinTest" + std::to_string(GetCurrentProcessId()))
    {}
    ~TestKey() { RegDeleteTreeW(HKEY_CURRENT_USER, toWide(path).c_str()); }
    TestKey(const TestKey&) = delete;
    TestKey& operator=(const TestKey&) = delete;

    static bool exists(const std::string& keyPath)
    {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, toWide(keyPath).c_str(), 0, KEY_READ, &key) !=
            ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }

    static bool create(const std::string& keyPath, DWORD options)
    {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER,
                            toWide(keyPath).c_str(),
                            0,
                            nullptr,
                            options,
                            KEY_READ,
                            nullptr,
                            &key,
                            nullptr) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }

    const std::string path;
};

} // namespace

TEST(WinRegistry, AKeyThatCannotBeOpenedIsNoErrorButAFailedWriteIs)
{
    const TestKey test;
    // Below a volatile key the registry refuses to make a lasting one: that key cannot be
    // opened, as a Run key the user may not touch. (The test's own key is made first, or it
    // would be made volatile along with its child.)
    ASSERT_TRUE(TestKey::create(test.path, REG_OPTION_NON_VOLATILE));
    ASSERT_TRUE(TestKey::create(test.path + "\\Volatile", REG_OPTION_VOLATILE));
    const std::string unopenable = test.path + "\\Volatile\\Run";
    EXPECT_FALSE(WriteRegString(unopenable, RunValueName, "C:\\dravin.exe"));
    EXPECT_FALSE(DeleteRegValue(unopenable, RunValueName));
    RegistryAutostart blocked(unopenable);
    EXPECT_FALSE(blocked.enable("C:\\dravin.exe"));
    EXPECT_FALSE(blocked.disable());

    // The key opens but the value is refused (no value name may be this long).
    const std::string run = test.path + "\\Run";
    const std::string refusedName(20000, 'n');
    EXPECT_THROW(WriteRegString(run, refusedName, "x"), engine::Error);
    EXPECT_THROW(RegistryAutostart(run, refusedName).enable("C:\\dravin.exe"), engine::Error);
}

TEST(WinRegistry, DeletingFromAMissingKeyCreatesTheKeyAndRemovesNothing)
{
    const TestKey test;
    const std::string run = test.path + "\\Run";
    EXPECT_FALSE(DeleteRegValue(run, RunValueName));
    EXPECT_TRUE(TestKey::exists(run));

    EXPECT_TRUE(WriteRegString(run, RunValueName, "C:\\dravin.exe"));
    EXPECT_TRUE(DeleteRegValue(run, RunValueName));
    EXPECT_EQ(ReadRegString(run, RunValueName), std::nullopt);
    EXPECT_FALSE(DeleteRegValue(run, RunValueName));
}

TEST(WinHotkeys, TakenComboIsReportedAndReleasedOnlyAfterAMove)
{
    WinGlobalHotkeys first;
    WinGlobalHotkeys second;
    const int id = first.addAtom({ "DravinTestShow", "", "" });
    EXPECT_EQ(first.addAtom({ "DravinTestShow", "", "" }), id);
    const int other = second.addAtom({ "DravinTestOther", "", "" });

    ASSERT_EQ(first.registerNow(id, 9), GlobalHotkeys::Result::Registered);
    EXPECT_EQ(second.registerNow(other, 9), GlobalHotkeys::Result::Taken);
    // Moving the id to F10 lets F9 go.
    ASSERT_EQ(first.registerNow(id, 10), GlobalHotkeys::Result::Registered);
    EXPECT_EQ(second.registerNow(other, 9), GlobalHotkeys::Result::Registered);
    // A refused move keeps the old combination.
    EXPECT_EQ(first.registerNow(id, 9), GlobalHotkeys::Result::Taken);
    EXPECT_EQ(second.registerNow(other, 10), GlobalHotkeys::Result::Taken);
    first.unregisterAll();
    EXPECT_EQ(second.registerNow(other, 10), GlobalHotkeys::Result::Registered);

    int pressed = 0;
    second.onPressed = [&](int n) { pressed = n; };
    SendMessageW(
        second.window(), WM_HOTKEY, static_cast<WPARAM>(other), MAKELPARAM(MOD_CONTROL, VK_F10));
    EXPECT_EQ(pressed, 10);
}

TEST(WinTimer, TicksThroughTheMessageLoopUntilStopped)
{
    WinTimer timer;
    int ticks = 0;
    timer.onTimeout = [&] { ++ticks; };
    timer.start(30);
    EXPECT_TRUE(timer.active());
    pumpMessages(400);
    EXPECT_GE(ticks, 3);
    timer.stop();
    EXPECT_FALSE(timer.active());
    const int stoppedAt = ticks;
    pumpMessages(100);
    EXPECT_EQ(ticks, stoppedAt);
}

TEST(WinGdi, GrabReusesItsBufferAndTextLandsInsideItsExtent)
{
    GdiScreenGrabber grabber;
    const ScreenRect rect = grabber.primaryRect();
    ASSERT_GT(rect.width, 0);
    const engine::FrameView first = grabber.grab().frame;
    EXPECT_EQ(first.width, rect.width);
    EXPECT_EQ(first.height, rect.height);
    EXPECT_EQ(grabber.grab().frame.data, first.data);
    // Each kept frame has a buffer of its own, kept from grab to grab.
    ASSERT_TRUE(grabber.keepsFrames());
    const engine::FrameView kept0 = grabber.grabKept(0).frame;
    const engine::FrameView kept1 = grabber.grabKept(1).frame;
    EXPECT_EQ(kept0.width, rect.width);
    EXPECT_NE(kept0.data, first.data);
    EXPECT_NE(kept1.data, first.data);
    EXPECT_NE(kept1.data, kept0.data);
    EXPECT_EQ(grabber.grab().frame.data, first.data);
    EXPECT_EQ(grabber.grabKept(0).frame.data, kept0.data);

    std::vector<std::uint8_t> pixels(200 * 60 * 4, 0);
    const engine::FrameView frame{ pixels.data(), 200, 60, 200 * 4 };
    GdiTextPainter painter;
    engine::MarkFont font;
    font.face = "宋体";
    font.pointSize = 18;
    font.color = 0x000000FF; // red
    const TextExtent extent = painter.measure("截屏 Ab", font);
    EXPECT_GT(extent.width, 20);
    EXPECT_GT(extent.height, 10);
    painter.draw(frame, "截屏 Ab", font, 10, 5);
    // Changed pixels: inside the measured box (plus the italic margin), and red.
    int inside = 0;
    int outside = 0;
    int notRed = 0;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const std::uint8_t* p = frame.row(y) + x * 4;
            if (p[0] == 0 && p[1] == 0 && p[2] == 0)
                continue;
            const bool inBox = x >= 10 - extent.height / 4 &&
                               x < 10 + extent.width + extent.height / 4 && y >= 5 &&
                               y < 5 + extent.height;
            ++(inBox ? inside : outside);
            notRed += p[0] != 0 || p[1] != 0 ? 1 : 0;
        }
    }
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(notRed, 0);
}

TEST(WinGdi, PointerComesWithItsHotspotInside)
{
    // The pointer shows a program's cursor only over one of its windows: put it over one
    // whose class shows the arrow.
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = L"DravinPointerTest";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(WS_EX_TOPMOST,
                                  windowClass.lpszClassName,
                                  L"",
                                  WS_POPUP | WS_VISIBLE,
                                  0,
                                  0,
                                  200,
                                  200,
                                  nullptr,
                                  nullptr,
                                  windowClass.hInstance,
                                  nullptr);
    ASSERT_NE(window, nullptr);
    SetCursorPos(100, 100);
    pumpMessages(300);
    GdiCursorSource source;
    engine::CursorImage cursor;
    if (!source.current(cursor)) {
        DestroyWindow(window);
        GTEST_SKIP() << "no pointer shown";
    }
    EXPECT_GT(cursor.width, 0);
    EXPECT_GE(cursor.xhot, 0);
    EXPECT_LT(cursor.xhot, cursor.width);
    EXPECT_LT(cursor.yhot, cursor.height);
    int opaque = 0;
    for (const std::uint32_t pixel : cursor.argb)
        opaque += (pixel >> 24) > 0 ? 1 : 0;
    EXPECT_GT(opaque, 0);
    DestroyWindow(window);
}

// A copy under Program Files keeps its settings per user even where that folder can be written
// (by an administrator; under Wine by anyone).
TEST(WinPaths, CopiesUnderProgramFilesAreInstalled)
{
    wchar_t programs[MAX_PATH] = {};
    ASSERT_TRUE(SUCCEEDED(
        SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, programs)));
    const fs::path root(programs);
    struct Case
    {
        fs::path executable;
        bool installed;
    };
    std::vector<Case> cases = {
        { root / "Dravin" / "dravin.exe", true },
        { root / "dravin.exe", true },
        { root / "Vendor" / "Dravin" / "bin" / "dravin.exe", true },
        { fs::path(engine::utf8Path("C:/Program Files/Dravin/dravin.exe")), true },
        { fs::path(L"c:\\PROGRAM FILES\\dravin\\dravin.exe"), true },
        // Names that only begin like it, a way out of it, and other places.
        { fs::path(L"C:\\Program Files Extra\\dravin.exe"), false },
        { fs::path(L"C:\\Program Filesx\\Dravin\\dravin.exe"), false },
        { root / ".." / "Dravin" / "dravin.exe", false },
        { fs::path(L"D:\\Program Files\\Dravin\\dravin.exe"), false },
        { fs::path(L"C:\\Dravin\\dravin.exe"), false },
        { fs::path(L"C:\\Users\\someone\\Desktop\\新 文件夹\\dravin.exe"), false },
        { fs::path(), false },
    };
    if (wchar_t x86[MAX_PATH] = {}; SUCCEEDED(
            SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILESX86, nullptr, SHGFP_TYPE_CURRENT, x86)))
        cases.push_back({ fs::path(x86) / "Dravin" / "dravin.exe", true });
    if (wchar_t shortName[MAX_PATH] = {};
        GetShortPathNameW(programs, shortName, MAX_PATH) > 0 && root != fs::path(shortName))
        cases.push_back({ fs::path(shortName) / "Dravin" / "dravin.exe", true });
    for (const Case& c : cases)
        EXPECT_EQ(platform::installedExecutable(c.executable), c.installed)
            << engine::utf8Text(c.executable);

    // Wine lets anyone write there: the settings still go to the per-user folder.
    support::IniHelper settings([&] { return root / "Dravin" / "dravin.exe"; },
                                [] { return platform::userConfigDir(); },
                                platform::installedExecutable);
    EXPECT_EQ(settings.ConfigFilePath(), platform::userConfigDir() / "dravin" / "Config.ini");
}

TEST(WinPaths, DefaultRootAndExecutable)
{
    const std::string root = defaultPictureRoot();
    ASSERT_FALSE(root.empty());
    EXPECT_EQ(root.back(), '\\');
    if (GetDriveTypeW(L"D:\\") == DRIVE_FIXED) {
        EXPECT_EQ(root, "D:\\");
    }
    EXPECT_EQ(platform::executablePath().extension(), ".exe");
    EXPECT_FALSE(platform::userConfigDir().empty());
}
