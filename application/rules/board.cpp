/*
 * Lays out the board's cells, corner and edge sites and ports at a scale, then derives from those
 * positions which sites neighbour which. Layout has to run before the other methods, since the hit
 * tests, RecordBuilding and the neighbour lists all read the positions and radii it stores. Sites
 * turn active only near a cell that opens sites, so the board's extent follows from the set-up's
 * kinds.
 */
#include "application/rules/board.h"

namespace {

// Layout in unscaled units: the cell grid, the corner and edge offsets from
// a cell's centre, the hit radii, the radius within which a land cell opens
// its sites and the neighbour radius.
constexpr float kCellStepX = 68.0f;
constexpr float kCellStepY = 80.0f;
constexpr float kCellSkewY = 40.0f;
constexpr int kBoardCentreX = 512;
constexpr int kBoardTopY = 160;
constexpr int kCellHitRadius = 40;
constexpr int kSiteHitRadius = 10;
constexpr float kCornerDx = 23.0f;
constexpr float kCornerDy = 40.0f;
constexpr float kEdgeDx = 34.0f;
constexpr float kEdgeDy = 20.0f;
constexpr float kSiteRadius = 48.0f;
constexpr float kNeighbourRadius = 50.0f;
constexpr int kEntryDelayStart = -56;
constexpr int kEntryDelayStep = 24;

// The nine ports: the border cell each stands on and its kind.
struct PortPlace {
  int cell;
  int kind;
};
// Cell indices into the 7 x 7 array; Layout places each port at that cell's centre.
constexpr std::array<PortPlace, kPortCount> kPortTable = {{
    {7, kWood}, {1, kEarth}, {3, kPortGeneral}, {19, kPortGeneral}, {34, kFire},
    {48, kPortGeneral}, {46, kWater}, {37, kMetal}, {21, kPortGeneral},
}};

// Stored positions are formed in floating point and truncated toward zero.
int Trunc(float value) { return static_cast<int>(value); }

int SquaredDistance(int x1, int y1, int x2, int y2) {
  const int dx = x1 - x2;
  const int dy = y1 - y2;
  return dx * dx + dy * dy;
}

}  // namespace

void Board::Layout(const BoardSetup& setup, float boardScale) {
  scale = boardScale;
  const float s = boardScale;
  // Set before anything else because the neighbour lists at the end of Layout read it through
  // AreNeighbours.
  neighbourRadius_ = Trunc(kNeighbourRadius * s);
  int delay = kEntryDelayStart;
  for (int i = 0; i < kCellCount; ++i) {
    const int u = i / kBoardSide;
    const int v = i % kBoardSide;
    BoardCell& cell = cells[i];
    cell = BoardCell{};
    // At scale 1.25, cell 0 (u 0, v 0) lands at (257, 160) and cell 24 (u 3, v 3) at (512, 310);
    // each column u is lifted by 40 x scale, which staggers the hexes.
    cell.x = Trunc(static_cast<float>(u - 3) * kCellStepX * s + kBoardCentreX);
    cell.y = Trunc(static_cast<float>(v) * kCellStepY * s + kBoardTopY - static_cast<float>(u) * kCellSkewY * s);
    cell.hitRadius = Trunc(kCellHitRadius * s);
    cell.scale = s;
    cell.kind = setup.kinds[i];
    cell.setupKind = setup.kinds[i];
    cell.chip = setup.chips[i];
    cell.active = cell.kind != kPanelBorder;
    cell.protagonist = cell.chip == 7 ? setup.protagonistKind : 0;
    if (CellOpensSites(cell.kind)) {
      // Cells that open sites get delays -56, -80, -104 and so on in index order, at any scale;
      // inert and border cells keep 0.
      cell.entryDelay = delay;
      delay -= kEntryDelayStep;
    }
    // The six corners the cell keeps, each offset truncated by itself.
    const int dx = Trunc(kCornerDx * s);
    // At 1.25 these are 28, 50 and 57.
    const int dy = Trunc(kCornerDy * s);
    const int dx2 = Trunc(2 * kCornerDx * s);
    const std::array<std::array<int, 2>, kCellCornerSlots> offsets = {
        {{-dx, -dy}, {-dx2, 0}, {-dx, dy}, {dx, dy}, {dx2, 0}, {dx, -dy}}};
    for (int k = 0; k < kCellCornerSlots; ++k) {
      // The slots of a border cell are not valid, so RecordBuilding never writes to them.
      cell.slots[k] = CornerSlot{cell.x + offsets[k][0], cell.y + offsets[k][1], kNoSeat, kLevelNone, cell.active};
    }

    const float cx = static_cast<float>(cell.x);
    const float cy = static_cast<float>(cell.y);
    BoardCorner& top = corners[2 * i];
    BoardCorner& left = corners[2 * i + 1];
    top = BoardCorner{};
    left = BoardCorner{};
    // Truncated after subtracting, so at 1.25 a cell at x 512 has its top corner at 483 while its
    // slot 0 sits at 484; RecordBuilding matches slots to corners by distance within the 12-unit
    // hit radius, which covers this gap.
    top.x = Trunc(cx - kCornerDx * s);
    top.y = Trunc(cy - kCornerDy * s);
    left.x = Trunc(cx - 2 * kCornerDx * s);
    left.y = cell.y;
    top.hitRadius = left.hitRadius = Trunc(kSiteHitRadius * s);
    top.portKind = setup.cornerPorts[2 * i];
    left.portKind = setup.cornerPorts[2 * i + 1];

    // Each cell owns the edge above it and the two on its left; at 1.25 they lie 50 and about 49
    // units from the centre.
    const std::array<std::array<float, 2>, 3> edgeOffsets = {{{0, -kCornerDy}, {-kEdgeDx, -kEdgeDy}, {-kEdgeDx, kEdgeDy}}};
    const std::array<int, 3> angles = {90, 30, -30};
    for (int k = 0; k < 3; ++k) {
      BoardEdge& edge = edges[3 * i + k];
      edge = BoardEdge{};
      edge.x = Trunc(cx + edgeOffsets[k][0] * s);
      edge.y = Trunc(cy + edgeOffsets[k][1] * s);
      edge.angle = angles[k];
      edge.hitRadius = Trunc(kSiteHitRadius * s);
    }
  }

  // The board's extent: the sites around every land cell.
  const int siteRadius = Trunc(kSiteRadius * s);
  const int siteRadius2 = siteRadius * siteRadius;
  for (const BoardCell& cell : cells) {
    if (!CellOpensSites(cell.kind)) continue;
    for (BoardCorner& corner : corners) {
      if (SquaredDistance(corner.x, corner.y, cell.x, cell.y) < siteRadius2) corner.active = true;
    }
    for (BoardEdge& edge : edges) {
      if (SquaredDistance(edge.x, edge.y, cell.x, cell.y) < siteRadius2) edge.active = true;
    }
  }

  for (int e = 0; e < kEdgeCount; ++e) {
    // Cleared first so that a second layout does not append to the old lists; every site lists
    // itself, since its distance to itself is 0.
    edgeEdges[e].clear();
    edgeCorners[e].clear();
    // Every pair is compared once per layout, and the lists keep index order because the inner
    // loops ascend.
    for (int f = 0; f < kEdgeCount; ++f) {
      if (AreNeighbours(edges[e].x, edges[e].y, edges[f].x, edges[f].y)) edgeEdges[e].push_back(f);
    }
    for (int c = 0; c < kCornerCount; ++c) {
      if (AreNeighbours(edges[e].x, edges[e].y, corners[c].x, corners[c].y)) edgeCorners[e].push_back(c);
    }
  }
  for (int c = 0; c < kCornerCount; ++c) {
    cornerEdges[c].clear();
    cornerCorners[c].clear();
    cornerCells[c].clear();
    for (int e = 0; e < kEdgeCount; ++e) {
      if (AreNeighbours(corners[c].x, corners[c].y, edges[e].x, edges[e].y)) cornerEdges[c].push_back(e);
    }
    for (int d = 0; d < kCornerCount; ++d) {
      if (AreNeighbours(corners[c].x, corners[c].y, corners[d].x, corners[d].y)) cornerCorners[c].push_back(d);
    }
    for (int i = 0; i < kCellCount; ++i) {
      if (AreNeighbours(corners[c].x, corners[c].y, cells[i].x, cells[i].y)) cornerCells[c].push_back(i);
    }
  }

  for (int p = 0; p < kPortCount; ++p) {
    const BoardCell& cell = cells[kPortTable[p].cell];
    ports[p] = BoardPort{cell.x, cell.y, kPortTable[p].kind};
  }
}

