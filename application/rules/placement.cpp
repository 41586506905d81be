/*
 * Decides which corners, edges and cells may take a piece, and changes them. The Find functions
 * rewrite the candidate flags on the board. The place, upgrade, break, move and set operations
 * accept a hit site only when its flag is set and its own tests pass, unless forced, so a finder
 * must run before any unforced operation. Each success changes an owner, level, port or panel and
 * queues the push sound. LongestBypass walks the seat's own edges depth first, and GiveStartEnergy
 * launches tokens from the panels around an opening corner.
 */
#include "application/rules/placement.h"

#include <algorithm>


namespace {

// An unowned site (kNoSeat) belongs to no other seat, so it never counts here.
bool OwnedByOther(int owner, int seat) { return owner != kNoSeat && owner != seat; }

// True when a corner of another seat than the given one lies next to the edge.
bool ForeignCornerAt(const GameState& game, int edge, int seat) {
  for (int c : game.board.edgeCorners[edge]) {
    if (OwnedByOther(game.board.corners[c].owner, seat)) return true;
  }
  return false;
}

// The distance rule: no power spot next to an occupied corner.
void UnflagNearOccupied(GameState& game) {
  Board& b = game.board;
  for (int c = 0; c < kCornerCount; ++c) {
    // Only corners with a non-negative owner count as occupied; each one unflags every corner in
    // its neighbour list.
    if (b.corners[c].owner < 0) continue;
    for (int d : b.cornerCorners[c]) b.corners[d].candidate = false;
  }
}

void UnflagOccupiedEdges(GameState& game) {
  for (BoardEdge& e : game.board.edges) {
    if (e.owner != kNoSeat) e.candidate = false;
  }
}

void Success(GameState& game) { game.sounds.push_back(kSoundMousePush); }

}  // namespace

bool PlaceBypass(GameState& game, int seat, int x, int y, bool force) {
  const int i = game.board.HitEdge(x, y);
  if (i < 0 || !IsSeat(seat)) return false;
  BoardEdge& edge = game.board.edges[i];
  // Unforced, the edge must be active, flagged by a finder and still unowned; forced, any hit edge
  // is taken over, whoever held it.
  if (!force && (!edge.active || !edge.candidate || edge.owner != kNoSeat)) return false;
  edge.owner = seat;
  // All edge flags drop after a placement, so a second bypass needs a fresh finder call.
  ClearEdgeCandidates(game);
  Success(game);
  return true;
}

bool RemoveBypass(GameState& game, int seat, int x, int y, bool force) {
  const int i = game.board.HitEdge(x, y);
  if (i < 0) return false;
  BoardEdge& edge = game.board.edges[i];
  // Unforced removal takes only another seat's edge; forced removal clears any hit edge, even an
  // unowned one.
  if (!force && (!edge.active || !edge.candidate || !OwnedByOther(edge.owner, seat))) return false;
  edge.owner = kNoSeat;
  Success(game);
  return true;
}

bool PlacePowerSpot(GameState& game, int seat, int x, int y, bool force) {
  const int i = game.board.HitCorner(x, y);
  if (i < 0 || !IsSeat(seat)) return false;
  BoardCorner& corner = game.board.corners[i];
  // A free corner must also carry no character, not only no owner.
  if (!force && (!corner.active || !corner.candidate || corner.owner != kNoSeat || corner.ownerCharacter != -1)) {
    return false;
  }
  corner.owner = seat;
  // The character is stored at placement; UpgradePowerSpot later requires it to match the seat's
  // current character.
  corner.ownerCharacter = game.Character(seat);
  corner.level = kLevelPowerSpot;
  game.board.RecordBuilding(i);
  Success(game);
  return true;
}

bool UpgradePowerSpot(GameState& game, int seat, int x, int y, bool force) {
  const int i = game.board.HitCorner(x, y);
  if (i < 0 || !IsSeat(seat)) return false;
  BoardCorner& corner = game.board.corners[i];
  if (!force && (!corner.active || !corner.candidate || corner.owner != seat ||
                 corner.ownerCharacter != game.Character(seat) || corner.level != kLevelPowerSpot)) {
    return false;
  }
  corner.level = kLevelHighPowerSpot;
  game.board.RecordBuilding(i);
  // Clearing the corner flags stops a second upgrade until FindHighPowerSpots runs again.
  ClearCornerCandidates(game);
  Success(game);
  return true;
}

