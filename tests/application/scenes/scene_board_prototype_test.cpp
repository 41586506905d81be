// The tile-map board prototype: its searches on prepared maps, and whole
// turns played with injected keys from the debug menu, moves and fights
// included. Screenshots go to the build's screenshot folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "application/scenes/scene_board_prototype.h"
#include "application/scenes/scene_debug_menu.h"
#include "application/netplay/player_record.h"
#include "application/framework/game_globals.h"
#include "runtime/runtime.h"
#include "tests/driver/game_test.h"

namespace {

using Board = CScene_BoardTest;

// Full brightness and no blending, whatever the scene before left: the
// viewers and the prototype draw in the state they find.
void PlainDrawState() {
  SetDrawBright(255, 255, 255);
  SetDrawBlendMode(kBlendModeNone, 255);
  DrawAlphaCache = 1.0f;
}

// The cells whose tiles carry the reach colour, as "x,y" in grid order.
std::vector<std::string> Reach(const CBoard_Map& map) {
  std::vector<std::string> cells;
  for (int x = 0; x < kBoardSize; ++x) {
    for (int y = 0; y < kBoardSize; ++y) {
      if (map.Tile(x, y).reachColour != 0) cells.push_back(std::to_string(x) + "," + std::to_string(y));
    }
  }
  return cells;
}

bool Reached(const CBoard_Map& map, int x, int y) { return map.Tile(x, y).reachColour != 0; }

// A map of flat passable tiles with a corridor along row 0 (row 1 cut off).
void MakeCorridor(CBoard_Map& map) {
  map.Reset();
  for (int x = 0; x < kBoardSize; ++x) map.Tile(x, 1).terrain = 0;
}

TEST_F(GameTest, TheReachClimbsOneLevelDropsAnyAndEndsOnEnemies) {
  CBoard_Map map;
  map.Reset();
  map.Tile(4, 4).height = 3;
  map.Tile(4, 4).occupant = kBoardPlayer1;
  map.Tile(4, 3).height = 5;  // a climb of two
  map.Tile(5, 4).height = 4;  // a climb of one
  map.Tile(6, 4).height = 6;  // two above its highest neighbour
  map.Tile(3, 4).terrain = 0;
  map.FloodReach(4, 4, kBoardPlayer1, 1);
  EXPECT_EQ(Reach(map), (std::vector<std::string>{"4,5", "5,4"}));
  map.ClearMarks();
  map.FloodReach(4, 4, kBoardPlayer1, 5);
  EXPECT_FALSE(Reached(map, 4, 3));
  EXPECT_FALSE(Reached(map, 6, 4));
  EXPECT_FALSE(Reached(map, 3, 4));
  EXPECT_FALSE(Reached(map, 4, 4));  // its own tile
  EXPECT_TRUE(Reached(map, 2, 4));   // around the hole
  EXPECT_TRUE(Reached(map, 5, 0));   // five steps: the climb, the drop, then three
  EXPECT_FALSE(Reached(map, 0, 4));  // six steps round the hole

  struct Case {
    const char* name;
    int own;    // x of another piece of the mover's, -1 none
    int enemy;  // x of an enemy piece
    std::vector<std::string> reach;
  };
  const Case cases[] = {
      {"five steps", -1, -1, {"1,0", "2,0", "3,0", "4,0", "5,0"}},
      {"an enemy ends the way", -1, 2, {"1,0", "2,0"}},
      {"a piece of its own is passed", 1, 3, {"2,0", "3,0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeCorridor(map);
    map.Tile(0, 0).occupant = kBoardPlayer1;
    if (c.own >= 0) map.Tile(c.own, 0).occupant = kBoardPlayer1;
    if (c.enemy >= 0) map.Tile(c.enemy, 0).occupant = kBoardPlayer2;
    map.FloodReach(0, 0, kBoardPlayer1, 5);
    EXPECT_EQ(Reach(map), c.reach);
  }
}

TEST_F(GameTest, TheRouteIsTheFirstShortestInTheOrderUpRightDownLeft) {
  CBoard_Map map;
  map.Reset();
  map.Tile(4, 4).occupant = kBoardPlayer1;
  ASSERT_TRUE(map.FindPath(4, 4, 6, 6, kBoardPlayer1, 5));
  EXPECT_EQ(map.bestRemaining, 1);
  const std::vector<int> route(map.path + 1, map.path + 6);  // taken with 1..5 steps left
  EXPECT_EQ(route, (std::vector<int>{kDirectionNone, kDirectionDown, kDirectionDown, kDirectionRight,
                                     kDirectionRight}));
  EXPECT_EQ(map.path[0], kDirectionNone);

  // A destination that takes every step left is still found.
  MakeCorridor(map);
  ASSERT_TRUE(map.FindPath(0, 0, 5, 0, kBoardPlayer1, 5));
  EXPECT_EQ(map.bestRemaining, 0);
  for (int s = 1; s <= 5; ++s) EXPECT_EQ(map.path[s], kDirectionRight) << s;
  EXPECT_EQ(map.path[0], kDirectionNone);
  // Beyond reach, or behind a wall: no route.
  EXPECT_FALSE(map.FindPath(0, 0, 6, 0, kBoardPlayer1, 5));
  map.Tile(3, 0).height = 2;
  EXPECT_FALSE(map.FindPath(0, 0, 4, 0, kBoardPlayer1, 5));
}

// The prototype opened from the debug menu, at player 1's first SELECT.
Board* OpenBoard(GameDriver& driver) {
  driver.Switch(kSceneDebugMenu);
  driver.Step(1);
  driver.TapKey(kKeyDown);
  driver.TapKey(kKeyDown);
  driver.TapKey(kKeyReturn);
  auto* board = dynamic_cast<Board*>(driver.scene());
  if (board == nullptr) return nullptr;
  driver.StepUntil([&] { return board->state == Board::kModeSelect; }, 10);
  return board;
}

void CursorTo(GameDriver& driver, Board* board, int x, int y) {
  while (board->map.cursorX < x) driver.TapKey(kKeyRight);
  while (board->map.cursorX > x) driver.TapKey(kKeyLeft);
  while (board->map.cursorY < y) driver.TapKey(kKeyDown);
  while (board->map.cursorY > y) driver.TapKey(kKeyUp);
}

// Selects the piece on (fromX, fromY), sends it to (toX, toY) and waits
// until the move is resolved.
void Move(GameDriver& driver, Board* board, int fromX, int fromY, int toX, int toY) {
  CursorTo(driver, board, fromX, fromY);
  driver.TapKey(kKeySpace);
  ASSERT_EQ(board->state, Board::kModeMove);
  CursorTo(driver, board, toX, toY);
  ASSERT_TRUE(Reached(board->map, toX, toY));
  driver.TapKey(kKeySpace);
  ASSERT_GT(driver.StepUntil([&] { return board->state == Board::kModeSelect; }, 300), 0);
}

// Puts a piece on a cell, keeping the tiles' occupants right.
void Place(Board* board, int piece, int x, int y) {
  CBoard_Character& p = *board->pieces[piece];
  if (p.OnBoard()) board->map.Tile(p.cellX, p.cellY).occupant = kBoardNobody;
  CBoard_MapParts& tile = board->map.Tile(x, y);
  p.cellX = x;
  p.cellY = y;
  p.positionX = tile.positionX;
  p.positionY = tile.positionY;
  tile.occupant = p.owner;
}

TEST_F(GameTest, BoardOpensWithSixPiecesOnTheDiagonalAndPlayerOneToMove) {
  Board* board = OpenBoard(driver_);
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(board->sceneId, kSceneBoardTest);
  EXPECT_EQ(board->currentSeat, kBoardPlayer1);
  EXPECT_EQ(board->stepsLeft, Board::kStepsPerTurn);
  EXPECT_EQ(SeatState[0], kSeatLocalHuman);
  EXPECT_EQ(SeatState[1], kSeatLocalHuman);
  ASSERT_EQ(board->pieces.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    const CBoard_Character& p = *board->pieces[i];
    EXPECT_EQ(p.cellX, i);
    EXPECT_EQ(p.cellY, i + 1);
    EXPECT_EQ(p.kind, i % 3);
    EXPECT_EQ(p.owner, i < 3 ? kBoardPlayer1 : kBoardPlayer2);
    EXPECT_EQ(board->map.Tile(i, i + 1).occupant, p.owner);
    EXPECT_EQ(p.positionX, 432.0f + 50 * i - 10 * (i + 1));
    EXPECT_EQ(p.positionY, 70.0f + 5 * i + 50 * (i + 1));
  }
  PlainDrawState();
  const std::vector<uint32_t> screen = driver_.StepAndReadScreen();
  ASSERT_TRUE(WriteScreenPng(ScreenshotPath("board_test.png"), screen, kScreenWidth, kScreenHeight));
  // Tile A1 in grey with its cursor outline in magenta, the column letter
  // above it in yellow, the turn text in light blue.
  EXPECT_EQ(ScreenPixel(screen, 432 - 10, 70 + 10), 0x808080u);
  EXPECT_EQ(ScreenPixel(screen, 432 - 20, 70), 0xFF00FFu);
  int yellow = 0;
  int turn = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 300; x < 480; ++x) {
      yellow += ScreenPixel(screen, x, y + 10) == 0xFFFF00u ? 1 : 0;
      turn += ScreenPixel(screen, x, y) == 0x8080FFu ? 1 : 0;
    }
  }
  EXPECT_GT(yellow, 5);
  EXPECT_GT(turn, 20);
  // Esc starts afresh: a new board scene (it may take the old one's address).
  const int64_t generation = driver_.sceneGeneration();
  driver_.TapKey(kKeyEscape);
  EXPECT_NE(dynamic_cast<Board*>(driver_.scene()), nullptr);
  EXPECT_EQ(driver_.sceneGeneration(), generation + 1);
}

TEST_F(GameTest, BoardPiecesWalkOverHeightsFightAndShareTheTurnsSteps) {
  Board* board = OpenBoard(driver_);
  ASSERT_NE(board, nullptr);
  board->map.Tile(2, 4).height = 1;  // up one level, then down again

  // Player 1's kind 2 walks two steps down.
  CursorTo(driver_, board, 2, 3);
  driver_.TapKey(kKeySpace);
  ASSERT_EQ(board->state, Board::kModeMove);
  EXPECT_EQ(board->map.Tile(2, 3).chosen, 1);
  CursorTo(driver_, board, 2, 5);
  PlainDrawState();
  const std::vector<uint32_t> reach = driver_.StepAndReadScreen();
  ASSERT_TRUE(WriteScreenPng(ScreenshotPath("board_test_reach.png"), reach, kScreenWidth, kScreenHeight));
  // The reach colour on a tile it can end on and on an enemy's, none on a
  // tile of its own player's.
  const CBoard_MapParts& target = board->map.Tile(2, 5);
  EXPECT_EQ(ScreenPixel(reach, static_cast<int>(target.screenX) - 15, static_cast<int>(target.screenY) + 15),
            0xC4C4FFu);
  EXPECT_TRUE(Reached(board->map, 3, 4));
  EXPECT_FALSE(Reached(board->map, 1, 2));
  driver_.TapKey(kKeySpace);
  EXPECT_EQ(board->state, Board::kModeWalk);
  EXPECT_EQ(board->map.Tile(2, 3).occupant, kBoardNobody);
  ASSERT_GT(driver_.StepUntil([&] { return board->state == Board::kModeSelect; }, 300), 0);
  CBoard_Character& walker = *board->pieces[2];
  EXPECT_EQ(walker.cellX, 2);
  EXPECT_EQ(walker.cellY, 5);
  EXPECT_EQ(walker.positionX, target.positionX);
  EXPECT_EQ(walker.positionY, target.positionY);
  EXPECT_EQ(board->map.Tile(2, 5).occupant, kBoardPlayer1);
  EXPECT_EQ(board->stepsLeft, 3);

  // Another piece of the same player now reaches three steps, no more;
  // Backspace takes the choice back.
  CursorTo(driver_, board, 1, 2);
  driver_.TapKey(kKeySpace);
  ASSERT_EQ(board->state, Board::kModeMove);
  EXPECT_TRUE(Reached(board->map, 1, 5));
  EXPECT_FALSE(Reached(board->map, 1, 6));
  driver_.TapKey(kKeyBack);
  EXPECT_EQ(board->state, Board::kModeSelect);
  EXPECT_TRUE(Reach(board->map).empty());
  EXPECT_EQ(board->map.Tile(1, 2).chosen, 0);

  // Kind 2 beats kind 0: the enemy leaves the board.
  Move(driver_, board, 2, 5, 3, 4);
  CBoard_Character& beaten = *board->pieces[3];
  EXPECT_FALSE(beaten.OnBoard());
  EXPECT_EQ(beaten.positionX, 1024.0f);
  EXPECT_EQ(beaten.positionY, 600.0f);
  EXPECT_EQ(walker.cellX, 3);
  EXPECT_EQ(walker.cellY, 4);
  EXPECT_EQ(board->map.Tile(3, 4).occupant, kBoardPlayer1);
  EXPECT_EQ(board->stepsLeft, 1);

  // Left Ctrl ends the turn: player 2 with five steps.
  driver_.TapKey(kKeyLeftControl);
  EXPECT_EQ(board->currentSeat, kBoardPlayer2);
  EXPECT_EQ(board->stepsLeft, 5);
  // The same kinds meet: both leave, and the tile is empty.
  Move(driver_, board, 5, 6, 3, 4);
  EXPECT_FALSE(board->pieces[5]->OnBoard());
  EXPECT_FALSE(walker.OnBoard());
  EXPECT_EQ(board->map.Tile(3, 4).occupant, kBoardNobody);
  EXPECT_EQ(board->stepsLeft, 1);
  // Kind 1 onto kind 0 loses: the mover leaves, the tile stays player 1's.
  Place(board, 0, 4, 4);
  Move(driver_, board, 4, 5, 4, 4);
  EXPECT_FALSE(board->pieces[4]->OnBoard());
  EXPECT_TRUE(board->pieces[0]->OnBoard());
  EXPECT_EQ(board->map.Tile(4, 4).occupant, kBoardPlayer1);
  EXPECT_EQ(board->map.Tile(4, 5).occupant, kBoardNobody);
  EXPECT_EQ(board->stepsLeft, 0);

  const std::vector<uint32_t> screen = driver_.StepAndReadScreen();
  ASSERT_TRUE(WriteScreenPng(ScreenshotPath("board_test_fights.png"), screen, kScreenWidth, kScreenHeight));
  // No steps left: the count in red, and Space selects nothing.
  int red = 0;
  for (int y = 100; y < 116; ++y) {
    for (int x = 5; x < 100; ++x) red += ScreenPixel(screen, x, y) == 0xFF0000u ? 1 : 0;
  }
  EXPECT_GT(red, 20);
  CursorTo(driver_, board, 1, 2);
  board->currentSeat = kBoardPlayer1;
  driver_.TapKey(kKeySpace);
  EXPECT_EQ(board->state, Board::kModeSelect);
}

TEST_F(GameTest, BoardAMoveMayUseEveryStepLeft) {
  Board* board = OpenBoard(driver_);
  ASSERT_NE(board, nullptr);
  Move(driver_, board, 0, 1, 0, 6);
  EXPECT_EQ(board->pieces[0]->cellY, 6);
  EXPECT_EQ(board->stepsLeft, 0);
  EXPECT_EQ(board->map.Tile(0, 6).occupant, kBoardPlayer1);
  EXPECT_EQ(board->map.Tile(0, 1).occupant, kBoardNobody);
}

TEST_F(GameTest, BoardTabEditsTheTileUnderTheCursorAndReturns) {
  Board* board = OpenBoard(driver_);
  ASSERT_NE(board, nullptr);
  CursorTo(driver_, board, 7, 2);
  driver_.TapKey(kKeyTab);
  ASSERT_EQ(board->state, Board::kModeCreate);
  driver_.TapKey(kKeyPageUp);
  driver_.TapKey(kKeyPageUp);
  driver_.TapKey(kKeyPageDown);
  driver_.TapKey(kKeyNumPad[7]);
  EXPECT_EQ(board->map.Tile(7, 2).height, 1);
  EXPECT_EQ(board->map.Tile(7, 2).terrain, 7);
  // The cursor moves in the editor too, and stays on the map.
  for (int i = 0; i < 3; ++i) driver_.TapKey(kKeyRight);
  EXPECT_EQ(board->map.cursorX, 8);
  driver_.TapKey(kKeyNumPad[0]);
  driver_.TapKey(kKeyPageDown);
  EXPECT_EQ(board->map.Tile(8, 2).terrain, 0);
  EXPECT_EQ(board->map.Tile(8, 2).height, 0);
  PlainDrawState();
  const std::vector<uint32_t> screen = driver_.StepAndReadScreen();
  ASSERT_TRUE(WriteScreenPng(ScreenshotPath("board_test_create.png"), screen, kScreenWidth, kScreenHeight));
  driver_.TapKey(kKeyTab);
  EXPECT_EQ(board->state, Board::kModeSelect);
}

}  // namespace
