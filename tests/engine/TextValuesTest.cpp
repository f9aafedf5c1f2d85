#include "engine/TextValues.h"
#include "engine/Error.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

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
        EXPECT_EQ(e.failure(), Failure::NotABoolean);
        EXPECT_EQ(e.subject(), "abc");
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
        EXPECT_EQ(e.failure(), Failure::NotAnInteger);
        EXPECT_EQ(e.subject(), "abc");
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
    // System colours are a flag byte over the display element's index.
    const struct
    {
        const char* text;
        Color expected;
    } systemCases[] = {
        { "clScrollBar", 0xFF000000 },  { "clWindowText", 0xFF000008 },
        { "CLWINDOWTEXT", 0xFF000008 }, { "clBtnFace", 0xFF00000F },
        { "cl3DDkShadow", 0xFF000015 }, { "clInfoBk", 0xFF000018 },
        { "clHotLight", 0xFF00001A },   { "clMenuBar", 0xFF00001E },
        { "$FF000008", 0xFF000008 },    { "-16777208", 0xFF000008 },
        { "clNone", 0x1FFFFFFF },       { "clDefault", 0x20000000 },
    };
    for (const auto& c : systemCases)
        EXPECT_EQ(stringToColor(c.text), c.expected) << c.text;
    for (const char* bad : { "clNothing", "", "red", "$GG", "clSystemColor", "clWindowTexts" })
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

TEST(TextValues, EveryColorIdentifierReadsAndWritesBack)
{
    // The whole vocabulary of the colour text format, each name written back as read.
    std::istringstream names(
        "clBlack clMaroon clGreen clOlive clNavy clPurple clTeal clGray clSilver clRed "
        "clLime clYellow clBlue clFuchsia clAqua clWhite clMoneyGreen clSkyBlue clCream "
        "clMedGray clNone clDefault clScrollBar clBackground clActiveCaption "
        "clInactiveCaption clMenu clWindow clWindowFrame clMenuText clWindowText "
        "clCaptionText clActiveBorder clInactiveBorder clAppWorkSpace clHighlight "
        "clHighlightText clBtnFace clBtnShadow clGrayText clBtnText "
        "clInactiveCaptionText clBtnHighlight cl3DDkShadow cl3DLight clInfoText clInfoBk "
        "clHotLight clGradientActiveCaption clGradientInactiveCaption clMenuHighlight "
        "clMenuBar");
    for (std::string name; names >> name;)
        EXPECT_EQ(colorToString(stringToColor(name)), name);

    // Every element index that has a system colour has a name; the unused 25 does not.
    for (Color index = 0; index <= 30; ++index) {
        const Color stored = 0xFF000000u | index;
        const std::string text = colorToString(stored);
        EXPECT_EQ(text.rfind("cl", 0) == 0, index != 25) << index << ": " << text;
        EXPECT_EQ(stringToColor(text), stored) << text;
    }
}

TEST(TextValues, SystemColorsResolveThroughTheLookup)
{
    // A fake system whose element i has the colour 0x00AB00ii.
    std::vector<int> asked;
    const auto system = [&asked](int index) {
        asked.push_back(index);
        return 0x00AB0000u | static_cast<Color>(index);
    };
    struct Case
    {
        Color stored;
        int index; // the element asked for, -1 for none
        Color drawn;
    };
    const Case cases[] = {
        { 0x000000FF, -1, 0x000000FF }, { 0x00FFFFFF, -1, 0x00FFFFFF },
        { 0xFF000008, 8, 0x00AB0008 },  // clWindowText
        { 0xFF00000F, 15, 0x00AB000F }, // clBtnFace
        { 0xFF00001E, 30, 0x00AB001E }, // clMenuBar
        { 0x80000005, 5, 0x00AB0005 },  // the older flag is still a system colour
        { 0x1FFFFFFF, 8, 0x00AB0008 },  // clNone: text needs some colour, so the text colour
        { 0x20000000, 8, 0x00AB0008 },  // clDefault: a font's default is the text colour
        { 0x02FF8040, -1, 0x00FF8040 }, // other high bytes carry no meaning for a picture
    };
    for (const Case& c : cases) {
        asked.clear();
        EXPECT_EQ(resolveColor(c.stored, system), c.drawn) << std::hex << c.stored;
        EXPECT_EQ(asked, c.index < 0 ? std::vector<int>{} : std::vector<int>{ c.index })
            << std::hex << c.stored;
    }
    EXPECT_TRUE(isSystemColor(0xFF000018));
    EXPECT_EQ(systemColorIndex(0xFF000018), 24);
    EXPECT_FALSE(isSystemColor(0x1FFFFFFF));
    EXPECT_FALSE(isSystemColor(0x00FFFFFF));

    // Whatever the lookup gives, the result is a plain colour.
    EXPECT_EQ(resolveColor(0xFF000005, [](int) { return 0xFF123456u; }), 0x00123456u);
}
