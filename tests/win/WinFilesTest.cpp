#include "engine/Error.h"
#include "engine/Utf8Path.h"
#include "fakes/TempDir.h"
#include "platform/AtomicFile.h"
#include "platform/FileAccess.h"
#include "platform/StaleFiles.h"
#include "support/IniHelper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

namespace fs = std::filesystem;

namespace {

void writeBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readBytes(const fs::path& path)
{
    return platform::readWholeFile(path).value_or("<missing>");
}

std::span<const std::uint8_t> bytesOf(const std::string& text)
{
    return { reinterpret_cast<const std::uint8_t*>(text.data()), text.size() };
}

std::vector<std::wstring> entries(const fs::path& folder)
{
    std::vector<std::wstring> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().wstring());
    std::sort(names.begin(), names.end());
    return names;
}

// A process that exists and never runs: a writer that is still at work.
class LiveProcess
{
public:
    LiveProcess()
    {
        wchar_t self[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        std::wstring command = L"idle";
        CreateProcessW(self,
                       command.data(),
                       nullptr,
                       nullptr,
                       FALSE,
                       CREATE_SUSPENDED,
                       nullptr,
                       nullptr,
                       &startup,
                       &m_info);
    }
    ~LiveProcess()
    {
        TerminateProcess(m_info.hProcess, 0);
        WaitForSingleObject(m_info.hProcess, 5000);
        CloseHandle(m_info.hThread);
        CloseHandle(m_info.hProcess);
    }
    LiveProcess(const LiveProcess&) = delete;
    LiveProcess& operator=(const LiveProcess&) = delete;

    DWORD id() const { return m_info.dwProcessId; }

private:
    PROCESS_INFORMATION m_info{};
};

} // namespace

