// ostrin-pack SOURCE OUTPUT: packs the scripts below SOURCE into the script pack OUTPUT, exactly
// as the engine reads it. SOURCE's relative paths are the script paths: SOURCE/Data/Scripts/
// InitGame.lua is what the engine runs as "Data/Scripts/InitGame.lua". The keys are the
// engine's: the compiled-in defaults, or the settings file named by OSTRIN_SCRIPT_KEYS.
#include <cstdio>
#include <string>
#include <vector>

#include "script/ScriptPackKeys.h"
#include "script/ScriptPackWriter.h"

int main(int argc, char** argv) {
    using namespace OstrinEngine;
    if (argc != 3) {
        std::fprintf(stderr, "usage: ostrin-pack SOURCE OUTPUT\n");
        return 2;
    }
    CScriptPackKeys keys;
    std::string error;
    // A settings file that cannot be used stops the build: a pack made with other keys than the
    // engine's would only fail later, at start-up.
    if (!CScriptPackKeys::FromEnvironment(&keys, &error, nullptr)) {
        std::fprintf(stderr, "ostrin-pack: %s\n", error.c_str());
        return 1;
    }
    std::vector<std::string> entries, skipped;
    if (!CScriptPackWriter::BuildFromFolder(argv[1], argv[2], keys, &entries, &skipped, &error)) {
        std::fprintf(stderr, "ostrin-pack: %s\n", error.c_str());
        return 1;
    }
    for (const std::string& file : skipped) std::fprintf(stderr, "ostrin-pack: not a script, skipped: %s\n", file.c_str());
    std::printf("ostrin-pack: %zu script(s) packed into %s\n", entries.size(), argv[2]);
    return 0;
}
