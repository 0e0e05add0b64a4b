#pragma once
// The bound on the way out after a quit signal: a script that no hook can reach (a finalizer, which
// runs with hooks off) would otherwise keep the game from ever ending.
#include "platform/QuitSignals.h"

namespace OstrinEngine::platform::posix {

// The thread that waits for a request; Stop ends it, disarmed. Both on the game's thread.
void StartQuitWatchdog();
void StopQuitWatchdog();
// From the signal handler: the process ends kQuitBoundSeconds from the first call unless the
// watchdog is stopped before.
void ArmQuitWatchdog();

// Held while saves are written: past the bound the watchdog lets such a write finish (for at most
// another bound), since cutting it would lose the progress it carries.
class SaveBeingWritten {
public:
    SaveBeingWritten();
    ~SaveBeingWritten();
    SaveBeingWritten(const SaveBeingWritten&) = delete;
    SaveBeingWritten& operator=(const SaveBeingWritten&) = delete;
};

}  // namespace OstrinEngine::platform::posix
