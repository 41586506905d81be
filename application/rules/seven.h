// What a roll of 7 and the samurai take from players: the discards down to
// a keep target (the ceiling of half from 8 energies on after a 7, 3 for
// the samurai; the curse energy counts and can be thrown away), and the
// protagonist's theft after it moved.
#pragma once

#include <vector>

#include "application/rules/game_state.h"

constexpr int kSevenDiscardFrom = 8;
constexpr int kSamuraiKeep = 3;
constexpr int kNobody = 4;  // the theft's victim when there is none

// The total the player may keep after a 7: the total below 8, else the
// ceiling of half of it.
int SevenKeepTarget(int total);

// The next seat from `from` on (in seat order) that must discard: after a
// 7 every seat above its keep target; for the samurai every seat but the
// current one above 3. -1 when none is left.
int NextSevenDiscarder(const GameState& game, int from);
int NextSamuraiDiscarder(const GameState& game, int from);

// Throws one unit away: an element 0..4 (counted as lost, with the discard
// sound) or the curse energy (5). Refuses an item the player does not hold.
bool DiscardUnit(GameState& game, int seat, int item);

// The CPU's unit: curse energy first, else a random element it holds.
// -1 when it holds nothing.
int CpuDiscardChoice(const PlayerStatus& player);

// The seats the protagonist may steal from: they own a corner of its cell,
// are not the current seat, hold energy and exist.
std::vector<int> TheftVictims(const GameState& game);
// Whether the victim choice follows the move: the thief protagonist after
// a 7, or the knight card.
bool TheftFollowsMove(const GameState& game);
// True when no seat other than the current one holds any energy.
bool NobodyElseHoldsEnergy(const GameState& game);

// A random element the victim holds, or -1.
int RandomHeldElement(const PlayerStatus& victim);
// The CPU's victim: a random one of the victims, or kNobody.
int CpuChooseVictim(const GameState& game);

// Moves one unit of the element from the victim to the thief. With the
// element -1 (or not held) nothing moves. Returns the element moved or -1.
int StealUnit(GameState& game, int thief, int victim, int element);
