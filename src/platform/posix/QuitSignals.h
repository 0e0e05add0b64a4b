#pragma once
// The handlers of SIGTERM and SIGINT, which take the place of SDL's own.
#include "platform/QuitSignals.h"

namespace OstrinEngine::platform::posix {

// Installs the handlers for the calling thread, the one that runs the game; Remove puts back what
// was there before.
void InstallQuitSignals();
void RemoveQuitSignals();
// Whether a quit was asked for since the last call.
bool TakeQuitRequest();

}  // namespace OstrinEngine::platform::posix
