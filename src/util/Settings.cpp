/*
 * Reads the resource pack's pass phrase from the environment, or else uses the built-in default.
 */
#include "util/Settings.h"

#include <cstdlib>

namespace OstrinEngine {

std::string GetResourcePackPassword() {
    if (const char* configured = std::getenv("OSTRIN_RESOURCE_PACK_PASSWORD"); configured && *configured) {
        return configured;
    }
    return "Ostrin-Pack:2018-Gr4yv";
}

}  // namespace OstrinEngine