TEST(WinFiles, NewFileNeverReplacesAPictureAlsoWithTwoWriters)
{
    const fakes::TempDir dir;
    // The clock went back an hour: the same name comes round again.
    const fs::path target = dir.path() / engine::utf8Path("01：30：00.jpg");
    EXPECT_EQ(platform::writeNewFile(target, bytesOf("first")), target);
    EXPECT_EQ(platform::writeNewFile(target, bytesOf("second")),
              dir.path() / engine::utf8Path("01：30：00 (2).jpg"));
    EXPECT_EQ(readBytes(target), "first");
    EXPECT_EQ(GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    const fs::path folder = dir.path() / engine::utf8Path("01：30：01.jpg");
    fs::create_directory(folder);
    EXPECT_THROW(platform::writeNewFile(folder, bytesOf("x")), engine::Error);
    fs::remove(folder);

    const fs::path shared = dir.path() / engine::utf8Path("12：00：00.jpg");
    constexpr int pictures = 50;
    auto writer = [&](int w) {
        for (int i = 0; i < pictures; ++i)
            platform::writeNewFile(shared, bytesOf(std::to_string(w) + "/" + std::to_string(i)));
    };
    std::thread first(writer, 0);
    std::thread second(writer, 1);
    first.join();
    second.join();
    std::set<std::string> texts;
    for (const std::wstring& name : entries(dir.path())) {
        EXPECT_NE(name.front(), L'.');
        if (name.rfind(L"12", 0) == 0)
            texts.insert(readBytes(dir.path() / name));
    }
    EXPECT_EQ(texts.size(), std::size_t(2 * pictures));
}

TEST(WinFiles, ReplaceKeepsAttributesAndLinksAndRefusesReadOnlyFiles)
{
    const fakes::TempDir dir;
    const fs::path config = dir.path() / "Config.ini";

    writeBytes(config, "old");
    SetFileAttributesW(config.c_str(), FILE_ATTRIBUTE_HIDDEN);
    platform::writeFileAtomic(config, std::string("new"));
    EXPECT_EQ(readBytes(config), "new");
    EXPECT_NE(GetFileAttributesW(config.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    SetFileAttributesW(config.c_str(), FILE_ATTRIBUTE_NORMAL);

    // Both names of a hard-linked file see the new text.
    const fs::path other = dir.path() / "other.ini";
    ASSERT_TRUE(CreateHardLinkW(other.c_str(), config.c_str(), nullptr));
    platform::writeFileAtomic(config, std::string("both"));
    EXPECT_EQ(readBytes(other), "both");
    fs::remove(other);

    SetFileAttributesW(config.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_THROW(platform::writeFileAtomic(config, std::string("refused")), engine::Error);
    EXPECT_EQ(readBytes(config), "both");
    EXPECT_NE(GetFileAttributesW(config.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(entries(dir.path()), std::vector<std::wstring>{ L"Config.ini" });
    SetFileAttributesW(config.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(WinFiles, ReadsRegularFilesUpToTheCap)
{
    const fakes::TempDir dir;
    const fs::path path = dir.path() / "Config.ini";
    EXPECT_EQ(platform::readWholeFile(path), std::nullopt);

    fs::create_directory(path);
    try {
        platform::readWholeFile(path);
        ADD_FAILURE() << "a folder was read";
    } catch (const platform::FileReadError& e) {
        EXPECT_EQ(e.cause(), engine::Cause::IsAFolder);
    }
    fs::remove(path);

    writeBytes(path, "");
    fs::resize_file(path, platform::MaxReadBytes + 1);
    try {
        platform::readWholeFile(path);
        ADD_FAILURE() << "a file over the cap was read";
    } catch (const platform::FileReadError& e) {
        EXPECT_EQ(e.cause(), engine::Cause::TooLarge);
    }
}

TEST(WinStaleFiles, OnlyTemporariesOfFinishedWritersAreTouched)
{
    const fakes::TempDir dir;
    const LiveProcess live;
    DWORD ended = 0;
    {
        const LiveProcess killed;
        ended = killed.id();
    }
    ASSERT_NE(ended, 0u);
    ASSERT_NE(live.id(), 0u);
    const std::wstring dead = std::to_wstring(ended);
    const std::wstring running = std::to_wstring(live.id());
    // This process may be writing on another thread.
    const std::wstring mine = std::to_wstring(GetCurrentProcessId());
    const char whole[] = "\xFF\xD8\xFF\xE0 picture \xFF\xD9";
    const std::string jpeg(whole, sizeof whole - 1);
    const struct
    {
        std::wstring name;
        std::string bytes;
    } files[] = {
        { L".08：00：00.jpg." + dead + L".0.tmp", jpeg },
        { L".08：00：01.jpg." + dead + L".1.tmp", jpeg.substr(0, 10) },
        { L".08：00：02.jpg." + running + L".0.tmp", jpeg },
        { L".08：00：03.jpg." + dead + L".2.tmp", jpeg },
        { L".Config.ini." + dead + L".3.tmp", "[Main]" },
        { L".Config.ini." + running + L".1.tmp", "[Main]" },
        { L".08：00：04.jpg." + mine + L".0.tmp", jpeg },
    };
    for (const auto& file : files) {
        writeBytes(dir.path() / file.name, file.bytes);
        SetFileAttributesW((dir.path() / file.name).c_str(), FILE_ATTRIBUTE_HIDDEN);
    }
    // Still open, as while it is written.
    HANDLE writing = CreateFileW((dir.path() / files[3].name).c_str(),
                                 GENERIC_WRITE,
                                 0,
                                 nullptr,
                                 OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL,
                                 nullptr);
    ASSERT_NE(writing, INVALID_HANDLE_VALUE);

    const std::vector<fs::path> placed = platform::recoverPictureTemporaries(dir.path());
    platform::removeStaleTemporaries(dir.path(), "Config.ini");
    CloseHandle(writing);

    const fs::path picture = dir.path() / L"08：00：00.jpg";
    EXPECT_EQ(placed, std::vector<fs::path>{ picture });
    EXPECT_EQ(readBytes(picture), jpeg);
    EXPECT_EQ(GetFileAttributesW(picture.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    std::vector<std::wstring> left = {
        files[2].name, files[3].name, files[5].name, files[6].name, L"08：00：00.jpg"
    };
    std::sort(left.begin(), left.end());
    EXPECT_EQ(entries(dir.path()), left);
}

TEST(WinSettings, ProblemsAreToldAndTheFileBesideTheExecutableIsAlwaysRead)
{
    const fakes::TempDir dir;
    const fs::path config = dir.path() / "Config.ini";
    const std::string configText = engine::utf8Text(config);
    support::IniHelper ini([&] { return dir.path() / "dravin.exe"; }, [] { return fs::path(); });
    std::vector<engine::Error> told;
    ini.setProblemHandler(
        [&](support::IniHelper::Problem, const engine::Error& error) { told.push_back(error); });

    // A folder under the name is no file: told once, then read as absent.
    fs::create_directory(config);
    EXPECT_EQ(ini.ReadIniString("Main", "Interval", "15"), "15");
    EXPECT_EQ(ini.ReadIniInt("Main", "MarkSize", 18), 18);
    const engine::Error isAFolder(engine::ErrorKind::SettingsUnreadable,
                                  engine::Failure::SettingsUnreadable,
                                  configText,
                                  engine::Cause::IsAFolder);
    EXPECT_EQ(told, std::vector<engine::Error>{ isAFolder });
    fs::remove(config);

    writeBytes(config, "[Main]\r\nInterval=30\r\n");
    SetFileAttributesW(config.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(ini.ReadIniString("Main", "Interval", "15"), "30");
    EXPECT_FALSE(ini.WriteIniString("Main", "Interval", "20"));
    EXPECT_EQ(readBytes(config), "[Main]\r\nInterval=30\r\n");
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1].failure(), engine::Failure::SaveFailed) << told[1].what();
    EXPECT_EQ(told[1].subject(), configText);
    SetFileAttributesW(config.c_str(), FILE_ATTRIBUTE_NORMAL);

    // A folder that takes no new file, and no per-user folder: reads still find the file
    // beside the executable. Something in the way of the writability probe stands in for
    // the access rights that Wine, run by root, does not enforce.
    const fs::path probe =
        dir.path() / (L".dravin-probe-" + std::to_wstring(GetCurrentProcessId()));
    fs::create_directory(probe);
    support::IniHelper fresh([&] { return dir.path() / "dravin.exe"; }, [] { return fs::path(); });
    told.clear();
    fresh.setProblemHandler(
        [&](support::IniHelper::Problem, const engine::Error& error) { told.push_back(error); });
    EXPECT_EQ(fresh.ReadIniString("Main", "Interval", "15"), "30");
    EXPECT_TRUE(told.empty());
    EXPECT_FALSE(fresh.WriteIniString("Main", "Interval", "20"));
    EXPECT_EQ(told.size(), 1u);
    fs::remove(probe);
}

// Pictures are written on a thread of their own while the window's thread may clean up.
TEST(WinStaleFiles, CleanupLeavesThisProcesssWriterAlone)
{
    const fakes::TempDir dir;
    constexpr int pictures = 50;
    std::atomic<bool> done{ false };
    std::atomic<bool> failed{ false };
    std::thread writer([&] {
        const std::string picture = "\xFF\xD8" + std::string(64 * 1024, 'p') + "\xFF\xD9";
        try {
            for (int i = 0; i < pictures; ++i)
                platform::writeNewFile(dir.path() / engine::utf8Path("10：00：00.jpg"),
                                       bytesOf(picture));
        } catch (...) {
            failed = true;
        }
        done = true;
    });
    std::size_t recovered = 0;
    while (!done)
        recovered += platform::recoverPictureTemporaries(dir.path()).size();
    writer.join();
    EXPECT_FALSE(failed);
    EXPECT_EQ(recovered, 0u);
    EXPECT_EQ(entries(dir.path()).size(), std::size_t(pictures));
}
