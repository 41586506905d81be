/*
 * Tests Board::Layout on the standard test setup: where cells, corners and edges sit and how far
 * they react to clicks, which panel kinds open sites, the ring shape of the 7 by 7 grid, the
 * adjacency lists, hit tests and port kinds. Each test builds and lays out its own Board before
 * reading it. One test also holds the transcribed standard board against the front end's tables
 * and the rules setup built from it.
 */
#include "application/rules/board.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/game_fixture.h"

namespace {

// Cell 24 is the grid centre: 24 = 3 * 7 + 3 gives q = 0 and r = 0 under the ring formula below,
// so cell 31 is q = 1 and cell 25 is r = 1.
TEST(BoardTest, LayoutPlacesCellsCornersAndEdgesAtTheirScale) {
  Board board;
  board.Layout(StandardBoardForTest());
  EXPECT_EQ(board.cells[24].x, 512);
  EXPECT_EQ(board.cells[24].y, 310);
  EXPECT_EQ(board.cells[24].hitRadius, 50);
  // Neighbouring cells lie at (+85, -50), (0, +100), (+85, +50).
  EXPECT_EQ(board.cells[31].x - board.cells[24].x, 85);
  EXPECT_EQ(board.cells[31].y - board.cells[24].y, -50);
  EXPECT_EQ(board.cells[25].y - board.cells[24].y, 100);
  // Corners 48 and 49 stand at (-29, -50) and (-58, 0) from the centre cell, while its own slot 1
  // below sits at -57: the corner list and the slots round their offsets differently.
  EXPECT_EQ(board.corners[48].x, 512 - 29);
  EXPECT_EQ(board.corners[48].y, 310 - 50);
  EXPECT_EQ(board.corners[49].x, 512 - 58);
  EXPECT_EQ(board.corners[49].y, 310);
  EXPECT_EQ(board.corners[48].hitRadius, 12);
  // Each row holds x, y and angle for edges 72, 73 and 74 in turn.
  const std::array<std::array<int, 3>, 3> edges = {{{512, 260, 90}, {469, 285, 30}, {469, 335, -30}}};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(board.edges[72 + k].x, edges[k][0]) << k;
    EXPECT_EQ(board.edges[72 + k].y, edges[k][1]) << k;
    EXPECT_EQ(board.edges[72 + k].angle, edges[k][2]) << k;
  }
  // The cell's own corner slots: offsets truncated one by one, so the left
  // and right corners stand 57 pixels from the centre.
  EXPECT_EQ(board.cells[24].slots[1].x, 512 - 57);
  EXPECT_EQ(board.cells[24].slots[4].x, 512 + 57);
  EXPECT_EQ(board.cells[24].slots[0].x, 512 - 28);
  EXPECT_EQ(board.NeighbourRadius(), 62);
}

// The 19 active cells are the land rings 0 to 2, counted as 1 + 6 + 12.
TEST(BoardTest, StandardBoardOpensFiftyFourCornersAndSeventyTwoEdges) {
  Board board;
  board.Layout(StandardBoardForTest());
  EXPECT_EQ(board.ActiveCornerCount(), 54);
  EXPECT_EQ(board.ActiveEdgeCount(), 72);
  int activeCells = 0;
  for (const BoardCell& cell : board.cells) activeCells += cell.active ? 1 : 0;
  EXPECT_EQ(activeCells, 19);
  // The protagonist starts on the panel without element, which carries chip 7.
  EXPECT_EQ(board.ProtagonistCell(), 24);
  EXPECT_EQ(board.cells[24].kind, kPanelNoElement);
}

// The front end's standard board against the transcription here, every
// entry.
TEST(BoardTest, StandardSetUpOfTheFrontEnd) {
  const BoardSetup mine = StandardBoardForTest();
  for (int i = 0; i < kCellCount; ++i) {
    EXPECT_EQ(kStandardBoardKinds[i], mine.kinds[i]) << i;
    EXPECT_EQ(kStandardBoardChips[i], mine.chips[i]) << i;
  }
  for (int c = 0; c < kCornerCount; ++c) EXPECT_EQ(kStandardCornerPorts[c], mine.cornerPorts[c]) << c;
  // FromGameSetup reads the global GameSetup, so it must be reset first; the deck passed in comes
  // back unchanged and every rule flag is on.
  ResetGameSetupToStandard();
  const GameRulesSetup setup = GameRulesSetup::FromGameSetup(GameSetup, {1, 2});
  EXPECT_EQ(setup.board.kinds, mine.kinds);
  EXPECT_EQ(setup.board.protagonistKind, 1);
  EXPECT_EQ(setup.deck, (std::vector<int>{1, 2}));
  for (bool on : setup.rules) EXPECT_TRUE(on);
}

