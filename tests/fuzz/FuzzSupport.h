#pragma once
// What every fuzz target shares: the fake platform, a core whose program folder is a temporary
// folder of the run's own (the only place a target writes), a quiet log, a small page picture
// beside the content files so fonts find a texture, and inputs that carry several files.
#include <FreeImage.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/OST_Impl.h"
#include "platform/Platform.h"
#include "platform/fake/FakeServices.h"
#include "util/Log.h"

// A property that must hold for every input (a round trip, say): a failure aborts, so libFuzzer
// keeps the input as a crash and a replay fails.
#define OSTRIN_FUZZ_CHECK(condition)                                                                 \
    do {                                                                                             \
        if (!(condition)) {                                                                          \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);       \
            std::abort();                                                                            \
        }                                                                                            \
    } while (false)

namespace OstrinEngine::fuzz {

class Environment {
public:
    // started: the core is initiated on the fake device (needed for textures).
    static Environment& Get(bool started = false) {
        static Environment environment(started);
        return environment;
    }

    OST_Impl* Core() const { return core_; }
    // The recording device keeps every draw call until told to forget; an input's draws are of
    // no use to the next, and kept over a long run they look like a leak.
    void ForgetDrawCalls() const { fakes_.gfx->ForgetCalls(); }
    const std::string& Folder() const { return folder_; }
    std::string PathOf(const std::string& name) const { return folder_ + "/" + name; }

    // Writes a file of the run's folder (its folders made first; "\\" separates them too).
    void Write(const std::string& name, const uint8_t* data, size_t size, const std::string& prefix = "") const {
        std::string relative = name;
        for (char& c : relative)
            if (c == '\\') c = '/';
        const std::filesystem::path path = PathOf(relative);
        std::error_code ignored;
        std::filesystem::create_directories(path.parent_path(), ignored);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << prefix;
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    void Write(const std::string& name, const std::string& bytes) const {
        Write(name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }

private:
    explicit Environment(bool started) {
        std::string pattern = (std::filesystem::temp_directory_path() / "ostrin-fuzz-XXXXXX").string();
        folder_ = mkdtemp(&pattern[0]) ? pattern : std::string();
        if (folder_.empty()) std::abort();
        fakes_ = platform::InstallFakes();
        fakes_.os->moduleFileName = PathOf("ostrin");
        // A log in a folder that is never made: every entry is dropped before it is written.
        CLog::Instance().SetPath(PathOf("quiet/Log.txt"));
        core_ = static_cast<OST_Impl*>(ostCreate());
        if (started) {
            core_->System_SetStateInt(OST_SCREENWIDTH, 1024);
            core_->System_SetStateInt(OST_SCREENHEIGHT, 768);
            core_->System_SetStateBool(OST_WINDOWED, true);
            if (!core_->System_Initiate()) std::abort();
        }
        FIBITMAP* page = FreeImage_Allocate(16, 16, 32);
        FreeImage_Save(FIF_PNG, page, PathOf("p.png").c_str(), 0);
        FreeImage_Unload(page);
        // Kept apart from the environment, which is gone by the time exit handlers run.
        static const std::string* const removed = new std::string(folder_);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(*removed, ignored);
        });
    }

    std::string folder_;
    platform::FakeServices fakes_{};
    OST_Impl* core_ = nullptr;
};

// One file of an input that carries several. The input is the first file's bytes, then, for
// each further file, a line "--8<-- NAME" and its bytes up to the next such line:
//     first file
//     --8<-- Data/Particles/path.png
//     the picture's bytes
// The newline before a marker belongs to the marker. The first file has no name.
struct Part {
    std::string name;
    std::string bytes;
};

inline std::vector<Part> SplitParts(const uint8_t* data, size_t size) {
    static const std::string marker = "\n--8<-- ";
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<Part> parts(1);
    size_t from = 0;
    for (;;) {
        const size_t at = input.find(marker, from);
        parts.back().bytes = input.substr(from, at == std::string::npos ? std::string::npos : at - from);
        if (at == std::string::npos) break;
        const size_t nameStart = at + marker.size();
        const size_t lineEnd = input.find('\n', nameStart);
        parts.push_back({input.substr(nameStart, lineEnd == std::string::npos ? std::string::npos : lineEnd - nameStart), ""});
        if (lineEnd == std::string::npos) break;
        from = lineEnd + 1;
    }
    return parts;
}

// Names that stay inside the run's folder: relative, letters, digits and a few signs, no
// component that starts with a dot (so neither "." nor "..").
inline bool IsSafeName(const std::string& name) {
    if (name.empty() || name.size() > 80) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const bool separator = c == '/' || c == '\\';
        const bool startsComponent = i == 0 || name[i - 1] == '/' || name[i - 1] == '\\';
        if (startsComponent && (separator || c == '.')) return false;
        if (!(std::isalnum(c) || separator || c == '.' || c == '_' || c == '-' || c == ' ')) return false;
    }
    return true;
}

// The named parts of an input written into the run's folder, and removed again when it goes, so
// that one input never sees another's files.
// Empties the recording device's record when an input is done.
class ScopedDrawRecord {
public:
    ScopedDrawRecord() = default;
    ScopedDrawRecord(const ScopedDrawRecord&) = delete;
    ScopedDrawRecord& operator=(const ScopedDrawRecord&) = delete;
    ~ScopedDrawRecord() { Environment::Get().ForgetDrawCalls(); }
};

class ScopedFiles {
public:
    explicit ScopedFiles(const std::vector<Part>& parts, size_t first = 1) {
        for (size_t i = first; i < parts.size(); ++i) Add(parts[i].name, parts[i].bytes);
    }
    ScopedFiles() = default;
    ScopedFiles(const ScopedFiles&) = delete;
    ScopedFiles& operator=(const ScopedFiles&) = delete;
    ~ScopedFiles() {
        std::error_code ignored;
        for (const std::string& top : tops_) std::filesystem::remove_all(Environment::Get().PathOf(top), ignored);
    }

    // False for a name that could leave the run's folder or replace the environment's own files
    // (nothing is written).
    bool Add(const std::string& name, const std::string& bytes) {
        const std::string top = name.substr(0, name.find_first_of("/\\"));
        if (!IsSafeName(name) || top == "p.png" || top == "quiet" || top == "ostrin") return false;
        Environment::Get().Write(name, bytes);
        tops_.push_back(top);
        return true;
    }

private:
    std::vector<std::string> tops_;
};

}  // namespace OstrinEngine::fuzz
