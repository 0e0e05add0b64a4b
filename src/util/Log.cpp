// Decision: a flood is bounded. An entry that comes more than 200 times within a second among the
// 16 most recent distinct entries is counted while its copies keep coming less than a second apart,
// and the count ("repeated N times: ...") is written at most once a second, when the repeats stop,
// when the entry drops out of the recent ones and when the log ends. Anything slower is written
// entry by entry.
// Decision: standard error shows each entry once while it repeats. There an author looks for the
// first failure, which a screen failing every event of every frame would scroll away; the log keeps
// its copies for whoever reads it afterwards.
#include "util/Log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/Platform.h"
#include "platform/QuitSignals.h"
#include "util/SystemInfo.h"

namespace OstrinEngine {
namespace {

constexpr int kKeptRuns = 6;
const char* const kLogEntryLine = "Log entry:\n";

CLog* g_log = nullptr;

// Zero-padded decimal; never truncates, whatever the value.
std::string Padded(int value, size_t width) {
    std::string digits = std::to_string(value < 0 ? -static_cast<long long>(value) : value);
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return value < 0 ? "-" + digits : digits;
}

// The log was written in text mode on its first platform: every "\n" is CR LF on disk, and a
// CR LF read back is one "\n". Other bytes pass unchanged.
std::string ToDiskText(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::string FromDiskText(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        out += bytes[i];
    }
    return out;
}

bool ReadFile(const std::string& path, std::string& out) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    std::vector<char> buffer(16384);
    size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) out.append(buffer.data(), n);
    std::fclose(file);
    return true;
}

// The earlier runs the new header keeps: from the ruler above the sixth-last "Log entry:" line
// to the end; all of it with fewer such lines; nothing when the file holds no run at all.
std::string CarriedOverText(const std::string& text) {
    const std::string entryLine = kLogEntryLine;
    std::vector<size_t> lineStarts;
    std::vector<size_t> entryLines;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        // A whole line, so an entry whose text happens to end in "Log entry:" starts no run.
        if (text.compare(start, next - start, entryLine) == 0) entryLines.push_back(lineStarts.size());
        lineStarts.push_back(start);
        start = next;
    }
    if (entryLines.empty()) return {};
    if (entryLines.size() < static_cast<size_t>(kKeptRuns)) return text;
    const size_t first = entryLines[entryLines.size() - kKeptRuns];
    return text.substr(lineStarts[first > 0 ? first - 1 : 0]);
}

// A new line, the time and a tab before `text`.
std::string Stamped(const std::string& text) {
    const platform::LocalTime now = platform::Clock().Now();
    return "\n" + Padded(now.hour, 2) + ":" + Padded(now.minute, 2) + ":" + Padded(now.second, 2) + ":" +
           Padded(now.millisecond, 3) + "\t" + text;
}

std::string HeaderBlock() {
    const std::string ruler(70, '-');
    const platform::LocalTime now = platform::Clock().Now();
    return ruler + "\n" + kLogEntryLine +
           "Date: " + Padded(now.day, 2) + "." + Padded(now.month, 2) + "." + std::to_string(now.year) + ", " +
           Padded(now.hour, 2) + ":" + Padded(now.minute, 2) + ":" + Padded(now.second, 2) + "\n" +
           "Name: " + GetComputerNameText() + "\n" +
           "OS: " + GetOsText() + " (" + GetSystemLanguageText() + ")\n" +
           "CPU: " + GetCpuText() + "\n" +
           "Memory: " + GetMemoryText() + "\n" +
           "Video device: " + GetVideoText() + "\n" + ruler;
}

}  // namespace

CLog& CLog::Instance() {
    if (!g_log) g_log = new CLog();
    return *g_log;
}

void CLog::Destroy() {
    if (!g_log) return;
    g_log->FlushRepeats();
    for (const std::string& entry : g_log->held_) std::fputs((entry.substr(1) + "\n").c_str(), stderr);
    delete g_log;
    g_log = nullptr;
}

void CLog::SetSaveFolder(const std::string& folder) {
    saveFolder_ = folder;
    holding_ = false;
    std::vector<std::string> held = std::move(held_);
    held_.clear();
    // The held entries open the run's header as the first of them would have done.
    if (!held.empty() && path_.empty()) {
        path_ = saveFolder_ + "Log.txt";
        WriteHeader();
        openedRun_ = path_;
    }
    for (const std::string& entry : held) Append(entry);
}

void CLog::StartRun(const std::string& path) {
    const bool opened = !openedRun_.empty() && platform::Os().ResolvePath(openedRun_) == platform::Os().ResolvePath(path);
    openedRun_.clear();
    if (opened) return;
    SetPath(path);
    WriteHeader();
}

void CLog::SetPath(const std::string& path) {
    FlushRepeats();
    // A new log starts a new run: what repeated in the last one is no repeat here.
    recent_.clear();
    terminal_.clear();
    path_ = path;
    if (!path_.empty()) platform::SetQuitReportLog(platform::Os().ResolvePath(path_));
}

void CLog::Info(const std::string& text) { Write("Info: " + text); }
void CLog::Debug(const std::string& text) { Write("Debug: " + text); }
void CLog::Warning(const std::string& text) { Write("Warning: " + text); }
void CLog::Error(const std::string& text) { Write("Error: " + text); }
void CLog::ErrorAlsoToStandardError(const std::string& text) { Write("Error: " + text, Target::FileAndStandardError); }
void CLog::ErrorToStandardErrorOnly(const std::string& text, const std::string& cause) {
    Write("Error: " + text, Target::StandardError, cause);
}
void CLog::WarningToStandardErrorOnly(const std::string& text) { Write("Warning: " + text, Target::StandardError); }

