// Placement rules: which corners may take a power spot or a high power spot
// and which edges a bypass, how a position places, upgrades or destroys a
// piece, moves the protagonist or changes a panel's element, and how long a
// player's longest bypass is. Every rule works on the sites' positions: two
// sites are neighbours when their centres lie closer than the neighbour
// radius. Each operation takes a force flag: a stored command replayed from
// another machine skips the legality tests. Operations return true on
// success (and ask for the push sound).
#pragma once

#include "application/rules/game_state.h"

bool PlaceBypass(GameState& game, int seat, int x, int y, bool force);
bool RemoveBypass(GameState& game, int seat, int x, int y, bool force);
bool PlacePowerSpot(GameState& game, int seat, int x, int y, bool force);
bool UpgradePowerSpot(GameState& game, int seat, int x, int y, bool force);
bool BreakPort(GameState& game, int seat, int x, int y, bool force);
bool MoveProtagonist(GameState& game, int x, int y, bool force);
bool SetPanelElement(GameState& game, int x, int y, bool force, int element);

// Candidate finders: they set candidate flags; the counting ones return the
// number of active candidates.
void FindInitialPowerSpots(GameState& game);
int FindPowerSpots(GameState& game, int seat);
int FindHighPowerSpots(GameState& game, int seat);
int FindBypasses(GameState& game, int seat);
void FindInitialBypasses(GameState& game, int seat);
int FindBreakableBypasses(GameState& game, int seat);
int FindBreakablePorts(GameState& game, int seat);
void FindElementPanels(GameState& game, int element);
// Every active cell may take the protagonist but an inert one (kind 8,
// which opens no sites) and the cell it stands on: a move always moves it.
void FindProtagonistCells(GameState& game);
void ClearCornerCandidates(GameState& game);
void ClearEdgeCandidates(GameState& game);
void ClearCellCandidates(GameState& game);

int CountCornerCandidates(const GameState& game);
int CountEdgeCandidates(const GameState& game);

// The length of the seat's longest bypass (at least 1). A corner of another
// seat ends a chain: the edge that touches it counts, nothing beyond it.
int LongestBypass(const GameState& game, int seat);

// After the second opening power spot: every element panel next to the
// corner sends one token of its element to the seat.
void GiveStartEnergy(GameState& game, int seat, int corner);
