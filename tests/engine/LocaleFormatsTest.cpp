/*
 * Checks that locale date and time formats, as Qt or Windows give them, become patterns for
 * formatDateTime. They also check that those patterns print dates with each locale's own
 * separators.
 */
#include "engine/LocaleFormats.h"
#include "engine/DateTime.h"
#include "engine/DateTimeFormat.h"

#include <gtest/gtest.h>

using namespace engine;

// Per the cases, day names, era, AM/PM markers in any spelling, and quoted units such as 'h',
// 'min' and 's' are dropped along with their brackets. Quoted text such as ч., 年 or o'clock stays,
// unquoted. 12-hour h becomes H, MMM and MMMM become MM, and y or yyyyy become yy or yyyy. A
// format with nothing printable left becomes empty.
TEST(LocaleFormats, FormatsBecomePatterns)
{
    const struct
    {
        const char* format;
        const char* pattern;
    } cases[] = {
        // Qt's short dates and long times
        { "yyyy/M/d", "yyyy/M/d" },
        { "dd.MM.yy", "dd.MM.yy" },
        { "yy. M. d.", "yy. M. d." },
        { "t HH:mm:ss", "HH:mm:ss" },
        { "HH:mm:ss t", "HH:mm:ss" },
        { "h:mm:ss AP t", "H:mm:ss" },
        { "h:mm:ss\u202Fap", "H:mm:ss" },
        { "H:mm:ss (t)", "H:mm:ss" },
        { "Bh:mm:ss [t]", "H:mm:ss" },
        { "AP h시 m분 s초 t", "H시 m분 s초" },
        { "H:mm:ss 'ч'. t", "H:mm:ss ч." },
        { "HH 'h' mm 'min' ss 's' t", "HH mm ss" },
        { "d MMM yyyy", "d MM yyyy" },
        // Windows' pictures
        { "dddd, MMMM d, yyyy", "MM d, yyyy" },
        { "d (ddd) MMMM", "d MM" },
        { "yyyy/M/d dddd", "yyyy/M/d" },
        { "tt h:mm:ss", "H:mm:ss" },
        { "hh:mm:ss tt", "HH:mm:ss" },
        { "gg yyyy'年'M'月'd'日'", "yyyy年M月d日" },
        { "HH'h'mm", "HH mm" },
        { "y-yyyyy", "yy-yyyy" },
        // quotes
        { "''HH''", "'HH'" },
        { "'o''clock' H", "o'clock H" },
        { "H 'ora", "H ora" },
        // nothing the formatter can show
        { "", "" },
        { "tt", "" },
        { "'literal'", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(patternFromLocaleFormat(c.format), c.pattern) << c.format;
}

// Windows may give a separator cut out of the time format, quotes and all.
TEST(LocaleFormats, SeparatorsLoseTheirQuotes)
{
    // A doubled quote is one literal quote, inside or outside quoted text; unquoted text passes
    // unchanged.
    EXPECT_EQ(textFromLocaleFormat(":"), ":");
    EXPECT_EQ(textFromLocaleFormat(". "), ". ");
    EXPECT_EQ(textFromLocaleFormat(" 'h' "), " h ");
    EXPECT_EQ(textFromLocaleFormat("'it''s'"), "it's");
    EXPECT_EQ(textFromLocaleFormat("''"), "'");
}

// Separators and formats as the user locales give them, through the formatter: the empty
// pattern shows the locale's date and time, and "/" and ":" in the user's own patterns follow it.
TEST(LocaleFormats, LocalesWithDifferentSeparators)
{
    // 21:05:04 makes the hour show whether a 12-hour locale format, such as en-US h:mm:ss tt, was
    // turned into a 24-hour pattern.
    const DateTime evening = encodeDateTime({ 2015, 12, 21, 21, 5, 4, 0 });
    const struct
    {
        const char* locale;
        FormatSettings settings;
        const char* defaultText;
        const char* userPattern;
    } cases[] = {
        { "zh-CN", { "/", ":", "yyyy/M/d", "H:mm:ss" }, "2015/12/21 21:05:04", "2015/12/21 21:05" },
        { "de-DE",
          { ".", ":", "dd.MM.yyyy", "HH:mm:ss" },
          "21.12.2015 21:05:04",
          "2015.12.21 21:05" },
        { "en-US",
          { "/", ":", "M/d/yyyy", "h:mm:ss tt" },
          "12/21/2015 21:05:04",
          "2015/12/21 21:05" },
        { "fi-FI", { ".", ".", "d.M.yyyy", "H.mm.ss" }, "21.12.2015 21.05.04", "2015.12.21 21.05" },
    };
    // Each case is copied so that its short date and long time formats, the last two settings, can
    // be replaced by patterns before formatting.
    for (auto c : cases) {
        c.settings.shortDateFormat = patternFromLocaleFormat(c.settings.shortDateFormat);
        c.settings.longTimeFormat = patternFromLocaleFormat(c.settings.longTimeFormat);
        // The empty pattern prints the short date, a space and the long time. The user pattern's /
        // and : become the locale's separators, e.g. 2015.12.21 for de-DE and 21.05 for fi-FI.
        EXPECT_EQ(formatDateTime("", evening, c.settings), c.defaultText) << c.locale;
        EXPECT_EQ(formatDateTime("yyyy/MM/dd HH:mm", evening, c.settings), c.userPattern)
            << c.locale;
    }
}
