/*
 * Lays out the 9 x 9 tiles on the slanted grid, keeps their camera and screen positions in step,
 * and draws them under column letters and row numbers. It also runs the two depth-first searches,
 * FloodReach and FindPath, which both walk through ForEachStep. ForEachStep offers each passable
 * neighbour of a tile. The visited marks hold only the tiles on the current branch, so one tile
 * may be reached along several routes. A route is written into scratchPath, indexed by the steps
 * left, and copied to path when it reaches the target with more steps to spare than any route
 * before it.
 */
#include "application/scenes/board_prototype_map.h"

#include <cstring>

#include "application/framework/game_draw.h"
#include "runtime/runtime.h"

namespace {

// Tile (x, y) stands at (kOriginX + 50x - 10y, kOriginY + 5x + 50y): rows
// lean left, columns drop a little, so the flat boxes read as a slanted
// board.
constexpr float kOriginX = 432.0f;
constexpr float kOriginY = 70.0f;
constexpr float kColumnStepX = 50.0f;
constexpr float kColumnStepY = 5.0f;
constexpr float kRowStepX = -10.0f;
constexpr float kRowStepY = 50.0f;
// The labels stand one tile's distance outside the grid.
constexpr float kLabelOffset = 50.0f;
// A step climbs at most one level and drops any height.
constexpr int kMaxClimb = 1;

}  // namespace

template <typename Step>
void CBoard_Map::ForEachStep(int x, int y, int steps, Step step) {
  // With no steps left no neighbour is offered, which is what ends both recursions.
  if (steps <= 0) return;
  for (int direction = kDirectionUp; direction <= kDirectionLeft; ++direction) {
    int nx = 0;
    int ny = 0;
    Neighbour(x, y, direction, &nx, &ny);
    if (Passable(x, y, nx, ny)) step(direction, nx, ny);
  }
}

void CBoard_Map::Reset() {
  for (int x = 0; x < kBoardSize; ++x) {
    for (int y = 0; y < kBoardSize; ++y) {
      CBoard_MapParts& tile = Tile(x, y);
      tile.Reset();
      tile.Init();
      // Example: tile (2, 3) stands at (432 + 100 - 30, 70 + 10 + 150) = (502, 230).
      tile.positionX = kOriginX + kColumnStepX * x + kRowStepX * y;
      tile.positionY = kOriginY + kColumnStepY * x + kRowStepY * y;
      tile.terrain = 1;
      tile.height = 0;
    }
  }
  std::memset(visited, 0, sizeof visited);
  std::memset(path, 0, sizeof path);
  std::memset(scratchPath, 0, sizeof scratchPath);
  bestRemaining = 0;
  cursorX = cursorY = 0;
}

void CBoard_Map::Update() {
  for (CBoard_MapParts& tile : tiles) {
    tile.cameraX = cameraX;
    tile.cameraY = cameraY;
    // The hit test inside Update uses the screen position from the previous frame.
    // UpdateScreenPosition then moves the tile and clears its cursor mark through OnPositioned, so
    // the cursor must be set again after this loop.
    tile.Update();
    tile.UpdateScreenPosition();
  }
}

void CBoard_Map::Draw() {
  const uint32_t yellow = GetColor(255, 255, 0);
  for (int x = 0; x < kBoardSize; ++x) {
    const CBoard_MapParts& tile = Tile(x, 0);
    DrawFormatString(static_cast<int>(tile.screenX), static_cast<int>(tile.screenY - kLabelOffset), yellow, "%c",
                     'A' + x);
  }
  for (int y = 0; y < kBoardSize; ++y) {
    const CBoard_MapParts& tile = Tile(0, y);
    DrawFormatString(static_cast<int>(tile.screenX - kLabelOffset), static_cast<int>(tile.screenY), yellow, "%d",
                     y + 1);
  }
  for (CBoard_MapParts& tile : tiles) tile.Draw();
}

void CBoard_Map::Neighbour(int x, int y, int direction, int* nx, int* ny) {
  *nx = x;
  *ny = y;
  // Up lowers y and down raises it. Any other direction, kDirectionNone included, leaves (nx, ny)
  // on the starting cell.
  switch (direction) {
    case kDirectionUp:
      *ny = y - 1;
      break;
    case kDirectionRight:
      *nx = x + 1;
      break;
    case kDirectionDown:
      *ny = y + 1;
      break;
    case kDirectionLeft:
      *nx = x - 1;
      break;
    default:
      break;
  }
}

