// The entry point: the process-wide objects, then one application object on the stack. A failed
// start-up, or progress that could not be saved at exit, ends with status 1.
#include <cstdio>
#include <string>

#include "app/Engine.h"
#include "app/GameApplication.h"

int main() {
    OstrinEngine::CEngineProcess process;
    bool started = false;
    std::string saveFailure;
    {
        OstrinEngine::GameApplication application;
        started = application.Init();
        if (started) {
            application.Run();
            saveFailure = application.GetExitSaveFailure();
        }
    }
    // The log may be on the disk that failed: the player learns of it here, not at the next start.
    if (!saveFailure.empty()) std::fprintf(stderr, "%s\n", saveFailure.c_str());
    return started && saveFailure.empty() ? 0 : 1;
}