void CLog::Write(const std::string& text) { Write(text, Target::File); }

void CLog::Write(const std::string& text, Target target, const std::string& cause) {
    if (target != Target::File) Tell(text, cause);
    if (target == Target::StandardError) return;
    const uint32_t now = platform::Clock().Milliseconds();
    auto found = std::find_if(recent_.begin(), recent_.end(),
                              [&](const RecentEntry& e) { return e.text == text && e.target == target; });
    if (found == recent_.end()) {
        RecentEntry entry;
        entry.text = text;
        entry.target = target;
        entry.windowCopies = 1;
        entry.windowStart = entry.lastSeen = now;
        recent_.push_front(std::move(entry));
        if (recent_.size() > kRecentEntries) {
            EmitCount(recent_.back());
            recent_.pop_back();
        }
        Emit(text, target);
        return;
    }
    RecentEntry entry = std::move(*found);
    recent_.erase(found);
    if (now - entry.lastSeen >= kRepeatInterval) {
        // A copy a second or more after the last one ends a flood: it is news again.
        EmitCount(entry);
        entry.flooding = false;
        entry.windowStart = now;
        entry.windowCopies = 0;
    } else if (!entry.flooding && now - entry.windowStart >= kRepeatInterval) {
        entry.windowStart = now;
        entry.windowCopies = 0;
    }
    entry.lastSeen = now;
    if (!entry.flooding && ++entry.windowCopies <= kFloodCopies) {
        recent_.push_front(std::move(entry));
        Emit(text, target);
        return;
    }
    entry.flooding = true;
    if (entry.counted++ == 0) {
        entry.countingSince = now;
    } else if (now - entry.countingSince >= kRepeatInterval) {
        EmitCount(entry);
        entry.countingSince = now;
    }
    recent_.push_front(std::move(entry));
}

namespace {

// "repeated N times: " and the entry's first line, its level in front.
std::string CountText(const std::string& entry, int count) {
    std::string level, text = entry;
    for (const char* prefix : {"Info: ", "Debug: ", "Warning: ", "Error: "}) {
        if (text.compare(0, std::strlen(prefix), prefix) == 0) {
            level = prefix;
            text.erase(0, level.size());
            break;
        }
    }
    const size_t lineEnd = text.find('\n');
    if (lineEnd != std::string::npos) text.erase(lineEnd);
    return level + "repeated " + std::to_string(count) + " times: " + text;
}

}  // namespace

void CLog::EmitCount(RecentEntry& entry) {
    if (entry.counted == 0) return;
    Emit(CountText(entry.text, entry.counted), entry.target);
    entry.counted = 0;
}

void CLog::Tell(const std::string& text, const std::string& cause) {
    const uint32_t now = platform::Clock().Milliseconds();
    auto found = std::find_if(terminal_.begin(), terminal_.end(),
                              [&](const TerminalEntry& e) { return e.text == text && e.cause == cause; });
    if (found != terminal_.end()) {
        TerminalEntry entry = std::move(*found);
        terminal_.erase(found);
        const bool repeating = now - entry.lastSeen < kRepeatInterval;
        entry.lastSeen = now;
        if (repeating) {
            ++entry.counted;
            terminal_.push_front(std::move(entry));
            return;
        }
        TellCount(entry);
        terminal_.push_front(std::move(entry));
    } else {
        terminal_.push_front(TerminalEntry{text, cause, 0, now});
        if (terminal_.size() > kRecentTerminalEntries) {
            TellCount(terminal_.back());
            terminal_.pop_back();
        }
    }
    std::fputs((text + "\n").c_str(), stderr);
}

void CLog::TellCount(TerminalEntry& entry) {
    if (entry.counted == 0) return;
    std::fputs((CountText(entry.text, entry.counted) + "\n").c_str(), stderr);
    entry.counted = 0;
}

void CLog::FlushRepeats() {
    // Oldest first, as they were last seen.
    for (auto it = recent_.rbegin(); it != recent_.rend(); ++it) EmitCount(*it);
    for (auto it = terminal_.rbegin(); it != terminal_.rend(); ++it) TellCount(*it);
}

void CLog::Emit(const std::string& text, Target target) {
    if (target == Target::StandardError) return;
    const std::string entry = Stamped(text);
    if (path_.empty()) {
        if (holding_) {
            held_.push_back(entry);
            return;
        }
        path_ = saveFolder_ + "Log.txt";
        WriteHeader();
        openedRun_ = path_;
    }
    Append(entry);
}

void CLog::Append(const std::string& entry) {
    // "r+": the file must exist; without one (the header could not be written) the entry is
    // dropped rather than starting a log without its header.
    std::FILE* file = std::fopen(platform::Os().ResolvePath(path_).c_str(), "r+b");
    if (!file) return;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const std::string bytes = ToDiskText(entry);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
    }
    std::fclose(file);
}

void CLog::WriteHeader() {
    const std::string resolved = platform::Os().ResolvePath(path_);
    platform::SetQuitReportLog(resolved);
    std::string existing;
    std::string carried;
    if (ReadFile(resolved, existing)) carried = CarriedOverText(FromDiskText(existing));

    const std::string content = carried + (carried.empty() ? "" : "\n\n") + HeaderBlock();
    std::FILE* file = std::fopen(resolved.c_str(), "wb");
    if (!file) return;
    const std::string bytes = ToDiskText(content);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

}  // namespace OstrinEngine
