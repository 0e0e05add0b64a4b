#pragma once
// The engine log, "Log.txt" in the save folder: a header block per run that describes the
// machine, then one entry per line. The file is opened, appended to and closed for every entry,
// so it survives a crash up to the last entry.
#include <string>

namespace OstrinEngine {

class CLog {
public:
    static CLog* Instance();

    void Info(const std::string& text);
    void Debug(const std::string& text);
    void Warning(const std::string& text);
    void Error(const std::string& text);

    // Appends one entry (time, tab, text); the first entry of a run with no path yet sets the
    // path from the save folder and writes the run's header.
    void Write(const std::string& entry);
    // Rewrites the file with the six most recent earlier runs and a new header block.
    void WriteHeader();

    void SetPath(const std::string& path) { path_ = path; }
    // Where the first entry of a run with no path looks for the save folder: the application
    // installs its own; without one the log goes to the working folder.
    using FolderSource = std::string (*)();
    void SetFolderSource(FolderSource source) { folderSource_ = source; }
    const std::string& GetPath() const { return path_; }

    CLog(const CLog&) = delete;
    CLog& operator=(const CLog&) = delete;

private:
    CLog() = default;
    ~CLog() = default;

    std::string path_;
    FolderSource folderSource_ = nullptr;
};

}  // namespace OstrinEngine
