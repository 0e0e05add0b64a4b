#pragma once
// What the module probe (platform/helpers/ModuleProbeMain.cpp) and the engine share: the load the
// probe makes, and its answer on its standard output.
#include <map>
#include <string>

namespace OstrinEngine::platform {

// Without the load of every subsong's length: the probe measures the one that plays.
inline const std::map<std::string, std::string>& ModuleControls() {
    static const std::map<std::string, std::string> controls{{"load.skip_subsongs_init", "1"}};
    return controls;
}

struct ModuleProbeAnswer {
    char loaded = 0;
    double seconds = 0.0;  // the length the library answered
};

}  // namespace OstrinEngine::platform
