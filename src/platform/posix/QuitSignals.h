#pragma once
// The handlers of SIGTERM, SIGINT and SIGHUP, which take the place of SDL's own.
#include "platform/QuitSignals.h"

namespace OstrinEngine::platform::posix {

// Installs the handlers for the calling thread, the one that runs the game; Remove puts back what
// was there before.
void InstallQuitSignals();
void RemoveQuitSignals();
// Asks the game's thread to quit as SIGTERM does, from a thread of a library's too; nothing
// before the handlers are installed.
void RequestQuitFromAnyThread();
// Whether a quit was asked for since the last call.
bool TakeQuitRequest();

}  // namespace OstrinEngine::platform::posix
