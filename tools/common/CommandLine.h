#pragma once
// What every generator does with its command line before anything else: "--help" (or "-h")
// prints the usage on standard output and ends with status 0; an option the tool does not know
// is refused with the usage on standard error and status 2, so that no option is ever taken
// for a folder or a file name.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <optional>

namespace OstrinEngine::tools {

// The status to end with now, or nothing when the tool goes on. `known` are the options the
// tool reads itself.
inline std::optional<int> CheckOptions(int argc, char** argv, const char* usage,
                                       std::initializer_list<const char*> known = {}) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
    }
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] != '-' || argv[i][1] == '\0') continue;
        bool found = false;
        for (const char* option : known) found = found || std::strcmp(argv[i], option) == 0;
        if (!found) {
            std::fprintf(stderr, "unknown option %s\n%s", argv[i], usage);
            return 2;
        }
    }
    return std::nullopt;
}

}  // namespace OstrinEngine::tools
