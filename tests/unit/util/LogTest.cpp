#include "util/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "UtilTestSupport.h"
#include "platform/Platform.h"
#include "platform/fake/FakeClock.h"
#include "platform/fake/FakeDisplay.h"
#include "platform/fake/FakeGfxDevice.h"
#include "platform/fake/FakeOsServices.h"

namespace OstrinEngine {
namespace {

using testing::ReadFile;
using testing::ScopedCurrentFolder;
using testing::TempFolder;

const std::string kRuler(70, '-');
const std::string kVideo = "Fake Adapter\nD3D Driver: fake driver\nVersion: 1.2.3.4\nMax texture size: 4096 x 4096";

std::string FromDisk(const std::string& bytes) {
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        text += bytes[i];
    }
    return text;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto services = std::make_unique<platform::Services>();
        services->clock = std::make_unique<platform::FakeClock>();
        clock = static_cast<platform::FakeClock*>(services->clock.get());
        services->os = std::make_unique<platform::FakeOsServices>(folder.Path());
        os = static_cast<platform::FakeOsServices*>(services->os.get());
        services->display = std::make_unique<platform::FakeDisplay>();
        services->gfx = std::make_unique<platform::FakeGfxDevice>();
        gfx = static_cast<platform::FakeGfxDevice*>(services->gfx.get());
        platform::Install(std::move(services));
        clock->SetLocalTime({2019, 3, 5, 7, 8, 9, 0});
        // The engine's own form: a save folder with backslashes.
        log().SetPath(folder.Path() + "\\Log.txt");
    }
    void TearDown() override {
        log().SetPath("");
        log().SetSaveFolder("");
        platform::Reset();
    }

    static CLog& log() { return CLog::Instance(); }
    std::string Disk() const { return ReadFile(folder / "Log.txt"); }
    std::string Text() const { return FromDisk(Disk()); }

    // A header as the fakes describe the machine, stamped with the given day.
    std::string ExpectedHeader(const std::string& date, const std::string& video) const {
        return kRuler + "\nLog entry:\nDate: " + date + "\nName: TESTBOX\nOS: Test OS 1.0 (en_US.UTF-8)\n" +
               "CPU: Test CPU Family 6 @2400 MHz\nMemory: 8192 Mb total, 4096 Mb free, 2048 Mb virtual\n" +
               "Video device: " + video + "\n" + kRuler;
    }

    // Earlier runs: a header and one entry each, told apart by their day.
    void WriteRuns(int count) {
        for (int run = 1; run <= count; ++run) {
            clock->SetLocalTime({2019, 3, run, 7, 8, 9, 0});
            log().WriteHeader();
            log().Info("run " + std::to_string(run));
        }
        clock->SetLocalTime({2019, 4, 1, 10, 0, 0, 0});
    }

    TempFolder folder;
    platform::FakeClock* clock = nullptr;
    platform::FakeOsServices* os = nullptr;
    platform::FakeGfxDevice* gfx = nullptr;
};

TEST_F(LogTest, HeaderDescribesTheMachineInOrderWithCrLfLineEnds) {
    log().WriteHeader();
    EXPECT_EQ(Text(), ExpectedHeader("05.03.2019, 07:08:09", kVideo));

    const std::string disk = Disk();
    EXPECT_EQ(Count(disk, "\n"), Count(disk, "\r\n")) << "every line break is CR LF on disk";
    EXPECT_EQ(Count(disk, "\r\n"), 11u);
    EXPECT_NE(disk.back(), '\n');
}

TEST_F(LogTest, HeaderFallsBackWhenTheSystemTellsNothing) {
    platform::Get().gfx.reset();
    os->osDescription.clear();
    os->memory = {1.4 * 1048576, 0.6 * 1048576, 0};
    clock->SetLocalTime({2020, 12, 31, 23, 59, 58, 999});
    log().WriteHeader();
    const std::string text = Text();
    EXPECT_NE(text.find("\nDate: 31.12.2020, 23:59:58\n"), std::string::npos);
    EXPECT_NE(text.find("\nOS: Unknown (en_US.UTF-8)\n"), std::string::npos);
    EXPECT_NE(text.find("\nMemory: 1 Mb total, 1 Mb free, 0 Mb virtual\n"), std::string::npos);
    EXPECT_NE(text.find("\nVideo device: \n" + kRuler), std::string::npos);
}

