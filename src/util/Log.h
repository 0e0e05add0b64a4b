#pragma once
// The engine log, "Log.txt" in the save folder: a header block per run that describes the
// machine, then one entry per line. The file is opened, appended to and closed for every entry,
// so it survives a crash up to the last entry.
#include <string>
#include <vector>

namespace OstrinEngine {

class CLog {
public:
    static CLog* Instance();
    // Ends the log. Entries still held (no save folder was ever chosen) go to standard error,
    // so a reason given before the end is not lost.
    static void Destroy();

    void Info(const std::string& text);
    void Debug(const std::string& text);
    void Warning(const std::string& text);
    void Error(const std::string& text);

    // Appends one entry (time, tab, text); the first entry of a run with no path yet sets the
    // path from the save folder and writes the run's header. While the save folder is not
    // chosen yet (see HoldUntilSaveFolder) entries are held, stamped with their own time.
    void Write(const std::string& entry);
    // Rewrites the file with the six most recent earlier runs and a new header block.
    void WriteHeader();

    // From now on, entries that find no path wait in memory for SetSaveFolder instead of
    // starting a log in the current folder.
    void HoldUntilSaveFolder() { holding_ = true; }
    // The folder whose "Log.txt" the first entry opens (ends with a separator; empty is the
    // current folder). Entries held until now are written there at once, after the run's header.
    void SetSaveFolder(const std::string& folder);

    void SetPath(const std::string& path) { path_ = path; }
    const std::string& GetPath() const { return path_; }

    CLog(const CLog&) = delete;
    CLog& operator=(const CLog&) = delete;

private:
    CLog() = default;
    ~CLog() = default;

    void Append(const std::string& entry);

    std::string path_;
    std::string saveFolder_;
    bool holding_ = false;
    std::vector<std::string> held_;
};

}  // namespace OstrinEngine
