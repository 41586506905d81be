// Additive and subtractive passes of the game's pieces and effects: a
// blend set for a few pictures and then set back to none at full strength.
// The alpha cache of the drawing helpers is set back with it, so the next
// picture with any alpha sets its own blend again.
#pragma once

#include "application/framework/game_globals.h"
#include "runtime/runtime.h"

inline void BeginBlend(int mode, int param) {
  SetDrawBlendMode(mode, param < 0 ? 0 : (param > 255 ? 255 : param));
}

inline void EndBlend() {
  SetDrawBlendMode(kBlendModeNone, 255);
  DrawAlphaCache = 1.0f;
}
