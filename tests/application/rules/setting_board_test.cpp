// The setting scene's board operations on a set-up alone: the element step,
// the shuffles over a table of seeds (the multiset of kinds and of chips is
// kept, the border stays, chip 7 ends on the start panel), and the 98-value
// board transfer with its refusals.
#include "application/rules/setting_board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "runtime/runtime.h"

namespace {

GameSetupData StandardSetup() {
  GameSetupData setup = {};
  std::copy(std::begin(kStandardBoardKinds), std::end(kStandardBoardKinds), setup.boardKinds);
  std::copy(std::begin(kStandardBoardChips), std::end(kStandardBoardChips), setup.boardChips);
  return setup;
}

std::vector<int> Sorted(const int (&values)[kBoardCells]) {
  std::vector<int> v(std::begin(values), std::end(values));
  std::sort(v.begin(), v.end());
  return v;
}

int StartCell(const GameSetupData& setup) {
  for (int i = 0; i < kBoardCells; ++i) {
    if (setup.boardKinds[i] == kPanelCentre) return i;
  }
  return -1;
}

TEST(SettingBoard, TheStandardBoardHoldsNineteenLandCellsWithChipSevenOnTheStartPanel) {
  const GameSetupData setup = StandardSetup();
  int land = 0;
  int counts[10] = {};
  for (int i = 0; i < kBoardCells; ++i) {
    const int kind = setup.boardKinds[i];
    ASSERT_TRUE(IsPanelKind(kind)) << i;
    ASSERT_TRUE(IsNumberChip(setup.boardChips[i])) << i;
    ++counts[kind];
    // A cell has a chip exactly when it is land.
    EXPECT_EQ(kind != kPanelNone, setup.boardChips[i] != 0) << i;
    land += kind != kPanelNone ? 1 : 0;
  }
  EXPECT_EQ(land, 19);
  // Four cells of each element but earth's three, and one start panel.
  EXPECT_EQ(std::vector<int>(counts, counts + 5), (std::vector<int>{3, 4, 3, 4, 4}));
  EXPECT_EQ(counts[kPanelCentre], 1);
  EXPECT_EQ(StartCell(setup), 24);
  EXPECT_EQ(setup.boardChips[24], kChipStart);
}

TEST(SettingBoard, TheElementStepCyclesTheFiveElementsAndLeavesTheStartPanel) {
  const int expected[][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 0}, {kPanelCentre, kPanelCentre}};
  for (const auto& row : expected) EXPECT_EQ(NextCellElement(row[0]), row[1]) << row[0];
}

TEST(SettingBoard, ShufflesKeepTheMultisetsTheBorderAndChipSevenOnTheStartPanel) {
  const GameSetupData standard = StandardSetup();
  // An edited board too: a cell of kind 8 and a stepped element move with
  // the rest.
  GameSetupData edited = StandardSetup();
  edited.boardKinds[8] = 8;
  edited.boardKinds[9] = NextCellElement(edited.boardKinds[9]);
  for (const GameSetupData& start : {standard, edited}) {
    for (int seed : {0, 1, 2, 7, 42, 1234, 99991, 2147483}) {
      SCOPED_TRACE(seed);
      SeedRandom(seed);
      GameSetupData setup = start;
      ShufflePanels(setup);
      EXPECT_EQ(Sorted(setup.boardKinds), Sorted(start.boardKinds));
      EXPECT_EQ(Sorted(setup.boardChips), Sorted(start.boardChips));
      ShuffleChips(setup);
      EXPECT_EQ(Sorted(setup.boardChips), Sorted(start.boardChips));
      for (int i = 0; i < kBoardCells; ++i) {
        EXPECT_EQ(setup.boardKinds[i] == kPanelNone, start.boardKinds[i] == kPanelNone) << i;
        EXPECT_EQ(setup.boardChips[i] == 0, start.boardChips[i] == 0) << i;
      }
      const int startCell = StartCell(setup);
      ASSERT_GE(startCell, 0);
      EXPECT_EQ(setup.boardChips[startCell], kChipStart);
    }
  }
}

