#include "engine/IniDocument.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using engine::IniDocument;

TEST(IniDocument, Reads)
{
    const struct
    {
        const char* text;
        const char* key;
        std::optional<std::string> expected;
    } cases[] = {
        { "[Main]\nInterval=15\n", "Interval", "15" },
        { "[Main]\nInterval=15\n", "INTERVAL", "15" },
        { "[MAIN]\ninterval=15", "Interval", "15" },
        { "\xEF\xBB\xBF[Main]\r\nInterval=15\r\n", "Interval", "15" },
        { "[Main]\n  Interval \t=  15  \n", "Interval", "15" },
        { "[Main]\nA=1\nA=2\n", "A", "1" },
        { "A=1\n[Main]\nB=2\n", "A", std::nullopt },
        { "[Other]\nA=1\n[Main]\nB=2\n", "A", std::nullopt },
        { "[Main]\nA=1\n[Other]\nB=2\n[Main]\nB=3\n", "B", "3" },
        { "[Main]\n;A=1\n", "A", std::nullopt },
        { "[Main]\nA=\n", "A", "" },
        { "[Main]\nA=\"  x \"\n", "A", "  x " },
        { "[Main]\nA='q'\n", "A", "q" },
        { "[Main]\nA=\"q'\n", "A", "\"q'" },
        { "[Main]\nA=x=y;z\n", "A", "x=y;z" },
        { "[Main]\nMarkName=宋体\n", "MarkName", "宋体" },
        { "", "A", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(IniDocument::parse(c.text).value("Main", c.key), c.expected) << c.text;
}

TEST(IniDocument, WritesTouchOnlyTheirLine)
{
    const struct
    {
        const char* text;
        const char* key;
        const char* value;
        const char* expected;
    } cases[] = {
        // replace in place, keeping the key's spelling and the file's bytes around it
        { "; c\r\n[main]\r\n INTERVAL = 15\r\nPicType=0\r\n",
          "Interval",
          "20",
          "; c\r\n[main]\r\n INTERVAL = 20\r\nPicType=0\r\n" },
        { "\xEF\xBB\xBF[Main]\nA=1\nA=2\n", "a", "9", "\xEF\xBB\xBF[Main]\nA=9\nA=2\n" },
        // new key after the section's last key, before blank lines and the next section
        { "[Main]\nA=1\n\n[Other]\nB=2\n", "C", "3", "[Main]\nA=1\nC=3\n\n[Other]\nB=2\n" },
        { "[Main]\r\nA=1", "B", "2", "[Main]\r\nA=1\r\nB=2\r\n" },
        { "[Main]\n\n; end\n", "A", "1", "[Main]\nA=1\n\n; end\n" },
        { "A=0\n[Main]\nB=1\n", "A", "1", "A=0\n[Main]\nB=1\nA=1\n" },
        // missing section or file
        { "", "A", "1", "[Main]\nA=1\n" },
        { "[Other]\nB=2", "A", "1", "[Other]\nB=2\n\n[Main]\nA=1\n" },
        { "[Other]\r\nB=2\r\n\r\n", "A", "1", "[Other]\r\nB=2\r\n\r\n[Main]\r\nA=1\r\n" },
    };
    for (const auto& c : cases) {
        IniDocument doc = IniDocument::parse(c.text);
        ASSERT_TRUE(doc.setValue("Main", c.key, c.value)) << c.text;
        EXPECT_EQ(doc.text(), c.expected) << c.text;
    }
}

TEST(IniDocument, EveryStorableValueReadsBackIdentical)
{
    const char* values[] = {
        "",     " lead", "trail ", "  both  ", "\"quoted\"", "'single'", "\"",
        "'",    "a\"b",  "x=y",    ";semi",    "a;b",        "[x]",      "宋体",
        "D:\\", "\t",    "\"'",    "\"a\" ",   "'a'\"",
    };
    for (const char* v : values) {
        IniDocument doc = IniDocument::parse("[Main]\nK=old\n");
        ASSERT_TRUE(doc.setValue("Main", "K", v)) << v;
        EXPECT_EQ(IniDocument::parse(doc.text()).value("Main", "K"), v) << doc.text();
        doc = IniDocument::parse("");
        ASSERT_TRUE(doc.setValue("Main", "New", v)) << v;
        EXPECT_EQ(IniDocument::parse(doc.text()).value("Main", "New"), v) << doc.text();
    }
}

TEST(IniDocument, RefusesWhatCannotBeStoredOnOneLine)
{
    const char* original = "[Main]\nA=1\n";
    const struct
    {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        { "Main", "A", "two\nlines" }, { "Main", "A", "cr\r" }, { "Main", "", "x" },
        { "Main", "a=b", "x" },        { "Main", ";A", "x" },   { "Ma]in", "A", "x" },
    };
    for (const auto& c : cases) {
        IniDocument doc = IniDocument::parse(original);
        EXPECT_FALSE(doc.setValue(c.section, c.key, c.value)) << c.key << c.value;
        EXPECT_EQ(doc.text(), original);
    }
}
