// Points and awards: the special-card award (3 uses, taken over only by a
// higher count, never lapsing), the longest-bypass award (5 edges, taken
// over only by a longer bypass, lapsing when the holder falls back to 4 or
// less) and the winner tests.
#pragma once

#include "application/rules/game_state.h"

// Both awards, run every frame after the phase step.
void ApplyAwards(GameState& game);

// The action phase's test, every frame of it: raises the highest total,
// reports the first time a total reaches 8 (the late-game music starts),
// and returns the first seat in order at 10 or more, or -1.
struct VictoryCheck {
  int winner = kNoSeat;
  bool lateGameStarted = false;
};
VictoryCheck CheckVictory(GameState& game);

// The result screen's winner: the last seat in order at 10 or more, or -1.
int LastSeatAtVictory(const GameState& game);