TEST_F(LogTest, EntriesCarryTimePrefixAndTextLiterally) {
    log().WriteHeader();
    const std::string header = Disk();
    struct Case {
        int millisecond;
        void (CLog::*write)(const std::string&);
        std::string text, expected;
    };
    const Case cases[] = {
        {5, &CLog::Info, "printf %d %s %n stays", "\r\n07:08:09:005\tInfo: printf %d %s %n stays"},
        {50, &CLog::Warning, "w", "\r\n07:08:09:050\tWarning: w"},
        {999, &CLog::Error, "e", "\r\n07:08:09:999\tError: e"},
        {0, &CLog::Debug, "d", "\r\n07:08:09:000\tDebug: d"},
        {7, &CLog::Write, "raw\ttext \xC3\xA4 two\nlines", "\r\n07:08:09:007\traw\ttext \xC3\xA4 two\r\nlines"},
    };
    std::string expected = header;
    for (const Case& c : cases) {
        clock->SetLocalTime({2019, 3, 5, 7, 8, 9, c.millisecond});
        (log().*c.write)(c.text);
        expected += c.expected;
        EXPECT_EQ(Disk(), expected) << c.text;
    }
}

TEST_F(LogTest, FirstRunStartsWithTheRulerAndKeepsNothing) {
    // A file without any run in it is not carried over either.
    testing::WriteFile(folder / "Log.txt", "stray text\r\n");
    log().WriteHeader();
    EXPECT_EQ(Disk().compare(0, kRuler.size() + 2, kRuler + "\r\n"), 0);
    EXPECT_EQ(Count(Text(), "Log entry:\n"), 1u);
}

TEST_F(LogTest, SixEarlierRunsAreKeptWhole) {
    WriteRuns(6);
    const std::string before = Disk();
    log().WriteHeader();
    const std::string after = Disk();
    ASSERT_GT(after.size(), before.size());
    EXPECT_EQ(after.substr(0, before.size()), before);
    EXPECT_EQ(FromDisk(after.substr(before.size())), "\n\n" + ExpectedHeader("01.04.2019, 10:00:00", kVideo));
    EXPECT_EQ(Count(Text(), "Log entry:\n"), 7u);
}

TEST_F(LogTest, SeventhEarlierRunDropsTheOldest) {
    WriteRuns(7);
    const std::string before = Disk();
    log().WriteHeader();

    // What stays starts at the ruler above the second run's header, byte for byte.
    const size_t secondRun = before.find("Log entry:\r\n", before.find("Log entry:\r\n") + 1);
    const size_t secondRuler = secondRun - (kRuler.size() + 2);
    const std::string kept = before.substr(secondRuler);
    const std::string after = Disk();
    ASSERT_EQ(after.compare(0, kept.size(), kept), 0);
    EXPECT_EQ(after.compare(kept.size(), 4 + kRuler.size(), "\r\n\r\n" + kRuler), 0);

    const std::string text = Text();
    EXPECT_EQ(Count(text, "Log entry:\n"), 7u);
    EXPECT_EQ(text.find("Info: run 1"), std::string::npos);
    EXPECT_NE(text.find("Info: run 2"), std::string::npos);
    EXPECT_NE(text.find("Info: run 7"), std::string::npos);
    EXPECT_NE(text.back(), '\n');
}

TEST_F(LogTest, AnEntryEndingInLogEntryStartsNoRun) {
    WriteRuns(5);
    log().WriteHeader();
    log().Info("Log entry:");
    log().Info("after");
    log().WriteHeader();
    // Six real runs were in the file: all stay, the first included.
    const std::string text = Text();
    EXPECT_EQ(Count(text, kRuler + "\nLog entry:\n"), 7u);
    EXPECT_NE(text.find("Info: run 1"), std::string::npos);
}

