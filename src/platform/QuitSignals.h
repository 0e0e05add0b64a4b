#pragma once
// SIGTERM, SIGINT and SIGHUP ask the game to quit, as the window's close does: the window's event
// pump turns the request into the close command. A script that never returns would keep the pump
// from running, so the signal handler also calls the interrupt the application installed.
namespace OstrinEngine::platform {

// Runs inside the signal handler, on the thread that installed the handlers (the game's): it may
// only do what a signal handler may.
using QuitInterrupt = void (*)();
void SetQuitInterrupt(QuitInterrupt interrupt);

// A game that has not ended this long after the first quit signal is ended without waiting for
// it, with exit status 1. Just before, the report the application installed runs, on a thread of
// its own while the game's thread is held up: it may only write the reason down.
constexpr int kQuitBoundSeconds = 10;
using QuitOverdue = void (*)(int seconds);
void SetQuitOverdue(QuitOverdue report);

// The display server went away (any thread may report it). The game then ends through its quit
// path without touching the display again, and the process ends without the platform's end
// (which would talk to the server) once the engine's own teardown is done.
void ReportDisplayLost();
bool DisplayLost();
// A quit signal came, or the display went: the desktop, not the player, is ending the game.
bool QuitAskedFromOutside();

}  // namespace OstrinEngine::platform
