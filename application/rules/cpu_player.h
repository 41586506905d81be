// The CPU player's choices: what to build or buy at the action choice, and
// where to place. Every choice of an object draws from the list of eligible
// candidates, so it never retries. A choice of -1 means there is none.
#pragma once

#include "application/rules/game_state.h"

struct CpuBuild {
  // What the CPU does at the action choice: roll (before the roll), a buy
  // choice of the buy dialog (1 bypass, 2 power spot, 3 high power spot,
  // 5..9 an exchange for element choice - 5), or end its turn.
  enum Kind { kRoll, kBuy, kEndTurn };
  Kind kind = kEndTurn;
  int buyChoice = 0;
};

// Decides, and pays the cost of a building it decides on.
CpuBuild CpuChooseBuild(GameState& game, int seat);

// The element the CPU exchanges for: the first of earth, wood, metal and
// fire that it holds none of, while some element exceeds its rate; -1 when
// it wants none.
int CpuExchangeWanted(const PlayerStatus& player);

// The element the CPU takes where a card lets it choose one: the one it
// holds least of, the first in order among equals.
int CpuScarcestElement(const PlayerStatus& player);

// A random candidate among the flagged active corners, edges, or cells
// that may take the protagonist; -1 when none is flagged.
int CpuPickCorner(const GameState& game);
int CpuPickEdge(const GameState& game);
int CpuPickProtagonistCell(const GameState& game);