TEST_F(LogTest, EntryIsDroppedWhenTheFileDoesNotExist) {
    log().Info("lost");
    EXPECT_FALSE(std::filesystem::exists(folder / "Log.txt"));

    // A header that cannot be written (its folder is missing) writes nothing either.
    log().SetPath(folder.Path() + "\\missing\\Log.txt");
    log().WriteHeader();
    log().Info("lost too");
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

TEST_F(LogTest, EarlyEntryWritesItsOwnHeaderAndStartUpWritesASecond) {
    // Nothing holds the entries and no save folder is set: the log goes to the current folder.
    ScopedCurrentFolder current(folder.Path());
    log().SetPath("");
    clock->SetLocalTime({2019, 3, 5, 7, 8, 9, 42});
    log().Error("Resolution is not supported.");
    EXPECT_EQ(log().GetPath(), "Log.txt");
    const std::string first = ExpectedHeader("05.03.2019, 07:08:09", kVideo) +
                              "\n07:08:09:042\tError: Resolution is not supported.";
    EXPECT_EQ(Text(), first);

    // The start-up sequence sets the same path and writes the run's header again.
    log().SetPath("Log.txt");
    log().WriteHeader();
    EXPECT_EQ(Text(), first + "\n\n" + ExpectedHeader("05.03.2019, 07:08:09", kVideo));
}

// The run's start opens one header: where the run's first entries opened the log already, it goes
// on below them; elsewhere, or in the next run, a header of its own.
TEST_F(LogTest, TheRunsStartOpensNoSecondHeaderWhereItsFirstEntriesOpenedOne) {
    ScopedCurrentFolder current(folder.Path());
    std::filesystem::create_directories(folder / "save");
    log().SetPath("");
    log().HoldUntilSaveFolder();
    clock->SetLocalTime({2019, 3, 5, 7, 8, 9, 42});
    log().Warning("Unable to find suitable folder to save data.");
    log().SetSaveFolder("save\\");
    const std::string first = ExpectedHeader("05.03.2019, 07:08:09", kVideo) +
                              "\n07:08:09:042\tWarning: Unable to find suitable folder to save data.";
    EXPECT_EQ(FromDisk(ReadFile(folder / "save/Log.txt")), first);
    log().StartRun("save\\Log.txt");
    log().Info("Executable file: game");
    EXPECT_EQ(FromDisk(ReadFile(folder / "save/Log.txt")), first + "\n07:08:09:042\tInfo: Executable file: game");

    // The next run's start, with nothing before it, opens its own.
    log().StartRun("save\\Log.txt");
    EXPECT_EQ(FromDisk(ReadFile(folder / "save/Log.txt")), first + "\n07:08:09:042\tInfo: Executable file: game\n\n" +
                                         ExpectedHeader("05.03.2019, 07:08:09", kVideo));
}

TEST_F(LogTest, EntriesBeforeTheSaveFolderIsChosenWaitForItsLog) {
    ScopedCurrentFolder current(folder.Path());
    std::filesystem::create_directories(folder / "save");
    log().SetPath("");
    log().HoldUntilSaveFolder();
    clock->SetLocalTime({2019, 3, 5, 7, 8, 9, 42});
    log().Error("error loading Data/Scripts/InitGame.lua");
    clock->SetLocalTime({2019, 3, 5, 7, 8, 10, 5});
    log().Warning("Cannot save data in /roaming (Permission denied)");
    EXPECT_FALSE(std::filesystem::exists(folder / "Log.txt")) << "no second log in the current folder";
    EXPECT_FALSE(std::filesystem::exists(folder / "save/Log.txt"));

    // Chosen: the run's header, then the held entries with the time they were made.
    clock->SetLocalTime({2019, 3, 5, 7, 8, 11, 0});
    log().SetSaveFolder(folder.Path() + "\\save\\");
    const std::string held = ExpectedHeader("05.03.2019, 07:08:11", kVideo) +
                             "\n07:08:09:042\tError: error loading Data/Scripts/InitGame.lua" +
                             "\n07:08:10:005\tWarning: Cannot save data in /roaming (Permission denied)";
    EXPECT_EQ(FromDisk(ReadFile(folder / "save/Log.txt")), held);
    EXPECT_FALSE(std::filesystem::exists(folder / "Log.txt"));

    // Later entries follow at once; the start-up's own header comes after them.
    log().Info("next");
    log().SetPath(folder.Path() + "\\save\\Log.txt");
    log().WriteHeader();
    EXPECT_EQ(FromDisk(ReadFile(folder / "save/Log.txt")),
              held + "\n07:08:11:000\tInfo: next\n\n" + ExpectedHeader("05.03.2019, 07:08:11", kVideo));
}

TEST_F(LogTest, ASaveFolderChosenWithNothingHeldWritesNothingYet) {
    ScopedCurrentFolder current(folder.Path());
    std::filesystem::create_directories(folder / "save");
    log().SetPath("");
    log().HoldUntilSaveFolder();
    log().SetSaveFolder(folder.Path() + "\\save\\");
    EXPECT_FALSE(std::filesystem::exists(folder / "save/Log.txt"));
    // The first entry opens the log there, header first.
    log().Error("Resolution is not supported.");
    EXPECT_EQ(FromDisk(ReadFile(folder / "save/Log.txt")),
              ExpectedHeader("05.03.2019, 07:08:09", kVideo) + "\n07:08:09:000\tError: Resolution is not supported.");
}

TEST_F(LogTest, HeldEntriesThatNeverFoundAFolderGoToStandardErrorAtTheEnd) {
    log().SetPath("");
    log().HoldUntilSaveFolder();
    log().Error("The game cannot start: the script pack Scripts.pak is missing.");
    ::testing::internal::CaptureStderr();
    CLog::Destroy();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "07:08:09:000\tError: The game cannot start: the script pack Scripts.pak is missing.\n");
    // A log asked for again starts afresh.
    EXPECT_TRUE(log().GetPath().empty());
}

