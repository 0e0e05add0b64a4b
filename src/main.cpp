// The entry point: the process-wide objects, then one application object on the stack. A failed
// start-up, or progress that could not be saved at exit, ends with status 1.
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
    return process.End(started, saveFailure);
}
