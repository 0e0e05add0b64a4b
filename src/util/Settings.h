#pragma once
// Settings that come from outside the program's data.
#include <string>

namespace OstrinEngine {

// The pass phrase of the resource pack: $OSTRIN_RESOURCE_PACK_PASSWORD when set and not empty,
// else the built-in default. Handed only to the pack; never logged.
std::string GetResourcePackPassword();

}  // namespace OstrinEngine