bool CBoard_Map::Passable(int ax, int ay, int bx, int by) const {
  if (!InBounds(ax, ay) || !InBounds(bx, by)) return false;
  // A tile already on the current branch is refused, so a route never loops back on itself.
  if (visited[kBoardSize * bx + by]) return false;
  const CBoard_MapParts& to = Tile(bx, by);
  // With kMaxClimb 1, a tile of height 2 leads onto a height of 3 or less but not onto 4; a drop
  // of any size is allowed.
  return to.terrain != 0 && to.height < Tile(ax, ay).height + kMaxClimb + 1;
}

bool CBoard_Map::Walkable(int x, int y, int player) const {
  const int occupant = Tile(x, y).occupant;
  return occupant == kBoardNobody || occupant == player;
}

void CBoard_Map::ClearMarks() {
  for (CBoard_MapParts& tile : tiles) {
    tile.chosen = 0;
    tile.reachColour = 0;
  }
}

void CBoard_Map::FloodReach(int x, int y, int player, int steps) {
  if (!InBounds(x, y)) return;
  std::memset(visited, 0, sizeof visited);
  // Steps are capped at kBoardPathLength - 1 (29), the same cap FindPath uses so that Search's
  // scratchPath[steps] stays inside the array.
  Flood(x, y, player, steps < kBoardPathLength ? steps : kBoardPathLength - 1);
}

void CBoard_Map::Flood(int x, int y, int player, int steps) {
  // The tile is marked on entry and cleared on exit, so only the tiles on this branch block a
  // step.
  visited[kBoardSize * x + y] = 1;
  ForEachStep(x, y, steps, [&](int, int nx, int ny) {
    if (Walkable(nx, ny, player)) Flood(nx, ny, player, steps - 1);
    // An enemy's tile is coloured but not entered. The player's own tiles are passed through but
    // never coloured. Empty tiles are both entered and coloured.
    if (Tile(nx, ny).occupant != player) Tile(nx, ny).reachColour = GetColor(196, 196, 255);
  });
  visited[kBoardSize * x + y] = 0;
}

bool CBoard_Map::FindPath(int x, int y, int toX, int toY, int player, int steps) {
  std::memset(visited, 0, sizeof visited);
  std::memset(path, 0, sizeof path);
  std::memset(scratchPath, 0, sizeof scratchPath);
  // No route found yet: a destination reached with no step to spare still
  // beats this.
  bestRemaining = -1;
  // Out-of-bounds ends leave bestRemaining at -1, so the call returns false.
  if (InBounds(x, y) && InBounds(toX, toY)) {
    Search(x, y, toX, toY, player, steps < kBoardPathLength ? steps : kBoardPathLength - 1);
  }
  if (bestRemaining >= 0) return true;
  bestRemaining = 0;
  return false;
}

void CBoard_Map::Search(int x, int y, int toX, int toY, int player, int steps) {
  visited[kBoardSize * x + y] = 1;
  ForEachStep(x, y, steps, [&](int direction, int nx, int ny) {
    scratchPath[steps] = direction;
    // The strict > keeps the first route found among those with equal steps left. Example: with 5
    // steps and the target two steps away, the two steps sit in scratchPath[5] and scratchPath[4],
    // and bestRemaining becomes 3.
    if (nx == toX && ny == toY && steps - 1 > bestRemaining) {
      // Every entry below this step is 0 (each deeper step clears its own
      // on the way back), so the kept route ends here.
      std::memcpy(path, scratchPath, sizeof path);
      bestRemaining = steps - 1;
    }
    // The search goes on past the target when the target is walkable. Only a later arrival with
    // more steps to spare replaces the kept route.
    if (Walkable(nx, ny, player)) Search(nx, ny, toX, toY, player, steps - 1);
    // Clearing the entry on the way back keeps the zeros that end every copied route.
    scratchPath[steps] = kDirectionNone;
  });
  visited[kBoardSize * x + y] = 0;
}
