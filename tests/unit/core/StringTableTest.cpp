// String-table files and the string manager: the file syntax, the built-in defaults and the
// "# NO STR #" answer for a missing key.
#include <gtest/gtest.h>

#include <string>

#include "UtilTestSupport.h"
#include "core/res/StringManager.h"
#include "core/res/StringTable.h"
#include "platform/Platform.h"
#include "platform/fake/FakeServices.h"
#include "util/Log.h"

namespace OstrinEngine {
namespace {

using testing::ReadFile;
using testing::ScopedCurrentFolder;
using testing::TempFolder;
using testing::WriteFile;

// The string manager and the log are process-wide singletons, so every test starts and ends with
// them reset.
class StringTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Content names are read by the core below the game folder: the test's folder.
        platform::InstallFakes().os->moduleFileName = folder / "ostrin";
        // The log goes to its own temp folder, apart from the content folder.
        CLog::Instance().SetPath(logFolder / "Log.txt");
        CLog::Instance().WriteHeader();  // entries go only into a log that has its header
        // Clear the manager so that no strings or tables are left over from an earlier test.
        CStringManager::Instance().Clear();
    }
    void TearDown() override {
        CStringManager::Instance().Clear();
        // Detaches the log from this test's temp folder before that folder goes away.
        CLog::Instance().SetPath("");
        platform::Reset();
    }
    std::string Log() const { return ReadFile(logFolder / "Log.txt"); }

    // The text of key in a table parsed from the file content; "<none>" when absent.
    static std::string Lookup(const std::string& content, const std::string& key) {
        // This constructor parses the given text; "test.txt" is only the name used in messages.
        ostStringTable table("test.txt", content);
        const std::string* text = table.GetString(key);
        return text ? *text : "<none>";
    }

    TempFolder folder, logFolder;
};

TEST_F(StringTableTest, FileSyntax) {
    struct Case {
        const char* what;
        std::string content, key, text;
    } cases[] = {
        {"with header", "[OSTSTRINGTABLE]\r\nHELLO = \"Hello\"\r\n", "HELLO", "Hello"},
        {"without header", "HELLO = \"Hello\"\n", "HELLO", "Hello"},
        {"header then pair on the next line", "[OSTSTRINGTABLE]\nHELLO=\"Hello\"", "HELLO", "Hello"},
        {"the character after the header is skipped whatever it is", "[OSTSTRINGTABLE]XK = \"v\"", "K", "v"},
        {"so the key loses its first letter", "[OSTSTRINGTABLE]XK = \"v\"", "XK", "<none>"},
        {"UTF-8 signature", "\xEF\xBB\xBF[OSTSTRINGTABLE]\nHELLO = \"H\xC3\xA9llo\"\n", "HELLO", "H\xC3\xA9llo"},
        {"blanks around =", "K\t=\t\"v\"", "K", "v"},
        {"defined twice: the later wins", "K = \"first\"\nK = \"second\"\n", "K", "second"},
        {"keys are case-sensitive", "K = \"v\"\n", "k", "<none>"},
        {"comment lines", "; K = \"commented\"\nK = \"real\" ; trailing\n", "K", "real"},
        {"escaped line break", "K = \"one\\ntwo\"", "K", "one\ntwo"},
        {"escaped quote and backslash", "K = \"say \\\"hi\\\" \\\\ \\q\"", "K", "say \"hi\" \\ q"},
        {"wrapped text becomes one line", "K = \"first part   \r\n        second part\"", "K", "first part second part"},
        {"a blank line inside", "K = \"a\n\n\n   b\"", "K", "a b"},
        {"missing closing quote takes the rest", "A = \"x\"\nB = \"open to the end\n  C = y", "B", "open to the end C = y"},
        {"empty text", "K = \"\"", "K", ""},
        {"percent signs are text", "K = \"100% %s %n\"", "K", "100% %s %n"},
    };
    // Each case parses its own table, so no case sees another's keys.
    for (const Case& c : cases) EXPECT_EQ(Lookup(c.content, c.key), c.text) << c.what;
}

TEST_F(StringTableTest, HeaderAloneIsAnEmptyTable) {
    ostStringTable table("test.txt", "[OSTSTRINGTABLE]");
    EXPECT_EQ(table.GetCount(), 0u);
    // A header with nothing after it is no parse error and logs nothing.
    EXPECT_EQ(Log().find("Error parsing"), std::string::npos);
}

// A key keeps the 63 characters its field holds; texts have no limit.
TEST_F(StringTableTest, LongKeysAreCutToTheirFieldAndTextsAreKeptWhole) {
    // The key is stored cut to its first 63 characters, and lookups are exact, so only the
    // 63-character key matches.
    const std::string key(100, 'K');
    const std::string text(10000, 't');
    const struct {
        const char* what;
        std::string asked;
        std::string text;
    } cases[] = {
        {"the key as written", key, "<none>"},
        {"its first 64 characters", key.substr(0, 64), "<none>"},
        {"its first 63 characters", key.substr(0, 63), text},
        {"fewer", key.substr(0, 62), "<none>"},
    };
    for (const auto& c : cases) EXPECT_EQ(Lookup(key + " = \"" + text + "\"", c.asked), c.text) << c.what;
    // A key of exactly 63 characters is whole; one added later is cut the same way.
    EXPECT_EQ(Lookup(std::string(63, 'M') + " = \"m\"", std::string(63, 'M')), "m");
    ostStringTable table("test.txt", "");
    // Add cuts its key the same way: 70 characters are stored as 63.
    table.Add(std::string(70, 'A'), "added");
    ASSERT_NE(table.GetString(std::string(63, 'A')), nullptr);
    EXPECT_EQ(*table.GetString(std::string(63, 'A')), "added");
}

