/*
 * Checks IniText reading and writing keys under two rule sets, with section and key names matched
 * regardless of case. Profile rules trim spaces, strip a matching pair of quotes and write CRLF
 * line ends. Registry rules keep spaces, undo backslash escapes and write LF. Reads return the
 * first matching key across all sections of that name. Writes change the first matching line, add
 * the key to the first section of that name, or add a new section at the end, and each write is
 * read back.
 */
#include "base/IniText.h"

#include <gtest/gtest.h>

#include <utility>

namespace OstrinEngine {
namespace {

struct ReadCase {
    const char* text;
    const char* section;
    const char* key;
    // std::nullopt means Get finds no such key.
    std::optional<std::string> expected;
};

TEST(IniTextTest, ProfileLinesAreTrimmedAndUnquoted) {
    // Examples: "A=1=2" gives "1=2" because the value starts after the first '='. A key before any
    // section, or under "[Audio" with no closing bracket, is never found.
    const ReadCase cases[] = {
        {"[Audio]\r\n Volume = 7 \r\n", "audio", "VOLUME", "7"},
        {"  [ Audio ]  \nVolume=7\n", "Audio", "Volume", "7"},
        {"[Audio]\nTitle=\"Quoted title\"\n", "Audio", "Title", "Quoted title"},
        {"[Audio]\nTitle='single'\n", "Audio", "Title", "single"},
        {"[Audio]\nTitle=\"unbalanced'\n", "Audio", "Title", "\"unbalanced'"},
        {"[Audio]\nTitle=\"\n", "Audio", "Title", "\""},
        {"[Audio]\nEmpty=\n", "Audio", "Empty", ""},
        {"[Audio]\nA=1=2\n", "Audio", "A", "1=2"},
        {"[Audio]\nA=first\nA=second\n", "Audio", "A", "first"},
        {"[Audio]\n[Video]\nA=1\n", "Audio", "A", std::nullopt},
        {"A=1\n[Audio]\n", "Audio", "A", std::nullopt},  // before any section
        {"[Audio]\nB=1\n[audio]\nA=2\n", "Audio", "A", "2"},
        {"[Aud]io]\nA=1\n", "Aud", "A", "1"},  // a name runs to the first "]"
        {"[Audio\nA=1\n", "Audio", "A", std::nullopt},
        {"[Audio]\n; comment\nA=1", "Audio", "A", "1"},
        {"", "Audio", "A", std::nullopt},
    };
    for (const ReadCase& c : cases) {
        EXPECT_EQ(IniText(c.text, IniRules::Profile()).Get(c.section, c.key), c.expected) << c.text;
    }
}

TEST(IniTextTest, RegistryLinesAreEscapedAndNotTrimmed) {
    // A header must start the line, so " [S]" is not a section. The escapes are \\, \=, \[, \n and
    // \r.
    const ReadCase cases[] = {
        {"[Control Panel\\\\Desktop]\nSCRNSAVE.EXE=/a.scr\n", "control panel\\desktop", "scrnsave.exe", "/a.scr"},
        {"[S]\n name = v \n", "S", " name ", " v "},
        {"[S]\n name = v \n", "S", "name", std::nullopt},
        {"[S]\nodd\\=name\\[=a\\nb\\r\\\\c\n", "S", "odd=name[", "a\nb\r\\c"},
        {"[a]b]\nk=v\n", "a]b", "k", "v"},  // a name runs to the last "]"
        {" [S]\nk=v\n", "S", "k", std::nullopt},
        {"[S]\r\nk=v\r\n", "S", "k", "v"},
        {"[S]\r\r\nk=v\r\r\r\n", "S", "k", "v"},  // carriage returns before a line end end the line
        {"[S]\nk=v\\\n", "S", "k", "v\\"},  // a lone trailing backslash stays
    };
    for (const ReadCase& c : cases) {
        EXPECT_EQ(IniText(c.text, IniRules::Registry()).Get(c.section, c.key), c.expected) << c.text;
    }
}

struct WriteCase {
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    // This is what Set returns: true only when it had to create the section.
    bool sectionAdded;
    const char* after;
};

// Each write gives the expected text, and reading that text back gives the value written.
template <size_t N>
void CheckWrites(const WriteCase (&cases)[N], IniRules rules) {
    for (const WriteCase& c : cases) {
        IniText text(c.before, rules);
        EXPECT_EQ(text.Set(c.section, c.key, c.value), c.sectionAdded) << c.before;
        EXPECT_EQ(text.Text(), c.after) << c.before;
        // Parsing the written text again with the same rules must give back the exact value.
        EXPECT_EQ(IniText(text.Text(), rules).Get(c.section, c.key), c.value) << c.before;
    }
}

TEST(IniTextTest, ProfileWritesChangeOnlyTheLineTheySet) {
    const WriteCase cases[] = {
        {"", "Video", "Width", "640", true, "[Video]\r\nWidth=640\r\n"},
        {"; kept\n[Video]\n Width = 1 \n", "video", "WIDTH", "2", false, "; kept\r\n[Video]\r\nWIDTH=2\r\n"},
        {"[A]\nx=1\n\n[B]\n", "A", "y", "2", false, "[A]\r\nx=1\r\ny=2\r\n\r\n[B]\r\n"},
        {"[A]\nx=1\n", "B", "y", "2", true, "[A]\r\nx=1\r\n[B]\r\ny=2\r\n"},
        {"[A]\nx=1\n[B]\n[A]\ny=old\n", "A", "y", "new", false, "[A]\r\nx=1\r\ny=new\r\n[B]\r\n[A]\r\ny=old\r\n"},
        {"[A]\nx=1\nx=2\n", "A", "x", "3", false, "[A]\r\nx=3\r\nx=2\r\n"},
    };
    CheckWrites(cases, IniRules::Profile());
}

TEST(IniTextTest, RegistryWritesRoundTripAnyText) {
    const WriteCase cases[] = {
        {"", "Control Panel\\Desktop", "SCRNSAVE.EXE", "/a.scr", true, "[Control Panel\\\\Desktop]\nSCRNSAVE.EXE=/a.scr\n"},
        {"[A]\nx=1\n", "B", "k", " v ", true, "[A]\nx=1\n\n[B]\nk= v \n"},
        {"[A]\nx=1\n\n[B]\nk=v\n", "a", "X", "2", false, "[A]\nx=2\n\n[B]\nk=v\n"},
        {"", "[s]", "a=b", "line\r\n[x]\nk=\\", true, "[\\[s]]\na\\=b=line\\r\\n\\[x]\\nk\\=\\\\\n"},
        {"[A]\r\nk=v\r\r\n; note\r\r\n", "A", "x", "1", false, "[A]\nk=v\n; note\nx=1\n"},
    };
    CheckWrites(cases, IniRules::Registry());
}

// A line that ends in more than one carriage return reads the same after a write elsewhere in
// the file, and a second write of the same value changes nothing.
TEST(IniTextTest, RegistryWritesKeepTheOtherLinesAsTheyRead) {
    // Lines end in doubled carriage returns, and the last line ends in a lone "\r" with no
    // newline.
    const std::string before = "[A]\r\nk=v\r\r\nScr\r\r\n[B]\r\nj=w\r";
    IniText once(before, IniRules::Registry());
    once.Set("B", "n", "1");
    for (const auto& [section, key] : {std::pair{"A", "k"}, std::pair{"B", "j"}})
        EXPECT_EQ(IniText(once.Text(), IniRules::Registry()).Get(section, key),
                  IniText(before, IniRules::Registry()).Get(section, key))
            << key;
    // Writing the same value again must leave the text byte for byte as it was.
    IniText twice(once.Text(), IniRules::Registry());
    twice.Set("B", "n", "1");
    EXPECT_EQ(twice.Text(), once.Text());
}

}  // namespace
}  // namespace OstrinEngine
