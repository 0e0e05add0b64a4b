#pragma once
// What every fuzz target shares: the fake platform, a core whose program folder is a temporary
// folder of the run's own (the only place a target writes), a quiet log, and a small page
// picture beside the content files so fonts find a texture.
#include <FreeImage.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/OST_Impl.h"
#include "platform/Platform.h"
#include "platform/fake/FakeServices.h"
#include "util/Log.h"

namespace OstrinEngine::fuzz {

class Environment {
public:
    // started: the core is initiated on the fake device (needed for textures).
    static Environment& Get(bool started = false) {
        static Environment environment(started);
        return environment;
    }

    OST_Impl* Core() const { return core_; }
    const std::string& Folder() const { return folder_; }
    std::string PathOf(const std::string& name) const { return folder_ + "/" + name; }

    // Writes a file of the run's folder.
    void Write(const std::string& name, const uint8_t* data, size_t size, const std::string& prefix = "") const {
        std::ofstream out(PathOf(name), std::ios::binary | std::ios::trunc);
        out << prefix;
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

private:
    explicit Environment(bool started) {
        std::string pattern = (std::filesystem::temp_directory_path() / "ostrin-fuzz-XXXXXX").string();
        folder_ = mkdtemp(&pattern[0]) ? pattern : std::string();
        if (folder_.empty()) std::abort();
        fakes_ = platform::InstallFakes();
        fakes_.os->moduleFileName = PathOf("ostrin");
        // A log in a folder that is never made: every entry is dropped before it is written.
        CLog::Instance()->SetPath(PathOf("quiet/Log.txt"));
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

}  // namespace OstrinEngine::fuzz