TEST_F(StringTableTest, SyntaxErrorKeepsWhatCameBeforeAndLogsOnce) {
    ostStringTable table("Data\\Strings.txt", "A = \"a\"\nB = \"b\"\nBROKEN \"c\"\nD = \"d\"\nE \n");
    // Parsing stops at the first bad entry: A and B are kept, while D and E are never read.
    EXPECT_EQ(table.GetCount(), 2u);
    ASSERT_NE(table.GetString("B"), nullptr);
    EXPECT_EQ(table.GetString("D"), nullptr);
    const std::string log = Log();
    // The message names the bad key, the table's name and the last key that was loaded.
    EXPECT_NE(log.find("Info: Error parsing string 'BROKEN' in 'Data\\Strings.txt'. Last loaded string key = 'B'."),
              std::string::npos)
        << log;
    // E is never reached, so only one error is logged.
    EXPECT_EQ(log.find("Error parsing string 'E'"), std::string::npos);

    struct Case {
        const char* what;
        const char* content;
    } cases[] = {
        {"no quote after =", "K = text"},
        {"key at the end", "K"},
        {"= at the end", "K ="},
    };
    for (const Case& c : cases) {
        ostStringTable broken("x.txt", c.content);
        // Each malformed text yields an empty table.
        EXPECT_EQ(broken.GetCount(), 0u) << c.what;
    }
}

TEST_F(StringTableTest, TableFileIsReadFromDiskByContentPath) {
    WriteFile(folder / "Data/Strings.txt", "[OSTSTRINGTABLE]\nGAMETITLE = \"The Game\"\n");
    ScopedCurrentFolder here(folder.Path());
    // The content path is resolved below the current folder with case and slashes ignored:
    // "data\\strings.TXT" finds Data/Strings.txt.
    ostStringTable table("data\\strings.TXT");
    ASSERT_NE(table.GetString("GAMETITLE"), nullptr);
    EXPECT_EQ(*table.GetString("GAMETITLE"), "The Game");

    ostStringTable missing("Data\\Nothing.txt");
    // A missing file gives an empty table, not a failure.
    EXPECT_EQ(missing.GetCount(), 0u);
}

TEST_F(StringTableTest, ManagerAnswersFromDefaultsUntilATableIsLoaded) {
    CStringManager& strings = CStringManager::Instance();
    // Without any strings, a lookup answers "# NO STR #" followed by the key.
    EXPECT_EQ(strings.GetString("WARNING"), "# NO STR #WARNING");
    EXPECT_FALSE(strings.HasString("WARNING"));

    strings.AddDefaults();
    EXPECT_TRUE(strings.HasString("WARNING"));
    EXPECT_EQ(strings.GetString("WARNING"), "Warning");
    EXPECT_EQ(strings.GetString("ERRORS"), "Error");
    EXPECT_EQ(strings.GetString("NO_SOUND_CARD"), "Sound card is not detected.\nThe game will continue without audio.");
    EXPECT_EQ(strings.GetString("FORCING_WINDOW"),
              "Your current screen resolution is not supported for full screen game mode.\nGame will be switched to "
              "windowed mode.");
    EXPECT_EQ(strings.GetString("ABC"), "# NO STR #ABC");

    strings.AddString("EXTRA", "x");
    EXPECT_EQ(strings.GetString("EXTRA"), "x");
    // Adding a key again replaces its text.
    strings.AddString("EXTRA", "y");
    EXPECT_EQ(strings.GetString("EXTRA"), "y");
}

TEST_F(StringTableTest, LoadingMovesLookupsToTheTableAndFillsItsGaps) {
    WriteFile(folder / "Data/Strings.txt", "[OSTSTRINGTABLE]\nWARNING = \"Achtung\"\nHELLO = \"Hallo\"\n");
    ScopedCurrentFolder here(folder.Path());
    CStringManager& strings = CStringManager::Instance();
    strings.AddDefaults();
    strings.AddString("ONLY_BEFORE", "gone after the load");

    // Loading makes the file's table the source of lookups; the defaults fill only the keys that
    // the file lacks.
    strings.Load("Data\\Strings.txt");
    EXPECT_EQ(strings.GetString("WARNING"), "Achtung");  // the file's own text stays
    EXPECT_EQ(strings.GetString("HELLO"), "Hallo");
    EXPECT_EQ(strings.GetString("ERRORS"), "Error");  // filled from the defaults
    EXPECT_TRUE(strings.HasString("FULLSCREEN_NOT_SUPPORTED"));
    // Strings added to the manager before the load do not survive it.
    EXPECT_EQ(strings.GetString("ONLY_BEFORE"), "# NO STR #ONLY_BEFORE");

    // After a load, added strings go into the loaded table.
    strings.AddString("LATER", "added to the table");
    EXPECT_EQ(strings.GetString("LATER"), "added to the table");

    // A missing file still gives every default.
    strings.Load("Data\\Missing.txt");
    // The missing file gives an empty table, so every default returns and the previous file's
    // HELLO is gone.
    EXPECT_EQ(strings.GetString("WARNING"), "Warning");
    EXPECT_EQ(strings.GetString("HELLO"), "# NO STR #HELLO");
}

}  // namespace
}  // namespace OstrinEngine