bool Board::AreNeighbours(int x1, int y1, int x2, int y2) const {
  return SquaredDistance(x1, y1, x2, y2) < neighbourRadius_ * neighbourRadius_;
}

int Board::HitCell(int x, int y) const {
  for (int i = 0; i < kCellCount; ++i) {
    const BoardCell& c = cells[i];
    if (SquaredDistance(x, y, c.x, c.y) < c.hitRadius * c.hitRadius) return i;
  }
  // The comparison is strict, so a point exactly on the rim misses.
  return -1;
}

int Board::HitCorner(int x, int y) const {
  for (int i = 0; i < kCornerCount; ++i) {
    const BoardCorner& c = corners[i];
    if (SquaredDistance(x, y, c.x, c.y) < c.hitRadius * c.hitRadius) return i;
  }
  return -1;
}

int Board::HitEdge(int x, int y) const {
  for (int i = 0; i < kEdgeCount; ++i) {
    const BoardEdge& e = edges[i];
    if (SquaredDistance(x, y, e.x, e.y) < e.hitRadius * e.hitRadius) return i;
  }
  return -1;
}

void Board::RecordBuilding(int corner) {
  const BoardCorner& c = corners[corner];
  const int r2 = c.hitRadius * c.hitRadius;
  for (BoardCell& cell : cells) {
    for (CornerSlot& slot : cell.slots) {
      // A corner is shared by the cells around it, so each of their slots near it takes the
      // building; distance, not index, picks the slot.
      if (slot.valid && SquaredDistance(slot.x, slot.y, c.x, c.y) < r2) {
        slot.owner = c.owner;
        slot.level = c.level;
      }
    }
  }
}

int Board::ProtagonistCell() const {
  for (int i = 0; i < kCellCount; ++i) {
    if (cells[i].protagonist != 0) return i;
  }
  return -1;
}

int Board::ActiveCornerCount() const {
  int n = 0;
  for (const BoardCorner& c : corners) n += c.active ? 1 : 0;
  return n;
}

int Board::ActiveEdgeCount() const {
  int n = 0;
  for (const BoardEdge& e : edges) n += e.active ? 1 : 0;
  return n;
}
