/*
 * Decides the CPU seat's action and its placements. CpuChooseBuild prefers a high power spot, then
 * a power spot, then a bypass, then an exchange, and pays a building's cost before returning; the
 * pick functions choose at random among sites flagged as candidates.
 */
#include "application/rules/cpu_player.h"

#include <vector>

#include "application/rules/buy_rules.h"
#include "application/rules/placement.h"
#include "runtime/runtime.h"

namespace {

int PickFrom(const std::vector<int>& items) {
  if (items.empty()) return -1;
  // The index is drawn with an upper bound of size minus one, the same form the dice use for their
  // faces.
  return items[static_cast<size_t>(GetRandom(static_cast<int>(items.size()) - 1))];
}

// The order in which the CPU looks for an element it has none of.
constexpr int kExchangeOrder[] = {kEarth, kWood, kMetal, kFire};

}  // namespace

CpuBuild CpuChooseBuild(GameState& game, int seat) {
  CpuBuild build;
  if (game.actionMode == 1) {
    build.kind = CpuBuild::kRoll;
    return build;
  }
  PlayerStatus& p = game.players[seat];
  build.kind = CpuBuild::kBuy;
  if (FindHighPowerSpots(game, seat) > 0 && p.powerSpots > 0 && p.highPowerSpots < kMaxHighPowerSpots &&
      p.CanPay(kCostHighPowerSpot)) {
    p.Pay(kCostHighPowerSpot);
    build.buyChoice = kBuyHighPowerSpot;
    return build;
  }
  // Only the counts from the searches decide here; the corner flags are cleared before and after
  // counting.
  ClearCornerCandidates(game);
  if (p.powerSpots < kMaxPowerSpots) {
    const int corners = FindPowerSpots(game, seat);
    ClearCornerCandidates(game);
    if (corners >= 1) {
      if (CanAffordPowerSpot(p)) {
        p.Pay(kCostPowerSpot);
        build.buyChoice = kBuyPowerSpot;
        return build;
      }
    } else if (p.CanPay(kCostBypass) && FindBypasses(game, seat) > 0) {
      ClearEdgeCandidates(game);
      p.Pay(kCostBypass);
      build.buyChoice = kBuyBypass;
      return build;
    }
    // Nothing is paid for an exchange here. At the power-spot maximum this whole step is skipped
    // and the turn ends.
    const int wanted = CpuExchangeWanted(p);
    if (wanted >= 0) {
      build.buyChoice = kBuyExchangeFirst + wanted;
      return build;
    }
  }
  build.kind = CpuBuild::kEndTurn;
  return build;
}

int CpuExchangeWanted(const PlayerStatus& player) {
  bool surplus = false;
  // Surplus means strictly above the rate; an element at exactly its rate does not count.
  for (int e = 0; e < kElementCount; ++e) surplus = surplus || player.energy[e] > player.EffectiveRate(e);
  if (!surplus) return -1;
  for (int e : kExchangeOrder) {
    if (player.energy[e] == 0) return e;
  }
  return -1;
}

int CpuScarcestElement(const PlayerStatus& player) {
  int scarcest = 0;
  for (int e = 1; e < kElementCount; ++e) {
    // The strict comparison keeps the lowest index among equals: energies 2, 0, 3, 0, 1 give 1.
    if (player.energy[e] < player.energy[scarcest]) scarcest = e;
  }
  return scarcest;
}

int CpuPickCorner(const GameState& game) {
  std::vector<int> candidates;
  for (int c = 0; c < kCornerCount; ++c) {
    // Both flags must hold, so a flagged site outside the board's extent is never picked.
    if (game.board.corners[c].candidate && game.board.corners[c].active) candidates.push_back(c);
  }
  return PickFrom(candidates);
}

int CpuPickEdge(const GameState& game) {
  std::vector<int> candidates;
  for (int e = 0; e < kEdgeCount; ++e) {
    if (game.board.edges[e].candidate && game.board.edges[e].active) candidates.push_back(e);
  }
  return PickFrom(candidates);
}

int CpuPickProtagonistCell(const GameState& game) {
  std::vector<int> candidates;
  for (int i = 0; i < kCellCount; ++i) {
    if (game.board.cells[i].moveCandidate && game.board.cells[i].active) candidates.push_back(i);
  }
  return PickFrom(candidates);
}
