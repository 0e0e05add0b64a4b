#pragma once
// The bound on the way out after the desktop's request (platform/QuitSignals.h says which).
#include "platform/QuitSignals.h"

namespace OstrinEngine::platform::posix {

// The thread that waits for a request; Stop ends it, disarmed. Both on the game's thread.
void StartQuitWatchdog();
void StopQuitWatchdog();
// From the signal handler: the bounds run from the first call unless the watchdog is stopped.
void ArmQuitWatchdog();

}  // namespace OstrinEngine::platform::posix
