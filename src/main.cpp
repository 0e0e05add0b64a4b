// The entry point: the process-wide objects, then one application object on the stack; a failed
// start-up ends with status 1.
#include "app/Engine.h"
#include "app/GameApplication.h"

int main() {
    OstrinEngine::CEngineProcess process;
    bool started = false;
    {
        OstrinEngine::GameApplication application;
        started = application.Init();
        if (started) application.Run();
    }
    return started ? 0 : 1;
}
