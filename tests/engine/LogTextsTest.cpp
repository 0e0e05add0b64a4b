// The log of a real run says what the engine's rules say, line for line: a failed call leaves a
// console line and two entries, ordinary repeats are written in full, and the first presented
// frame is told on standard error only; what helps an author beyond that goes to standard error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineRunFixture.h"

namespace OstrinEngine {
namespace {

// The game fails a call on purpose.
class LogTextsTest : public testing::EngineRunFixture {
protected:
    LogTextsTest() { ExpectScriptErrors(); }
};

// The entries of a log (each its level and text), in order.
std::vector<std::string> Entries(const std::string& log) {
    std::vector<std::string> entries;
    for (const std::string& line : testing::Lines(log)) {
        const size_t tab = line.find('\t');
        if (line.size() > 13 && line[2] == ':' && line[5] == ':' && line[8] == ':' && tab == 12)
            entries.push_back(line.substr(tab + 1));
        else if (!entries.empty() && !line.empty() && line[0] != '-' && line.rfind("Log entry:", 0) != 0)
            entries.back() += "\n" + line;
    }
    for (std::string& entry : entries)
        if (!entry.empty() && entry.back() == '\r') entry.pop_back();
    return entries;
}

TEST_F(LogTextsTest, AFailedTimerCallTickLinesAndTheFirstFrameAsTheRunWritesThem) {
    Pack("", "logtexts");
    const std::string errors = home / "stderr.txt";
    test::ProgramRun run(OSTRIN_PROGRAM, game.Path(), Environment(), errors);
    ASSERT_EQ(run.Wait(), 0);
    const std::string log = Log();
    const std::string standardError = testing::ReadFile(errors);

    std::vector<std::string> entries = Entries(log);
    for (std::string& entry : entries) {
        const size_t cr = entry.find('\r');
        if (cr != std::string::npos) entry.erase(cr);  // only the first line of each matters here
    }
    const auto at = [&](const std::string& entry) {
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i] == entry) return i;
        return entries.size();
    };
    const size_t one = at("Info: Lua: mark one"), two = at("Info: Lua: mark two");
    ASSERT_LT(one, entries.size()) << log;
    ASSERT_LT(two, entries.size()) << log;
    // The timer's missing global: the console line at Info and the report at Error, nothing more.
    ASSERT_EQ(two - one, 3u) << log;
    EXPECT_EQ(entries[one + 1], "Info: attempt to call a nil value") << log;
    EXPECT_EQ(entries[one + 2].rfind("Error: Lua error: ", 0), 0u) << log;
    // Fifty lines in a row, each written.
    for (size_t i = two + 1; i <= two + 50; ++i) ASSERT_EQ(entries.at(i), "Info: Lua: tick") << log;
    EXPECT_NE(entries.at(two + 51), "Info: Lua: tick");
    EXPECT_EQ(log.find("repeated"), std::string::npos) << log;

    // Beyond the log: what the failed call was, and the first frame.
    EXPECT_EQ(log.find("Lua call failed"), std::string::npos) << log;
    EXPECT_NE(standardError.find("Error: Lua call failed: timer callback 'NoSuchFunction' (registered at "
                                 "Data/Scripts/InitGame.asc:"),
              std::string::npos)
        << standardError;
    EXPECT_EQ(log.find("First frame presented."), std::string::npos) << log;
    EXPECT_NE(standardError.find("First frame presented.\n"), std::string::npos) << standardError;
}

}  // namespace
}  // namespace OstrinEngine
