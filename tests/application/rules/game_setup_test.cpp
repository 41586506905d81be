/*
 * Sets several GameSetup fields to non-standard values, calls ResetGameSetupToStandard, then
 * checks what the reset leaves. It checks the board's panel kinds and number chips row by row, the
 * corner ports, the rule switches and the per-seat choices. firstSeat and specialCardKind must
 * keep the values written before the reset.
 */
#include "application/rules/game_setup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

TEST(GameSetup, TheStandardBoardIsNineteenCellsWithTheirChipsAndNinePorts) {
  // Values that differ from the standard are written first, so the checks below show which fields
  // the reset overwrites and which two it keeps.
  GameSetup.firstSeat = 2;
  GameSetup.specialCardKind = 5;
  GameSetup.ruleSwitches[2] = 0;
  GameSetup.protagonistKind = 3;
  GameSetup.backgroundChoice = 2;
  GameSetup.seatCharacters[1] = 4;
  GameSetup.boardKinds[24] = 0;
  ResetGameSetupToStandard();

  // Rows of 3, 4, 5, 4 and 3 cells, the centre panel in the middle.
  const int rowCells[kBoardSide] = {0, 3, 4, 5, 4, 3, 0};
  std::vector<int> kinds(10, 0);
  std::vector<int> chips;
  for (int u = 0; u < kBoardSide; ++u) {
    int cells = 0;
    for (int v = 0; v < kBoardSide; ++v) {
      // The board is stored row by row, kBoardSide cells to a row; with 7 rows, index 24 is row 3,
      // column 3, the centre.
      const int i = kBoardSide * u + v;
      const int kind = GameSetup.boardKinds[i];
      ASSERT_TRUE((kind >= 0 && kind <= 4) || kind == kPanelCentre || kind == kPanelNone) << i;
      ++kinds[kind];
      if (kind == kPanelNone) {
        EXPECT_EQ(GameSetup.boardChips[i], 0) << i;
      } else {
        ++cells;
        chips.push_back(GameSetup.boardChips[i]);
      }
    }
    EXPECT_EQ(cells, rowCells[u]) << u;
  }
  EXPECT_EQ(GameSetup.boardKinds[24], kPanelCentre);
  EXPECT_EQ(GameSetup.boardChips[24], 7);
  EXPECT_EQ(kinds[kPanelCentre], 1);
  // Three or four panels of each element.
  EXPECT_EQ((std::vector<int>{kinds[0], kinds[1], kinds[2], kinds[3], kinds[4]}),
            (std::vector<int>{3, 4, 3, 4, 4}));
  // Sorting makes the check independent of placement: one 2, one 12, two of each other number and
  // the centre's single 7 give 19 chips for 19 cells.
  std::sort(chips.begin(), chips.end());
  EXPECT_EQ(chips, (std::vector<int>{2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12}));

  // Nine ports of two corners each: eighteen corners, the general ports the
  // most.
  int portCorners = 0;
  std::vector<int> portKinds(6, 0);
  for (int corner = 0; corner < kBoardCorners; ++corner) {
    const int port = GameSetup.cornerPorts[corner];
    if (port == kPortNone) continue;
    ASSERT_TRUE(port >= 0 && port <= kPortGeneral) << corner;
    ++portCorners;
    ++portKinds[port];
  }
  EXPECT_EQ(portCorners, 18);
  EXPECT_EQ(portKinds, (std::vector<int>{2, 2, 2, 2, 2, 8}));
  // These ten corners must carry a port kind below 5, which excludes the general kind counted in
  // the sixth slot.
  for (int corner : {18, 19, 30, 31, 68, 75, 76, 83, 93, 94}) EXPECT_LT(GameSetup.cornerPorts[corner], 5) << corner;

  // Every rule switch comes back as 1, including index 2, which was cleared above.
  for (uint8_t rule : GameSetup.ruleSwitches) EXPECT_EQ(rule, 1);
  EXPECT_EQ(GameSetup.protagonistKind, 1);
  EXPECT_EQ(GameSetup.backgroundChoice, 1);
  for (int character : GameSetup.seatCharacters) EXPECT_EQ(character, 0);
  // Kept from before.
  EXPECT_EQ(GameSetup.firstSeat, 2);
  EXPECT_EQ(GameSetup.specialCardKind, 5);
}

}  // namespace
