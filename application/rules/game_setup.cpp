#include "application/rules/game_setup.h"

#include <cstring>

GameSetupData GameSetup = {};

// Rows of three, four, five, four and three cells with the centre panel
// (chip 7) in the middle.
const int kStandardBoardKinds[kBoardCells] = {
    9, 9, 9, 9, 9, 9, 9,  //
    9, 0, 4, 3, 9, 9, 9,  //
    9, 2, 1, 4, 1, 9, 9,  //
    9, 1, 2, 7, 3, 1, 9,  //
    9, 9, 3, 0, 2, 4, 9,  //
    9, 9, 9, 4, 3, 0, 9,  //
    9, 9, 9, 9, 9, 9, 9,  //
};

const int kStandardBoardChips[kBoardCells] = {
    0, 0, 0,  0,  0,  0,  0,  //
    0, 9, 12, 6,  0,  0,  0,  //
    0, 5, 10, 9,  11, 0,  0,  //
    0, 4, 8,  7,  3,  6,  0,  //
    0, 0, 3,  4,  5,  8,  0,  //
    0, 0, 0,  11, 2,  10, 0,  //
    0, 0, 0,  0,  0,  0,  0,  //
};

// Nine ports of two corners each, two corners per cell, a row of cells a
// line.
const int kStandardCornerPorts[kBoardCorners] = {
    9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9,  //
    9, 9, 9, 9, 0, 0, 9, 5, 5, 9, 9, 9, 9, 9,  //
    9, 9, 1, 1, 9, 9, 9, 9, 9, 9, 5, 9, 9, 9,  //
    9, 9, 5, 9, 9, 9, 9, 9, 9, 9, 9, 5, 9, 9,  //
    9, 9, 9, 5, 9, 9, 9, 9, 9, 9, 9, 9, 2, 9,  //
    9, 9, 9, 9, 9, 3, 3, 9, 9, 9, 9, 9, 9, 2,  //
    9, 9, 9, 9, 9, 9, 9, 9, 9, 4, 4, 9, 5, 5,  //
};

void ResetGameSetupToStandard() {
  std::memcpy(GameSetup.boardKinds, kStandardBoardKinds, sizeof(GameSetup.boardKinds));
  std::memcpy(GameSetup.boardChips, kStandardBoardChips, sizeof(GameSetup.boardChips));
  std::memcpy(GameSetup.cornerPorts, kStandardCornerPorts, sizeof(GameSetup.cornerPorts));
  for (uint8_t& rule : GameSetup.ruleSwitches) rule = 1;
  GameSetup.protagonistKind = 1;
  GameSetup.backgroundChoice = 1;
  for (int& character : GameSetup.seatCharacters) character = 0;
}
