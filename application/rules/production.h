// The yield of a roll: which panels produce for the rolled sum, how much
// each seat receives with the three protagonist kinds and the four
// fortunes, and the dice record. Energy leaves a panel as tokens that
// credit their player on landing.
#pragma once

#include "application/rules/game_state.h"

// The fortune for a draw r of 0..99: below 35 great good, below 70 good,
// below 80 bad, else great bad.
int FortuneForDraw(int draw);
// Draws a fortune with the runtime's generator.
int DrawFortune();

// Clears the cells' highlights and sets the protagonist-hit flag when the
// protagonist's cell carries the sum; returns that cell or -1.
int MarkProtagonistHit(GameState& game, int sum);

// The plain yield: for each cell with the sum (not the panel without
// element), each seat receives the levels of its corners there; the thief
// protagonist zeroes its cell, the first kind doubles it.
void Produce(GameState& game, int sum);

// The yield under a fortune (the third protagonist kind).
void ProduceFortune(GameState& game, int sum, int fortune);

// What one seat receives from one cell under the plain rule; the fortune
// rule's amount likewise. Exposed for the tests and the CPU.
int PlainYield(const GameState& game, int cell, int seat);
int FortuneYield(const GameState& game, int cell, int seat, int fortune);
