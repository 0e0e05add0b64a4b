// The script pack and the script loader: the pack listed as scripts list folders, every entry
// found, read, decrypted and run as the engine runs it (its "dofile" included). The input's first
// part is "Scripts.pak"; a part "--8<-- keys" is the key settings file (OSTRIN_SCRIPT_KEYS), and
// a part "--8<-- string" a text for the scripts' string decryption.
#include <cstdlib>
#include <filesystem>

#include "FuzzScript.h"
#include "script/ScriptLoader.h"
#include "script/ScriptPack.h"
#include "script/ScriptPackKeys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace OstrinEngine;
    const fuzz::Environment& environment = fuzz::Environment::Get();
    // The pack is found in the working folder, as the game finds it; the caller's comes back
    // after, since the fuzzer names its files relative to it.
    struct Entered {
        explicit Entered(const std::string& folder) : caller(std::filesystem::current_path()) {
            std::filesystem::current_path(folder);
        }
        ~Entered() { std::filesystem::current_path(caller); }
        std::filesystem::path caller;
    } entered(environment.Folder());
    const std::vector<fuzz::Part> parts = fuzz::SplitParts(data, size);
    fuzz::ScopedFiles files;
    files.Add(kScriptPackName, parts[0].bytes);
    unsetenv(CScriptPackKeys::kEnvironmentVariable);
    for (size_t i = 1; i < parts.size(); ++i) {
        if (parts[i].name == "keys" && files.Add("keys.txt", parts[i].bytes))
            setenv(CScriptPackKeys::kEnvironmentVariable, environment.PathOf("keys.txt").c_str(), 1);
        if (parts[i].name == "string") {
            try {
                PackString(parts[i].bytes, false);
            } catch (const std::exception&) {
                // A text the pass phrase did not make: a Lua error where a script asks.
            }
        }
    }

    CScriptManager& host = fuzz::ScriptHost();
    host.DoString(GetDofileReplacementChunk(), "=dofile");
    ParseDirectory("Data\\Scripts", true);
    ParseDirectory("extras/data/scripts/");
    std::vector<std::string> entries;
    {
        CScriptPack pack(environment.PathOf(kScriptPackName));
        entries = pack.GetEntryNames();
    }
    if (entries.size() > 16) entries.resize(16);
    for (const std::string& entry : entries) {
        IsFileExists(entry.size() > 4 ? entry.substr(0, entry.size() - 4) + ".lua" : entry);
        LoadScriptFromPack(entry);
    }
    unsetenv(CScriptPackKeys::kEnvironmentVariable);

    static int runs = 0;
    if (++runs % 256 == 0) CScriptManager::Shutdown();
    return 0;
}
