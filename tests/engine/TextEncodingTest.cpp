#include "engine/TextEncoding.h"

#include <gtest/gtest.h>

#include <string>

using namespace engine;

TEST(TextEncoding, Utf8Validity)
{
    const struct
    {
        std::string bytes;
        bool valid;
    } cases[] = {
        { "", true },
        { "RootSavePath=D:\\", true },
        { "宋体", true },
        { "\xF0\x9F\x98\x80", true },  // U+1F600
        { "\xCB\xCE\xCC\xE5", false }, // "宋体" in GBK
        { "\xC0\xAF", false },         // overlong "/"
        { "\xED\xA0\x80", false },     // a surrogate
        { "\xF4\x90\x80\x80", false }, // past U+10FFFF
        { "\xE5\xAE", false },         // cut short
    };
    for (const auto& c : cases)
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << c.bytes;
}

TEST(TextEncoding, SettingsFilesOfEveryEncodingReadAsUtf8)
{
    const auto fromAnsi = [](std::string_view bytes) { return "ansi:" + std::string(bytes); };
    const struct
    {
        std::string bytes;
        std::string expected;
    } cases[] = {
        // UTF-16LE with its mark: "[宋]" plus a pair for U+1F600 and a lone surrogate.
        { std::string("\xFF\xFE[\0\x8B\x5B]\0", 8), "[宋]" },
        { std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80" },
        { std::string("\xFF\xFE\x00\xDCx", 5), "\xEF\xBF\xBD\xEF\xBF\xBD" },
        // UTF-8 keeps its mark: the INI document writes it back.
        { "\xEF\xBB\xBF[Main]", "\xEF\xBB\xBF[Main]" },
        { "[Main]\nMarkName=宋体\n", "[Main]\nMarkName=宋体\n" },
        { "MarkName=\xCB\xCE\xCC\xE5", "ansi:MarkName=\xCB\xCE\xCC\xE5" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(settingsTextToUtf8(c.bytes, fromAnsi), c.expected) << c.bytes;
}