bool BreakPort(GameState& game, int seat, int x, int y, bool force) {
  const int i = game.board.HitCorner(x, y);
  if (i < 0) return false;
  BoardCorner& corner = game.board.corners[i];
  // Whether the corner has a port at all is left to the flag that FindBreakablePorts sets.
  if (!force && (!corner.active || !corner.candidate || corner.owner == seat)) return false;
  corner.portKind = kPortNone;
  Success(game);
  return true;
}

bool MoveProtagonist(GameState& game, int x, int y, bool force) {
  const int i = game.board.HitCell(x, y);
  if (i < 0) return false;
  BoardCell& cell = game.board.cells[i];
  if (!force && (!cell.active || !cell.moveCandidate)) return false;
  // Every cell is cleared first, so the protagonist stands on one cell at most.
  for (BoardCell& c : game.board.cells) c.protagonist = 0;
  cell.protagonist = game.protagonistKind;
  Success(game);
  return true;
}

bool SetPanelElement(GameState& game, int x, int y, bool force, int element) {
  const int i = game.board.HitCell(x, y);
  // The element is checked even when forced, since it is written into the cell.
  if (i < 0 || !IsElement(element)) return false;
  BoardCell& cell = game.board.cells[i];
  if (!force && (!cell.active || !cell.elementCandidate)) return false;
  cell.kind = element;
  Success(game);
  return true;
}

void FindInitialPowerSpots(GameState& game) {
  // Every active corner starts as a candidate; the distance rule then strikes those beside
  // occupied corners.
  for (BoardCorner& c : game.board.corners) c.candidate = c.active;
  UnflagNearOccupied(game);
}

int FindPowerSpots(GameState& game, int seat) {
  Board& b = game.board;
  ClearCornerCandidates(game);
  for (int e = 0; e < kEdgeCount; ++e) {
    if (b.edges[e].owner != seat) continue;
    // Both end corners of each of the seat's edges qualify, if active.
    for (int c : b.edgeCorners[e]) b.corners[c].candidate = b.corners[c].active;
  }
  UnflagNearOccupied(game);
  return CountCornerCandidates(game);
}

int FindHighPowerSpots(GameState& game, int seat) {
  ClearCornerCandidates(game);
  for (BoardCorner& c : game.board.corners) {
    // Only the seat's own active corners at power spot level can be upgraded.
    if (c.owner == seat && c.level == kLevelPowerSpot) c.candidate = c.active;
  }
  return CountCornerCandidates(game);
}

int FindBypasses(GameState& game, int seat) {
  Board& b = game.board;
  ClearEdgeCandidates(game);
  for (int c = 0; c < kCornerCount; ++c) {
    if (b.corners[c].owner != seat) continue;
    // Edges touching one of the seat's corners qualify.
    for (int e : b.cornerEdges[c]) b.edges[e].candidate = b.edges[e].active;
  }
  for (int s = 0; s < kEdgeCount; ++s) {
    if (b.edges[s].owner != seat) continue;
    // Edges adjoining one of the seat's edges qualify.
    for (int e : b.edgeEdges[s]) b.edges[e].candidate = b.edges[e].active;
    // A chain does not pass another seat's power spot.
    for (int c : b.edgeCorners[s]) {
      if (!OwnedByOther(b.corners[c].owner, seat)) continue;
      for (int e : b.cornerEdges[c]) b.edges[e].candidate = false;
    }
  }
  // Occupied edges are struck last, whichever rule flagged them.
  UnflagOccupiedEdges(game);
  return CountEdgeCandidates(game);
}

void FindInitialBypasses(GameState& game, int seat) {
  Board& b = game.board;
  ClearEdgeCandidates(game);
  for (int c = 0; c < kCornerCount; ++c) {
    if (b.corners[c].owner != seat) continue;
    const bool hasOwnEdge = std::any_of(b.cornerEdges[c].begin(), b.cornerEdges[c].end(),
                                        [&](int e) { return b.edges[e].owner == seat; });
    // A corner that already has one of the seat's edges is skipped, so only an opening spot
    // without a bypass yet offers edges.
    if (hasOwnEdge) continue;
    for (int e : b.cornerEdges[c]) b.edges[e].candidate = b.edges[e].active;
  }
  // Corner flags are dropped here, so no power spot stays selectable while the opening bypass is
  // chosen.
  ClearCornerCandidates(game);
  UnflagOccupiedEdges(game);
}

int FindBreakableBypasses(GameState& game, int seat) {
  int count = 0;
  for (BoardEdge& e : game.board.edges) {
    e.candidate = false;
    // The count takes in every edge of another seat, active or not; only the flag depends on
    // activity.
    if (!OwnedByOther(e.owner, seat)) continue;
    e.candidate = e.active;
    ++count;
  }
  return count;
}

