// Regional formats and system colours as the Windows edition reads them from the system.
#include "engine/DateTime.h"
#include "engine/DateTimeFormat.h"
#include "platform/win/WinLocaleFormat.h"
#include "platform/win/WinSystemColors.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

void expectSame(const engine::FormatSettings& a, const engine::FormatSettings& b)
{
    EXPECT_EQ(a.dateSeparator, b.dateSeparator);
    EXPECT_EQ(a.timeSeparator, b.timeSeparator);
    EXPECT_EQ(a.shortDateFormat, b.shortDateFormat);
    EXPECT_EQ(a.longTimeFormat, b.longTimeFormat);
}

} // namespace

// Locales whose separators differ, through the formatter. The day, month and hour have two
// digits, so locales' data that differ between Windows versions ("d.M.yyyy" or "dd.MM.yyyy",
// "H" or "HH") give the same text.
TEST(WinLocale, NamedLocalesGiveTheirFormats)
{
    const engine::DateTime evening = engine::encodeDateTime({ 2015, 12, 21, 21, 5, 4, 0 });
    const struct
    {
        const wchar_t* locale;
        const char* defaultText;
        const char* userPattern;
    } cases[] = {
        { L"zh-CN", "2015/12/21 21:05:04", "2015/12/21 21:05" },
        { L"de-DE", "21.12.2015 21:05:04", "2015.12.21 21:05" },
        { L"en-US", "12/21/2015 21:05:04", "2015/12/21 21:05" }, // "h:mm:ss tt" there
        { L"fi-FI", "21.12.2015 21.05.04", "2015.12.21 21.05" },
    };
    for (const auto& c : cases) {
        const engine::FormatSettings settings = platform::localeFormatSettings(c.locale);
        EXPECT_EQ(engine::formatDateTime("", evening, settings), c.defaultText);
        EXPECT_EQ(engine::formatDateTime("yyyy/MM/dd HH:mm", evening, settings), c.userPattern);
    }
}

TEST(WinLocale, DefaultIsTheUserLocale)
{
    wchar_t user[LOCALE_NAME_MAX_LENGTH]{};
    ASSERT_GT(GetUserDefaultLocaleName(user, LOCALE_NAME_MAX_LENGTH), 0);
    expectSame(platform::localeFormatSettings(), platform::localeFormatSettings(user));
    // A locale the system does not know keeps the built-in formats.
    expectSame(platform::localeFormatSettings(L"xx-NOWHERE"), engine::FormatSettings{});
}

TEST(WinSystemColors, IndexesGiveTheSystemColours)
{
    platform::WinSystemColors colors;
    const engine::Color windowText = GetSysColor(COLOR_WINDOWTEXT) & 0x00FFFFFF;
    EXPECT_EQ(colors.color(COLOR_WINDOWTEXT), windowText);
    EXPECT_EQ(colors.color(COLOR_BTNFACE), GetSysColor(COLOR_BTNFACE) & 0x00FFFFFF);
    EXPECT_EQ(colors.color(COLOR_MENUBAR), GetSysColor(COLOR_MENUBAR) & 0x00FFFFFF);
    EXPECT_NE(colors.color(COLOR_WINDOW), windowText);
    for (const int unknown : { -1, 25, 31, 255 })
        EXPECT_EQ(colors.color(unknown), windowText) << unknown;
}
