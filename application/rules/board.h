// The board model: 49 hexagonal cells in a 7 x 7 array, 98 corner sites for
// power spots, 147 edge sites for bypasses and 9 ports. The board keeps no
// neighbour tables: every site has a screen position, and two sites belong
// together when their positions lie closer than the neighbour radius, so the
// layout below is part of the rules. Corners 2i and 2i + 1 and edges 3i to
// 3i + 2 belong to cell i. Drawing lives in the board pieces; this is the
// state the rules read and write.
#pragma once

#include <array>
#include <vector>

#include "application/rules/game_constants.h"

constexpr int kCellCount = 49;
constexpr int kCornerCount = 98;
constexpr int kEdgeCount = 147;
constexpr int kPortCount = 9;
constexpr int kCellCornerSlots = 6;
constexpr float kBoardScale = 1.25f;

// What the front end chose for the board: a panel kind and a number chip per
// cell, a port kind per corner, and the protagonist kind, which starts on
// the cell with chip 7.
struct BoardSetup {
  std::array<int, kCellCount> kinds{};
  std::array<int, kCellCount> chips{};
  std::array<int, kCornerCount> cornerPorts{};
  int protagonistKind = kProtagonistDouble;
};

// One of a cell's six corners as the cell itself keeps it: the yield reads
// these and never the corner sites.
struct CornerSlot {
  int x = 0;
  int y = 0;
  int owner = kNoSeat;
  int level = kLevelNone;
  bool valid = false;
};

struct BoardCell {
  int x = 0;
  int y = 0;
  int hitRadius = 40;
  float scale = 1.0f;
  int kind = 0;       // the element it yields now (0..4), or 7, 8, 9
  int setupKind = 0;  // the kind it was set up with
  int chip = 0;
  int protagonist = 0;  // protagonist kind standing here, 0 none
  bool active = false;
  bool highlight = false;
  bool elementCandidate = false;
  bool moveCandidate = false;
  int entryDelay = 0;  // negative while the panel is still to drop in
  std::array<CornerSlot, kCellCornerSlots> slots{};
};

struct BoardCorner {
  int x = 0;
  int y = 0;
  int hitRadius = 10;
  bool active = false;
  bool candidate = false;
  int level = kLevelNone;
  int owner = kNoSeat;
  int ownerCharacter = -1;
  int portKind = 0;
};

struct BoardEdge {
  int x = 0;
  int y = 0;
  int hitRadius = 10;
  int angle = 45;
  bool active = false;
  bool candidate = false;
  int owner = kNoSeat;
};

struct BoardPort {
  int x = 0;
  int y = 0;
  int kind = kPortNone;
};

class Board {
 public:
  // Lays the board out from the set-up at the given scale (1.25 in play).
  void Layout(const BoardSetup& setup, float scale = kBoardScale);

  // Two positions are neighbours when their squared distance is below the
  // neighbour radius squared (trunc(50 x scale), 62 at 1.25).
  bool AreNeighbours(int x1, int y1, int x2, int y2) const;
  int NeighbourRadius() const { return neighbourRadius_; }

  // The first site in index order whose hit circle holds the point, or -1.
  int HitCell(int x, int y) const;
  int HitCorner(int x, int y) const;
  int HitEdge(int x, int y) const;

  // Every cell's valid corner slots within the corner's hit radius take the
  // corner's owner and level.
  void RecordBuilding(int corner);

  // The cell the protagonist stands on, or -1.
  int ProtagonistCell() const;

  int ActiveCornerCount() const;
  int ActiveEdgeCount() const;

  std::array<BoardCell, kCellCount> cells{};
  std::array<BoardCorner, kCornerCount> corners{};
  std::array<BoardEdge, kEdgeCount> edges{};
  std::array<BoardPort, kPortCount> ports{};
  float scale = kBoardScale;

  // The distance rule worked out once for the laid-out board (the sites
  // never move): for each site, the sites of each kind within the neighbour
  // radius, itself included, in index order.
  std::array<std::vector<int>, kEdgeCount> edgeEdges;
  std::array<std::vector<int>, kEdgeCount> edgeCorners;
  std::array<std::vector<int>, kCornerCount> cornerEdges;
  std::array<std::vector<int>, kCornerCount> cornerCorners;
  std::array<std::vector<int>, kCornerCount> cornerCells;

 private:
  int neighbourRadius_ = 62;
};

inline bool CellOpensSites(int kind) { return kind != kPanelInert && kind != kPanelBorder; }
