// GameSetup: the set-up of the next game that the front-end scenes fill and
// the game scene reads: the board (panel kinds, number chips, port kinds per
// corner), the four rule switches, the protagonist kind, the background,
// each seat's character, the first seat and the special card. Every mode
// select resets it to the standard board with every switch on; firstSeat and
// specialCardKind are set only at start-up and by the setting scene.
//
// Cells are numbered i = 7u + v on the 7 x 7 grid (row u, column v);
// corners 2i and 2i + 1 belong to cell i.
#pragma once

#include <cstdint>

#include "application/framework/game_globals.h"

constexpr int kBoardSide = 7;
constexpr int kBoardCells = kBoardSide * kBoardSide;
constexpr int kBoardCorners = 2 * kBoardCells;
constexpr int kRuleSwitchCount = 4;

// Panel kinds: the five elements 0..4 (土 木 火 金 水), the centre panel, no
// cell.
constexpr int kPanelCentre = 7;
constexpr int kPanelNone = 9;
// Port kinds: the five elements 0..4, the general port, no port.
constexpr int kPortGeneral = 5;
constexpr int kPortNone = 9;

// Rule switches.
constexpr int kRuleEnergyOpen = 0;
constexpr int kRuleUseSkills = 1;
constexpr int kRuleSpellCardAtOnce = 2;
constexpr int kRuleSeveralSpellCards = 3;

struct GameSetupData {
  int boardKinds[kBoardCells];
  int boardChips[kBoardCells];  // 2..12, 0 on no cell
  int cornerPorts[kBoardCorners];
  uint8_t ruleSwitches[kRuleSwitchCount];
  int protagonistKind;   // 1..3, placed on the chip-7 cell
  int backgroundChoice;  // 1 or 2
  int seatCharacters[kSeatCount];  // 0 none, 1..6
  int firstSeat;
  int specialCardKind;
};

extern GameSetupData GameSetup;

// The standard board, all switches on, protagonist kind 1, background 1, no
// characters; firstSeat and specialCardKind are kept.
void ResetGameSetupToStandard();

// The standard board's tables, for the setting scene's reset.
extern const int kStandardBoardKinds[kBoardCells];
extern const int kStandardBoardChips[kBoardCells];
extern const int kStandardCornerPorts[kBoardCorners];
