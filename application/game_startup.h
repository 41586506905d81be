// The game's start and end around the frame loop: the globals of every
// floor to their start values and the runtime configured and started (a
// 1024 x 600 16-bit window that keeps running while inactive, no log file,
// the archives with their key, the random sequence seeded, magenta
// transparent); at the end the socket closed and the runtime ended. And the
// work network play adds to every frame of the loop.
#pragma once

#include "application/framework/frame_loop.h"

// Sends the records of this machine's seats, then takes in those waiting.
extern const FrameHooks kGameFrameHooks;

// 0, or -1 when the window or the runtime cannot be set up.
int StartGame();
// 0, or -1 when the runtime's end reports an error.
int EndGame();
