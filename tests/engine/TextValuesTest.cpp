#include "engine/TextValues.h"
#include "engine/Error.h"

#include <gtest/gtest.h>

#include <optional>

using namespace engine;

TEST(TextValues, Trim)
{
    EXPECT_EQ(trim(" \t a b \r\n"), "a b");
    EXPECT_EQ(trim("   "), "");
    EXPECT_EQ(trim("中文 "), "中文");
}

TEST(TextValues, StrToBool)
{
    const struct
    {
        const char* text;
        bool expected;
    } cases[] = {
        { "True", true },   { "TRUE", true }, { "true", true }, { "False", false },
        { "fAlSe", false }, { "0", false },   { "0.0", false }, { "-0", false },
        { "1", true },      { "1.5", true },  { "-2", true },   { "0.001", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(strToBool(c.text), c.expected) << c.text;

    for (const char* bad : { "abc", "", "yes", "1.5x", "inf", "nan", "T" })
        EXPECT_THROW(strToBool(bad), Error) << bad;
    try {
        strToBool("abc");
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "“abc”不是有效的布尔值");
    }
}

TEST(TextValues, StrToInt)
{
    const struct
    {
        const char* text;
        std::optional<int> expected;
    } cases[] = {
        { "15", 15 },
        { "  15", 15 },
        { "+7", 7 },
        { "-1000", -1000 },
        { "$1F", 31 },
        { "0x1f", 31 },
        { "0X10", 16 },
        { "$FFFFFFFF", -1 },
        { "2147483647", 2147483647 },
        { "-2147483648", -2147483647 - 1 },
        { "2147483648", std::nullopt },
        { "99999999999999999999999", std::nullopt },
        { "$100000000", std::nullopt },
        { "", std::nullopt },
        { "-", std::nullopt },
        { "$", std::nullopt },
        { "0x", std::nullopt },
        { "abc", std::nullopt },
        { "1.5", std::nullopt },
        { "15 ", std::nullopt },
        { "1e3", std::nullopt },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tryStrToInt(c.text), c.expected) << c.text;
        if (c.expected)
            EXPECT_EQ(strToInt(c.text), *c.expected);
        else
            EXPECT_THROW(strToInt(c.text), Error) << c.text;
    }
    try {
        strToInt("abc");
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "“abc”不是有效的整数值");
    }
}

TEST(TextValues, ColorsFromText)
{
    const struct
    {
        const char* text;
        Color expected;
    } cases[] = {
        { "clRed", 0x0000FF },        { "CLRED", 0x0000FF },     { "clBlue", 0xFF0000 },
        { "clMoneyGreen", 0xC0DCC0 }, { "clSkyBlue", 0xF0CAA6 }, { "clCream", 0xF0FBFF },
        { "clMedGray", 0xA4A0A0 },    { "clLtGray", 0xC0C0C0 },  { "clDkGray", 0x808080 },
        { "$00FF8040", 0xFF8040 },    { "255", 0xFF },           { "16777215", 0xFFFFFF },
    };
    for (const auto& c : cases)
        EXPECT_EQ(stringToColor(c.text), c.expected) << c.text;
    for (const char* bad : { "clNothing", "", "red", "$GG" })
        EXPECT_THROW(stringToColor(bad), Error) << bad;
}

TEST(TextValues, ColorsToTextRoundTrip)
{
    EXPECT_EQ(colorToString(0x0000FF), "clRed");
    EXPECT_EQ(colorToString(0xC0C0C0), "clSilver");
    EXPECT_EQ(colorToString(0x808080), "clGray");
    EXPECT_EQ(colorToString(0xFF8040), "$00FF8040");
    EXPECT_EQ(colorToString(0x0A0B0C), "$000A0B0C");
    for (Color c : { 0x000000u, 0xF0FBFFu, 0x123456u, 0xA4A0A0u, 0x00FEFEFEu })
        EXPECT_EQ(stringToColor(colorToString(c)), c) << colorToString(c);
}
