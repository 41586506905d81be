// The message pump: ProcessMessage, the one call an application makes every
// frame. It dispatches at most five of the main thread's window messages per
// call, waits (sleeping) while the window is inactive unless the always-run
// flag is set, carries out the activation changes that arrived during
// dispatch, and runs the per-frame upkeep of the other areas: main-thread
// calls of the loading workers (about 2 ms), stream-sound refills on
// single-processor machines, MIDI end polling, the keyboard state, joypad
// vibration, the socket window and key-input editing. Once WM_QUIT has been
// seen every call returns -1.
#pragma once

// ProcessMessage is public (runtime/core/core_api.h).
#include "runtime/core/core_api.h"

// At most this many messages are dispatched by one call while awake.
constexpr int kMaxMessagesPerPass = 5;
// While shutting down, an inactive window lets the drain end after this
// many passes.
constexpr int kMaxEndingPasses = 10;

// 0 go on, -1 the program must end. Without the runtime lock.
int ProcessMessageCore();
// 0 nothing to wait for or active again, -1 the program must end, 1 waiting
// was needed but the quit flag is set or there is no window.
int WaitWhileInactive();
// Runs WaitWhileInactive when the window is not active; 0.
int WaitWindowActive();
int NeedsInactiveWait();
// Set by the screen flip while it runs, so that the waits above do not
// stop the flip itself.
int SetScreenFlipInProgress(int flag);