int FindBreakablePorts(GameState& game, int seat) {
  int count = 0;
  for (BoardCorner& c : game.board.corners) {
    c.candidate = false;
    // A port on an unowned corner qualifies too, since its owner differs from the seat.
    if (c.owner == seat || c.portKind == kPortNone) continue;
    c.candidate = c.active;
    ++count;
  }
  return count;
}

void FindElementPanels(GameState& game, int element) {
  for (BoardCell& cell : game.board.cells) {
    // A panel qualifies when its setup kind is below kPortGeneral, it is active, and it is not
    // already of the element.
    cell.elementCandidate = cell.setupKind < kPortGeneral && cell.kind != element && cell.active;
  }
}

void FindProtagonistCells(GameState& game) {
  for (BoardCell& cell : game.board.cells) {
    // The protagonist == 0 test leaves out the cell it stands on.
    cell.moveCandidate = cell.active && CellOpensSites(cell.kind) && cell.protagonist == 0;
  }
}

void ClearCornerCandidates(GameState& game) {
  for (BoardCorner& c : game.board.corners) c.candidate = false;
}

void ClearEdgeCandidates(GameState& game) {
  for (BoardEdge& e : game.board.edges) e.candidate = false;
}

void ClearCellCandidates(GameState& game) {
  for (BoardCell& cell : game.board.cells) {
    cell.elementCandidate = false;
    cell.moveCandidate = false;
  }
}

int CountCornerCandidates(const GameState& game) {
  int n = 0;
  // Counts only flags on active sites.
  for (const BoardCorner& c : game.board.corners) n += (c.candidate && c.active) ? 1 : 0;
  return n;
}

int CountEdgeCandidates(const GameState& game) {
  int n = 0;
  for (const BoardEdge& e : game.board.edges) n += (e.candidate && e.active) ? 1 : 0;
  return n;
}

namespace {

// Depth-first search over chains of edges. visited marks edges that may not join the chain: those
// not owned by the seat and those already on the current path.
struct BypassSearch {
  const GameState& game;
  int seat;
  std::array<bool, kEdgeCount> visited{};

  int Extend(int cur, int prev, int depth) {
    const Board& b = game.board;
    int result = depth;
    for (int e : b.edgeEdges[cur]) {
      if (visited[e]) continue;
      // An edge that also adjoins prev meets cur at the corner shared with prev, so taking it
      // would branch at that corner instead of extending the chain.
      if (std::find(b.edgeEdges[prev].begin(), b.edgeEdges[prev].end(), e) != b.edgeEdges[prev].end()) continue;
      if (ForeignCornerAt(game, e, seat)) {
        // An edge at another seat's corner adds one to the length but the chain ends there.
        result = std::max(result, depth + 1);
        continue;
      }
      visited[e] = true;
      result = std::max(result, Extend(e, cur, depth + 1));
      // Unmarking on return lets other paths reuse the edge.
      visited[e] = false;
    }
    return result;
  }
};

}  // namespace

int LongestBypass(const GameState& game, int seat) {
  const Board& b = game.board;
  BypassSearch search{game, seat, {}};
  // Edges not owned by the seat start visited, so the search never leaves the seat's own edges.
  for (int e = 0; e < kEdgeCount; ++e) search.visited[e] = b.edges[e].owner != seat;
  // Starts at 1, so a seat without any edge still reports 1.
  int best = 1;
  for (int s = 0; s < kEdgeCount; ++s) {
    if (b.edges[s].owner != seat) continue;
    search.visited[s] = true;
    int local = 1;
    for (int e : b.edgeEdges[s]) {
      if (search.visited[e]) continue;
      if (ForeignCornerAt(game, e, seat)) {
        local = std::max(local, 2);
        continue;
      }
      search.visited[e] = true;
      // Depth 2 counts the start edge and e. Example: three own edges in a straight line A, B, C,
      // starting at A: B is taken at depth 2, C is then reached at depth 3, and best becomes 3.
      local = std::max(local, search.Extend(e, s, 2));
      search.visited[e] = false;
    }
    best = std::max(best, local);
    search.visited[s] = false;
  }
  return best;
}

void GiveStartEnergy(GameState& game, int seat, int corner) {
  // A corner index outside the board gives nothing.
  if (corner < 0 || corner >= kCornerCount) return;
  const Board& b = game.board;
  for (int i : b.cornerCells[corner]) {
    const BoardCell& cell = b.cells[i];
    // Each element panel next to the corner sends exactly one token; the other cells send none.
    if (IsElement(cell.kind)) game.LaunchEnergyToken(seat, cell.x, cell.y, cell.kind);
  }
}