// The log's entries after the header, each without its time: "Error: x" (with its own lines).
std::vector<std::string> EntryTexts(const std::string& text) {
    const std::regex stamp("\n\\d\\d:\\d\\d:\\d\\d:\\d\\d\\d\t");
    std::vector<std::string> entries;
    std::vector<std::pair<size_t, size_t>> starts;  // where a stamp begins, where its text begins
    for (auto it = std::sregex_iterator(text.begin(), text.end(), stamp); it != std::sregex_iterator(); ++it)
        starts.emplace_back(it->position(), it->position() + it->length());
    for (size_t i = 0; i < starts.size(); ++i) {
        const size_t end = i + 1 < starts.size() ? starts[i + 1].first : text.size();
        entries.push_back(text.substr(starts[i].second, end - starts[i].second));
    }
    return entries;
}

TEST_F(LogTest, OrdinaryRepeatsAreWrittenInFullAndOnlyAFloodIsCounted) {
    log().WriteHeader();
    clock->SetMilliseconds(10000);
    // A script that logs "tick" fifty times in a row, and a line every frame for five seconds:
    // ordinary content, every copy written.
    for (int i = 0; i < 50; ++i) log().Info("tick");
    for (int frame = 0; frame < 300; ++frame) {
        log().Info("frame");
        clock->Advance(16);
    }
    std::vector<std::string> expected(50, "Info: tick");
    expected.insert(expected.end(), 300, "Info: frame");
    EXPECT_EQ(EntryTexts(Text()), expected);

    // Hundreds of copies within a second: the first ones in full, the rest counted.
    const std::string report = "Lua error: attempt to call a nil value\nstack traceback:\n\t[C]: ?";
    clock->SetMilliseconds(20000);
    for (int i = 0; i < 1000; ++i) log().Error(report);
    expected.insert(expected.end(), CLog::kFloodCopies, "Error: " + report);
    EXPECT_EQ(EntryTexts(Text()), expected) << "further copies within the second are counted, not written";

    // While the copies keep coming, the count is written at most once a second, the copy that
    // writes it included.
    clock->SetMilliseconds(20999);
    log().Error(report);
    EXPECT_EQ(EntryTexts(Text()).size(), expected.size());
    clock->SetMilliseconds(21000);
    log().Error(report);
    expected.push_back("Error: repeated " + std::to_string(1000 - CLog::kFloodCopies + 2) +
                       " times: Lua error: attempt to call a nil value");
    EXPECT_EQ(EntryTexts(Text()), expected);

    // What is still counted is written when the log ends or changes file.
    clock->SetMilliseconds(21500);
    log().Error(report);
    log().FlushRepeats();
    expected.push_back("Error: repeated 1 times: Lua error: attempt to call a nil value");
    EXPECT_EQ(EntryTexts(Text()), expected);

    // A second's pause ends the flood: the entry is news again.
    clock->SetMilliseconds(23000);
    log().Error(report);
    expected.push_back("Error: " + report);
    EXPECT_EQ(EntryTexts(Text()), expected);
}

