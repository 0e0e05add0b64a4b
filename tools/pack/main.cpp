// ostrin-pack SOURCE OUTPUT: packs the scripts below SOURCE into the script pack OUTPUT, exactly
// as the engine reads it. SOURCE's relative paths are the script paths: SOURCE/Data/Scripts/
// InitGame.lua is what the engine runs as "Data/Scripts/InitGame.lua". The keys are the
// engine's: the compiled-in defaults, or the settings file named by OSTRIN_SCRIPT_KEYS.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "../common/CommandLine.h"
#include "platform/PathResolver.h"
#include "script/ScriptPackKeys.h"
#include "script/ScriptPackWriter.h"

int main(int argc, char** argv) {
    using namespace OstrinEngine;
    const char* usage =
        "usage: ostrin-pack SOURCE OUTPUT\n"
        "Packs the scripts below SOURCE into the script pack OUTPUT as the engine reads it:\n"
        "SOURCE/Data/Scripts/InitGame.lua is what the engine runs first. OSTRIN_SCRIPT_KEYS names\n"
        "a file of other keys, as for the engine.\n";
    if (const auto status = tools::CheckOptions(argc, argv, usage)) return *status;
    if (argc != 3) {
        std::fputs(usage, stderr);
        return 2;
    }
    // The engine starts every game with this script: a pack without it cannot start, so a source
    // folder without it is a mistake (the game's folder given instead of its scripts', for one).
    // Letter case is the engine's: it finds entries whatever their case.
    const std::string firstScript = std::string(argv[1]) + "/Data/Scripts/InitGame.lua";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(platform::ResolveCaseInsensitivePath(firstScript), ec)) {
        std::fprintf(stderr,
                     "ostrin-pack: %s has no Data/Scripts/InitGame.lua, the script the engine runs first; "
                     "nothing was packed\n",
                     argv[1]);
        return 1;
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
