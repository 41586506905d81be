// Requests from outside to end the program: SIGTERM, SIGINT and SDL2's quit
// event. Each becomes WM_CLOSE to the program's main window, so the program
// ends its usual way, as when its window is closed. A request that comes
// before the window exists is kept until the main thread's message retrieval
// finds the window: none is lost, however early it comes.
#pragma once

// Catches SIGTERM and SIGINT as quit requests for the rest of the process's
// life, leaving a signal alone that the process was started ignoring. The
// process entry calls it before anything else; SDL2 then installs no
// handlers of its own.
void PlatformCatchQuitSignals();