// An inert panel stays active yet opens fewer corners; a border panel leaves the cell inactive and
// opens exactly as many as inert, so an inert panel contributes no corners of its own.
TEST(BoardTest, InertAndBorderCellsOpenNoSites) {
  BoardSetup setup = StandardBoardForTest();
  Board plain;
  plain.Layout(setup);
  setup.kinds[8] = kPanelInert;
  Board inert;
  inert.Layout(setup);
  EXPECT_TRUE(inert.cells[8].active);
  EXPECT_LT(inert.ActiveCornerCount(), plain.ActiveCornerCount());
  setup.kinds[8] = kPanelBorder;
  Board border;
  border.Layout(setup);
  EXPECT_FALSE(border.cells[8].active);
  EXPECT_EQ(border.ActiveCornerCount(), inert.ActiveCornerCount());
}

TEST(BoardTest, RingsOfTheGrid) {
  Board board;
  board.Layout(StandardBoardForTest());
  std::array<int, 7> perRing{};
  for (int i = 0; i < kCellCount; ++i) {
    // For cell 0, q = -3 and r = -3, so q - r = 0 and the ring is 3; cell 6 gives q - r = -6, ring
    // 6, hence seven counters.
    const int q = i / 7 - 3;
    const int r = i % 7 - 3;
    const int ring = std::max({std::abs(q), std::abs(r), std::abs(q - r)});
    ++perRing[ring];
    // The land is rings 0..2 and the ports stand on ring 3.
    EXPECT_EQ(board.cells[i].kind != kPanelBorder, ring <= 2) << i;
  }
  EXPECT_EQ(perRing[0] + perRing[1] + perRing[2], 19);
  EXPECT_EQ(perRing[3], 18);
  // Each port's position must hit-test into a cell of ring 3; the assert stops the loop if it
  // lands in no cell.
  for (const BoardPort& port : board.ports) {
    const int cell = board.HitCell(port.x, port.y);
    ASSERT_GE(cell, 0);
    const int q = cell / 7 - 3;
    const int r = cell % 7 - 3;
    EXPECT_EQ(std::max({std::abs(q), std::abs(r), std::abs(q - r)}), 3);
  }
}

TEST(BoardTest, NeighbourhoodsFollowTheDistanceRule) {
  Board board;
  board.Layout(StandardBoardForTest());
  for (int e = 0; e < kEdgeCount; ++e) {
    if (!board.edges[e].active) continue;
    // An edge has a corner at each end, and shares a corner with two to
    // four other edges.
    EXPECT_EQ(board.edgeCorners[e].size(), 2u) << e;
    // The edge's own list includes the edge itself, hence the minus one.
    const size_t others = board.edgeEdges[e].size() - 1;
    EXPECT_GE(others, 2u) << e;
    EXPECT_LE(others, 4u) << e;
  }
  for (int c = 0; c < kCornerCount; ++c) {
    if (!board.corners[c].active) continue;
    // A vertex of the board meets two or three edges.
    size_t edges = board.cornerEdges[c].size();
    EXPECT_GE(edges, 2u) << c;
    EXPECT_LE(edges, 3u) << c;
  }
}

TEST(BoardTest, HitTestsTakeTheFirstSiteInsideItsRadius) {
  Board board;
  board.Layout(StandardBoardForTest());
  // The corner hit radius is 12, so 11 pixels off still hits and 12 misses: a hit must lie
  // strictly inside.
  EXPECT_EQ(board.HitCorner(board.corners[48].x + 11, board.corners[48].y), 48);
  EXPECT_EQ(board.HitCorner(board.corners[48].x + 12, board.corners[48].y), -1);
  EXPECT_EQ(board.HitEdge(512, 260), 72);
  EXPECT_EQ(board.HitCell(512, 310), 24);
  EXPECT_EQ(board.HitCell(0, 0), -1);
}

TEST(BoardTest, PortKindsComeFromTheSetup) {
  Board board;
  board.Layout(StandardBoardForTest());
  EXPECT_EQ(board.corners[18].portKind, kEarth);
  EXPECT_EQ(board.corners[21].portKind, kPortGeneral);
  EXPECT_EQ(board.corners[0].portKind, kPortNone);
  const std::array<int, kPortCount> kinds = {1, 0, 5, 5, 2, 5, 4, 3, 5};
  for (int p = 0; p < kPortCount; ++p) EXPECT_EQ(board.ports[p].kind, kinds[p]) << p;
  // Cell 7 is q = -2, r = -3, on ring 3, where the first port stands.
  EXPECT_EQ(board.ports[0].x, board.cells[7].x);
  EXPECT_EQ(board.ports[0].y, board.cells[7].y);
}

}  // namespace