TEST_F(LogTest, AFloodCountsWhileOtherEntriesComeBetweenButNotAfterAPause) {
    log().WriteHeader();
    clock->SetMilliseconds(5000);
    // A failing event hundreds of times a second: the console line and the report in the log,
    // and what was called on standard error, for two events.
    ::testing::internal::CaptureStderr();
    for (int frame = 0; frame < 300; ++frame) {
        for (const char* event : {"OnUpdate", "OnMouseMove"}) {
            log().Info("attempt to call a nil value");
            log().Error("Lua error: attempt to call a nil value");
            log().ErrorToStandardErrorOnly(std::string("Lua call failed: event '") + event + "'");
        }
    }
    const std::string standardError = ::testing::internal::GetCapturedStderr();
    const std::vector<std::string> flood = EntryTexts(Text());
    EXPECT_EQ(std::count(flood.begin(), flood.end(), "Info: attempt to call a nil value"), CLog::kFloodCopies);
    EXPECT_EQ(std::count(flood.begin(), flood.end(), "Error: Lua error: attempt to call a nil value"),
              CLog::kFloodCopies);
    EXPECT_EQ(flood.size(), 2u * CLog::kFloodCopies) << "what was called stays out of the file";
    // Standard error shows each once and counts the rest.
    EXPECT_EQ(standardError, "Error: Lua call failed: event 'OnUpdate'\nError: Lua call failed: event 'OnMouseMove'\n");

    // A second later the same failure is news again: the counts first, then the copy itself.
    clock->SetMilliseconds(6000);
    ::testing::internal::CaptureStderr();
    log().Info("attempt to call a nil value");
    log().ErrorToStandardErrorOnly("Lua call failed: event 'OnUpdate'");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Error: repeated 299 times: Lua call failed: event 'OnUpdate'\nError: Lua call failed: event 'OnUpdate'\n");
    const std::vector<std::string> after = EntryTexts(Text());
    ASSERT_EQ(after.size(), flood.size() + 2);
    EXPECT_EQ(after[after.size() - 2],
              "Info: repeated " + std::to_string(600 - CLog::kFloodCopies) + " times: attempt to call a nil value");
    EXPECT_EQ(after.back(), "Info: attempt to call a nil value");
    // The other is counted when the log ends.
    ::testing::internal::CaptureStderr();
    log().FlushRepeats();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error: repeated 299 times: Lua call failed: event 'OnMouseMove'\n");
}

TEST_F(LogTest, AnEntryPushedOutOfTheRecentOnesIsWrittenAgainAfterItsCount) {
    log().WriteHeader();
    for (int i = 0; i < CLog::kFloodCopies + 2; ++i) log().Warning("Can't load sound. file = a.wav");
    for (size_t i = 0; i < CLog::kRecentEntries; ++i) log().Info("step " + std::to_string(i));
    log().Warning("Can't load sound. file = a.wav");
    const std::vector<std::string> entries = EntryTexts(Text());
    ASSERT_EQ(entries.size(), CLog::kFloodCopies + 1 + CLog::kRecentEntries + 1);
    EXPECT_EQ(entries[CLog::kFloodCopies + CLog::kRecentEntries - 1],
              "Warning: repeated 2 times: Can't load sound. file = a.wav")
        << "counted when it dropped out, before the entry that pushed it out";
    EXPECT_EQ(entries.back(), "Warning: Can't load sound. file = a.wav");
}

// A note on what failed is a repeat only where the error it follows repeats too: two calls that
// fail with different errors are each named.
TEST_F(LogTest, OnStandardErrorANoteRepeatsOnlyWithTheErrorItFollows) {
    log().WriteHeader();
    ::testing::internal::CaptureStderr();
    for (const char* error : {"Lua error: a", "Lua error: b", "Lua error: a"}) {
        log().ErrorToStandardErrorOnly(error);
        log().ErrorToStandardErrorOnly("Lua call failed: event 'OnUpdate'", error);
    }
    log().FlushRepeats();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Error: Lua error: a\nError: Lua call failed: event 'OnUpdate'\n"
              "Error: Lua error: b\nError: Lua call failed: event 'OnUpdate'\n"
              "Error: repeated 1 times: Lua error: a\nError: repeated 1 times: Lua call failed: event 'OnUpdate'\n");
}

TEST_F(LogTest, ScriptErrorsGoToStandardErrorTooCountsIncluded) {
    log().WriteHeader();
    ::testing::internal::CaptureStderr();
    log().Error("only in the log");
    for (int i = 0; i < CLog::kFloodCopies + 2; ++i) log().ErrorAlsoToStandardError("Lua error: boom");
    log().ErrorToStandardErrorOnly("Lua call failed: global function 'Boom'");
    log().FlushRepeats();
    // A second later the entry is news again.
    clock->Advance(CLog::kRepeatInterval);
    log().ErrorAlsoToStandardError("Lua error: boom");
    const std::string expected = "Error: Lua error: boom\nError: Lua call failed: global function 'Boom'\n"
                                 "Error: repeated " + std::to_string(CLog::kFloodCopies + 1) +
                                 " times: Lua error: boom\nError: Lua error: boom\n";
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), expected);
    EXPECT_EQ(Count(Text(), "Lua error: boom"), size_t{CLog::kFloodCopies} + 2);
    EXPECT_EQ(Count(Text(), "Lua call failed"), 0u) << "standard error alone";
}

}  // namespace
}  // namespace OstrinEngine