TEST(SettingBoard, ShufflesMixTheBoard) {
  // Over a few seeds the start panel lands on more than one cell and the
  // chips come out in more than one order.
  std::vector<int> startCells;
  std::vector<std::vector<int>> chipOrders;
  for (int seed = 1; seed <= 8; ++seed) {
    SeedRandom(seed);
    GameSetupData setup = StandardSetup();
    ShufflePanels(setup);
    ShuffleChips(setup);
    startCells.push_back(StartCell(setup));
    chipOrders.emplace_back(std::begin(setup.boardChips), std::end(setup.boardChips));
  }
  std::sort(startCells.begin(), startCells.end());
  EXPECT_GT(std::unique(startCells.begin(), startCells.end()) - startCells.begin(), 2);
  std::sort(chipOrders.begin(), chipOrders.end());
  EXPECT_GT(std::unique(chipOrders.begin(), chipOrders.end()) - chipOrders.begin(), 4);
}

TEST(SettingBoard, ShufflesEndOnABoardWithNothingToDraw) {
  GameSetupData setup = {};
  for (int& kind : setup.boardKinds) kind = kPanelNone;
  ShufflePanels(setup);
  ShuffleChips(setup);
  EXPECT_EQ(Sorted(setup.boardChips), std::vector<int>(kBoardCells, 0));
}

TEST(SettingBoard, TheBoardTransferGoesOutAndBackToTheSameBoard) {
  SeedRandom(5);
  GameSetupData sent = StandardSetup();
  ShufflePanels(sent);
  ShuffleChips(sent);
  const auto values = BoardTransferValues(sent);
  ASSERT_EQ(values.size(), 98u);
  EXPECT_EQ(values[0], sent.boardKinds[0]);
  EXPECT_EQ(values[49], sent.boardChips[0]);

  // The values travel as bytes, five a chunk; the last chunk's two unused
  // bytes are appended too.
  std::vector<int> received;
  for (size_t at = 0; at < values.size(); at += 5) {
    for (size_t k = 0; k < 5; ++k) received.push_back(at + k < values.size() ? static_cast<uint8_t>(values[at + k]) : 0);
  }
  ASSERT_EQ(received.size(), 100u);
  GameSetupData taken = StandardSetup();
  ASSERT_TRUE(ApplyBoardTransfer(received.data(), received.size(), taken));
  EXPECT_TRUE(std::equal(std::begin(taken.boardKinds), std::end(taken.boardKinds), std::begin(sent.boardKinds)));
  EXPECT_TRUE(std::equal(std::begin(taken.boardChips), std::end(taken.boardChips), std::begin(sent.boardChips)));
}

TEST(SettingBoard, ABoardTransferWithAValueOutsideItsDomainOrTooFewValuesIsRefused) {
  const GameSetupData standard = StandardSetup();
  struct Case {
    int index;
    int value;
  };
  const Case cases[] = {{0, 5}, {0, 6}, {30, 10}, {48, 255}, {10, -1}, {49, 1}, {60, 13}, {97, 200}, {70, -2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    auto values = BoardTransferValues(standard);
    std::reverse(values.begin(), values.begin() + kBoardCells);  // a different, valid board
    values[c.index] = c.value;
    GameSetupData setup = standard;
    EXPECT_FALSE(ApplyBoardTransfer(values.data(), values.size(), setup));
    EXPECT_TRUE(std::equal(std::begin(setup.boardKinds), std::end(setup.boardKinds), std::begin(standard.boardKinds)));
  }
  auto values = BoardTransferValues(standard);
  GameSetupData setup = standard;
  EXPECT_FALSE(ApplyBoardTransfer(values.data(), 97, setup));
  EXPECT_FALSE(ApplyBoardTransfer(nullptr, 98, setup));
  // Every value of every domain is taken.
  for (int kind : {0, 1, 2, 3, 4, 7, 8, 9}) EXPECT_TRUE(IsPanelKind(kind)) << kind;
  for (int chip : {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}) EXPECT_TRUE(IsNumberChip(chip)) << chip;
}

}  // namespace
