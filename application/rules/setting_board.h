// The board operations of the setting scene, on the set-up itself: a cell's
// element stepped by a click, the random shuffles of panels and of number
// chips (after which chip 7 moves onto the protagonist's start panel), and
// the 98 values that carry a board to the other machines.
//
// Shuffles draw their partner cell from the eligible cells only, so they end
// whatever the board holds. A board that arrives from another machine is
// taken only when every value lies in its domain; otherwise nothing changes.
#pragma once

#include <array>
#include <cstddef>

#include "application/rules/game_setup.h"

// Number chips: 0 (none) or 2..12; the protagonist starts on chip 7.
constexpr int kChipNone = 0;
constexpr int kChipMin = 2;
constexpr int kChipMax = 12;
constexpr int kChipStart = 7;

// The kinds of the board's cells followed by their chips.
constexpr int kBoardTransferValues = 2 * kBoardCells;

// Panel kinds: the elements 0..4, the start panel (kPanelCentre), 8 (a
// panel that opens no sites) and the border (kPanelNone).
bool IsPanelKind(int value);
bool IsNumberChip(int value);

// A click on a cell: an element steps to the next (4 wraps to 0); the start
// panel stays as it is.
int NextCellElement(int kind);

// Every non-border cell swaps its kind with a non-border cell drawn at
// random; border cells never move. Then chip 7 goes to the start panel.
void ShufflePanels(GameSetupData& setup);
// Every cell with a chip swaps it with a cell with a chip drawn at random;
// cells without a chip keep none. Then chip 7 goes to the start panel.
void ShuffleChips(GameSetupData& setup);
// Each start panel in turn takes chip 7 from whatever cell holds it.
void MoveChipSevenToStartPanel(GameSetupData& setup);

// The board as it travels: the 49 kinds, then the 49 chips.
std::array<int, kBoardTransferValues> BoardTransferValues(const GameSetupData& setup);
// Takes a board from its first 98 values; false, changing nothing, when
// fewer arrived or any value lies outside its domain.
bool ApplyBoardTransfer(const int* values, size_t count, GameSetupData& setup);
