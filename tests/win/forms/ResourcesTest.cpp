// The version information and icon dravin.exe carries (this test program is built with the
// same resource script): what Explorer's Properties, the Start menu and the installer show.
#include "platform/win/WideText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

namespace {

std::wstring ownPath()
{
    // 32768 wide characters covers the longest extended-length path. The returned count excludes
    // the terminator, so the string is built from exactly the characters written.
    std::vector<wchar_t> buffer(32768);
    const DWORD size =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    return std::wstring(buffer.data(), size);
}

TEST(Resources, VersionInformationNamesTheProgramAndItsVersion)
{
    const std::wstring path = ownPath();
    // A size of zero means the file carries no version resource. The assertion stops there rather
    // than allocate an empty buffer and query it.
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), nullptr);
    ASSERT_GT(size, 0u);
    std::vector<char> data(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, data.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The root block "\\" is the fixed-size VS_FIXEDFILEINFO. Its signature field must hold the
    // documented constant before the other fields are read as that structure.
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    const std::string fileVersion = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                                    std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                                    std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
                                    std::to_string(LOWORD(fixed->dwFileVersionLS));
    EXPECT_EQ(fileVersion, DRAVIN_VERSION ".0.0");
    // Only the high half, the first two parts, must agree between the file version and the product
    // version.
    EXPECT_EQ(fixed->dwFileVersionMS, fixed->dwProductVersionMS);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    // Reads one value from the string table under the single language and code-page key. A missing
    // name yields "<missing>" instead of failing, so each expectation below reports which value is
    // absent.
    const auto text = [&](const wchar_t* name) {
        const std::wstring key = std::wstring(L"\\StringFileInfo\\080404b0\\") + name;
        wchar_t* value = nullptr;
        UINT chars = 0;
        if (!VerQueryValueW(data.data(), key.c_str(), reinterpret_cast<void**>(&value), &chars) ||
            !value)
            return std::string("<missing>");
        return platform::toUtf8(value);
    };
    EXPECT_EQ(text(L"ProductName"), "Dravin");
    EXPECT_EQ(text(L"FileDescription"), "Dravin 定时截屏");
    EXPECT_EQ(text(L"ProductVersion"), DRAVIN_VERSION);
    EXPECT_EQ(text(L"FileVersion"), DRAVIN_VERSION);
    EXPECT_EQ(text(L"CompanyName"), "The Dravin developers");
    // Only the start of the year range is fixed; whatever follows the dash is left free.
    EXPECT_NE(text(L"LegalCopyright").find("© 2015-"), std::string::npos);
    EXPECT_EQ(text(L"OriginalFilename"), "dravin.exe");
}

TEST(Resources, TheIconLoadsAtTheSizesWindowsAsksFor)
{
    for (const int size : { 16, 32, 48, 256 }) {
        // Icon resource 1 of this module is requested at each size, and the width of its colour
        // bitmap must equal the size asked for.
        HICON icon = static_cast<HICON>(
            LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, 0));
        ASSERT_NE(icon, nullptr) << size;
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP bitmap{};
        GetObjectW(info.hbmColor, sizeof(bitmap), &bitmap);
        EXPECT_EQ(bitmap.bmWidth, size);
        // GetIconInfo hands back bitmaps the caller owns, so both are deleted together with the
        // icon on every round of the loop.
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
}

} // namespace
