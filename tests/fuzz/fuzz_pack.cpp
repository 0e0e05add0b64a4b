// Packs: the shared reader walked and read whole, and the core's resource packs over it.
#include "FuzzSupport.h"
#include "util/PackArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace OstrinEngine;
    const fuzz::Environment& environment = fuzz::Environment::Get();
    environment.Write("fuzz.pak", data, size);
    std::vector<std::string> names;
    {
        CPackArchive pack(environment.PathOf("fuzz.pak"));
        names = pack.GetEntryNames();
        for (const std::string& name : names) {
            std::string content, error;
            if (pack.FindEntry(name)) pack.ReadCurrentEntry(nullptr, 1u << 24, &content, &error);
            if (pack.FindEntry(name)) pack.ReadCurrentEntry("password", 1u << 24, &content, &error);
        }
    }
    OST* core = environment.Core();
    if (core->Resource_AttachPack("fuzz.pak", "password")) {
        // Names that could reach files beyond the run's folder are not asked for from disk.
        for (const std::string& name : names) {
            if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos ||
                name.find("..") != std::string::npos)
                continue;
            core->Resource_Free(core->Resource_Load(name.c_str()));
        }
        core->Resource_RemoveAllPacks();
    }
    return 0;
}
