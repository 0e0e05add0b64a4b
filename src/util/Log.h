#pragma once
// The engine log, "Log.txt" in the save folder: a header block per run that describes the
// machine, then one entry per line. The file is opened, appended to and closed for every entry,
// so it survives a crash up to the last entry.
//
// The log cannot flood: an entry that comes hundreds of times within a second, while it is
// among the few most recent distinct entries, is written in full that many times, then counted
// for as long as its copies keep coming less than a second apart; the count is written as one
// "repeated N times" entry at most once a second, when the entry stops repeating or drops out of
// the recent ones, and when the log ends. Anything slower is written entry by entry as given.
//
// Standard error is read as it scrolls, so it is stricter: an entry is written there once, and its
// copies that follow less than a second apart are counted, the count written when they pause,
// when the entry drops out of the recent ones and when the log ends.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace OstrinEngine {

class CLog {
public:
    static CLog& Instance();
    // Ends the log. Entries still held (no save folder was ever chosen) go to standard error,
    // so a reason given before the end is not lost.
    static void Destroy();

    void Info(const std::string& text);
    void Debug(const std::string& text);
    void Warning(const std::string& text);
    void Error(const std::string& text);
    // An error that an author running the game from a terminal must see: written to standard
    // error as well (script errors).
    void ErrorAlsoToStandardError(const std::string& text);
    // An error for the author alone: standard error, never the file; bounded as entries are.
    // An entry that follows another and tells more about it (which call failed) gives that one as
    // its cause: it repeats only where its cause does too.
    void ErrorToStandardErrorOnly(const std::string& text, const std::string& cause = std::string());
    void WarningToStandardErrorOnly(const std::string& text);

    // A flood: more copies of one entry than this within a second. The copies beyond them are
    // counted while they keep coming less than a second apart.
    static constexpr int kFloodCopies = 200;
    // Copies count as "in a row" while the entry is among this many most recent distinct entries
    // and comes again within this many milliseconds; counts are written at most this often.
    static constexpr size_t kRecentEntries = 16;
    static constexpr uint32_t kRepeatInterval = 1000;

    // Appends one entry (time, tab, text); the first entry of a run with no path yet sets the
    // path from the save folder and writes the run's header. While the save folder is not
    // chosen yet (see HoldUntilSaveFolder) entries are held, stamped with their own time.
    void Write(const std::string& entry);
    // Distinct entries on standard error among which a repeat is counted.
    static constexpr size_t kRecentTerminalEntries = 64;
    // Writes the counts of repeated entries that are still waiting.
    void FlushRepeats();
    // Rewrites the file with the six most recent earlier runs and a new header block.
    void WriteHeader();

    // From now on, entries that find no path wait in memory for SetSaveFolder instead of
    // starting a log in the current folder.
    void HoldUntilSaveFolder() { holding_ = true; }
    // The folder whose "Log.txt" the first entry opens (ends with a separator; empty is the
    // current folder). Entries held until now are written there at once, after the run's header.
    void SetSaveFolder(const std::string& folder);

    // A new file starts with no repeats counted.
    void SetPath(const std::string& path);
    // The run's header in the file at `path`, unless the run's first entries wrote it there
    // already: one header a run.
    void StartRun(const std::string& path);
    const std::string& GetPath() const { return path_; }

    CLog(const CLog&) = delete;
    CLog& operator=(const CLog&) = delete;

private:
    CLog() = default;
    ~CLog() = default;

    enum class Target { File, FileAndStandardError, StandardError };

    struct RecentEntry {
        std::string text;
        Target target = Target::File;
        int windowCopies = 0;  // seen since windowStart, the first included
        bool flooding = false;
        int counted = 0;       // copies not written since the last count was
        uint32_t windowStart = 0;
        uint32_t lastSeen = 0;
        uint32_t countingSince = 0;
    };

    struct TerminalEntry {
        std::string text;
        std::string cause;
        int counted = 0;  // copies not written since the last count was
        uint32_t lastSeen = 0;
    };

    void Write(const std::string& entry, Target target, const std::string& cause = std::string());
    // Writes one entry on standard error unless it repeats.
    void Tell(const std::string& entry, const std::string& cause);
    void TellCount(TerminalEntry& entry);
    // Stamps and writes (or holds) one entry; no repeat check.
    void Emit(const std::string& entry, Target target);
    void EmitCount(RecentEntry& entry);
    void Append(const std::string& entry);

    std::deque<RecentEntry> recent_;  // most recent first
    std::deque<TerminalEntry> terminal_;  // most recent first
    std::string path_;
    std::string saveFolder_;
    bool holding_ = false;
    // The file whose header this run's first entries wrote before the run was started.
    std::string openedRun_;
    std::vector<std::string> held_;
};

}  // namespace OstrinEngine
