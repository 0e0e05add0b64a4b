#pragma once
// SIGTERM and SIGINT ask the game to quit, as the window's close does: the window's event pump
// turns the request into the close command. A script that never returns would keep the pump
// from running, so the signal handler also calls the interrupt the application installed.
namespace OstrinEngine::platform {

// Runs inside the signal handler, on the thread that installed the handlers (the game's): it may
// only do what a signal handler may.
using QuitInterrupt = void (*)();
void SetQuitInterrupt(QuitInterrupt interrupt);

}  // namespace OstrinEngine::platform
