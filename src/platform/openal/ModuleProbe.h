#pragma once
// What the module probe (platform/helpers/ModuleProbeMain.cpp) and the engine share: the load the
// probe makes, the request on its standard input and its answer on its standard output.
#include <cstdint>
#include <map>
#include <string>

namespace OstrinEngine::platform {

// Without the load of every subsong's length: the probe measures the one that plays.
inline const std::map<std::string, std::string>& ModuleControls() {
    static const std::map<std::string, std::string> controls{{"load.skip_subsongs_init", "1"}};
    return controls;
}

// Followed by `size` bytes of the module.
struct ModuleProbeRequest {
    uint64_t size = 0;
};
constexpr uint64_t kMostProbedModuleBytes = uint64_t{1} << 31;

struct ModuleProbeAnswer {
    char loaded = 0;
    double seconds = 0.0;  // the length the library answered
};

}  // namespace OstrinEngine::platform
