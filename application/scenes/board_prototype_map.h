// CBoard_Map: the prototype's 9 x 9 map of tiles, laid out as a slanted
// grid, with the map cursor and the two searches over it: the reach of a
// piece (the tiles it can end a move on) and the shortest route to one of
// them. A step goes up, right, down or left onto a passable tile (terrain
// not 0) at most one level higher than the tile it leaves; a piece passes
// tiles that are empty or its own player's and may end on an enemy's.
#pragma once

#include <cstdint>

#include "application/scenes/board_prototype_objects.h"

constexpr int kBoardSize = 9;
constexpr int kBoardTiles = kBoardSize * kBoardSize;
// Routes are stored by the steps left when each step is taken.
constexpr int kBoardPathLength = 30;

// Directions of a route; 0 ends it.
constexpr int kDirectionNone = 0;
constexpr int kDirectionUp = 1;
constexpr int kDirectionRight = 2;
constexpr int kDirectionDown = 3;
constexpr int kDirectionLeft = 4;

class CBoard_Map {
 public:
  virtual ~CBoard_Map() = default;

  // Every tile reset to terrain 1, height 0 at its place on the grid; the
  // searches' state and the cursor cleared.
  virtual void Reset();
  // Every tile's Update and screen position with the map's camera.
  virtual void Update();
  // The column letters, the row numbers and the tiles.
  virtual void Draw();

  static bool InBounds(int x, int y) { return x >= 0 && x < kBoardSize && y >= 0 && y < kBoardSize; }
  // Tile (x, y); (x, y) must be in bounds.
  CBoard_MapParts& Tile(int x, int y) { return tiles[kBoardSize * x + y]; }
  const CBoard_MapParts& Tile(int x, int y) const { return tiles[kBoardSize * x + y]; }
  // The cell one step in a direction away.
  static void Neighbour(int x, int y, int direction, int* nx, int* ny);

  // Whether a step from a to b may be taken on the current search.
  bool Passable(int ax, int ay, int bx, int by) const;
  // Marks every tile that the player's piece on (x, y) can end a move of
  // `steps` steps on with the reach colour.
  void FloodReach(int x, int y, int player, int steps);
  // The shortest route from (x, y) to (toX, toY) within `steps` steps into
  // `path` (the first found in the order up, right, down, left among the
  // shortest); bestRemaining holds the steps left at its end. False when
  // there is none.
  bool FindPath(int x, int y, int toX, int toY, int player, int steps);
  // Clears every tile's chosen flag and reach colour.
  void ClearMarks();

  int path[kBoardPathLength] = {};
  int bestRemaining = 0;
  int cursorX = 0;
  int cursorY = 0;
  float cameraX = 0.0f;
  float cameraY = 0.0f;
  CBoard_MapParts tiles[kBoardTiles];
  uint8_t visited[kBoardTiles] = {};
  int scratchPath[kBoardPathLength] = {};

 private:
  bool Walkable(int x, int y, int player) const;
  // Calls step(direction, x, y) for each passable neighbour, in the order
  // up, right, down, left, while steps remain.
  template <typename Step>
  void ForEachStep(int x, int y, int steps, Step step);
  void Flood(int x, int y, int player, int steps);
  void Search(int x, int y, int toX, int toY, int player, int steps);
};
