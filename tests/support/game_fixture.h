// Prepared states for the rules tests: the standard board of the mode
// select, transcribed here on its own, and helpers that put pieces and
// energies where a test wants them.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "application/rules/game_state.h"
#include "application/rules/placement.h"

inline BoardSetup StandardBoardForTest() {
  BoardSetup setup;
  constexpr int kinds[7][7] = {{9, 9, 9, 9, 9, 9, 9}, {9, 0, 4, 3, 9, 9, 9}, {9, 2, 1, 4, 1, 9, 9},
                               {9, 1, 2, 7, 3, 1, 9}, {9, 9, 3, 0, 2, 4, 9}, {9, 9, 9, 4, 3, 0, 9},
                               {9, 9, 9, 9, 9, 9, 9}};
  constexpr int chips[7][7] = {{0, 0, 0, 0, 0, 0, 0},  {0, 9, 12, 6, 0, 0, 0}, {0, 5, 10, 9, 11, 0, 0},
                               {0, 4, 8, 7, 3, 6, 0},  {0, 0, 3, 4, 5, 8, 0},  {0, 0, 0, 11, 2, 10, 0},
                               {0, 0, 0, 0, 0, 0, 0}};
  for (int u = 0; u < 7; ++u) {
    for (int v = 0; v < 7; ++v) {
      setup.kinds[7 * u + v] = kinds[u][v];
      setup.chips[7 * u + v] = chips[u][v];
    }
  }
  setup.cornerPorts.fill(9);
  const std::array<std::array<int, 2>, 16> ports = {{{18, 0}, {19, 0}, {21, 5}, {22, 5}, {30, 1}, {31, 1},
                                                     {38, 5}, {44, 5}, {53, 5}, {59, 5}, {68, 2}, {75, 3},
                                                     {76, 3}, {83, 2}, {93, 4}, {94, 4}}};
  for (const auto& port : ports) setup.cornerPorts[port[0]] = port[1];
  setup.cornerPorts[96] = 5;
  setup.cornerPorts[97] = 5;
  setup.protagonistKind = 1;
  return setup;
}

inline GameRulesSetup StandardSetupForTest() {
  GameRulesSetup setup;
  setup.board = StandardBoardForTest();
  setup.characters = {1, 2, 3, 4};
  return setup;
}

// A game on the standard board seen from seat 0.
inline GameState StandardGameForTest(int protagonistKind = 1) {
  GameRulesSetup setup = StandardSetupForTest();
  setup.board.protagonistKind = protagonistKind;
  GameState game;
  game.Start(setup, 0);
  return game;
}

// Puts a piece without any rule, as a replayed command would.
inline void PutPowerSpot(GameState& game, int seat, int corner, int level = 1) {
  const BoardCorner& c = game.board.corners[corner];
  PlacePowerSpot(game, seat, c.x, c.y, true);
  if (level == 2) UpgradePowerSpot(game, seat, c.x, c.y, true);
}

inline void PutBypass(GameState& game, int seat, int edge) {
  const BoardEdge& e = game.board.edges[edge];
  PlaceBypass(game, seat, e.x, e.y, true);
}

// The edge joining two neighbouring corners, or -1.
inline int EdgeBetween(const GameState& game, int a, int b) {
  for (int e : game.board.cornerEdges[a]) {
    for (int c : game.board.edgeCorners[e]) {
      if (c == b) return e;
    }
  }
  return -1;
}

// A simple path of `edges` edges over active corners from `start`, taking
// the lowest unvisited neighbour each step (backtracking when stuck).
inline std::vector<int> CornerPath(const GameState& game, int start, int edges) {
  std::vector<int> path = {start};
  std::array<bool, kCornerCount> used{};
  used[start] = true;
  std::function<bool()> walk = [&]() {
    if (static_cast<int>(path.size()) == edges + 1) return true;
    for (int next : game.board.cornerCorners[path.back()]) {
      if (used[next] || !game.board.corners[next].active) continue;
      used[next] = true;
      path.push_back(next);
      if (walk()) return true;
      path.pop_back();
      used[next] = false;
    }
    return false;
  };
  walk();
  return path;
}

// Gives the seat the bypass along a corner path.
inline void PutBypassPath(GameState& game, int seat, const std::vector<int>& corners) {
  for (size_t k = 1; k < corners.size(); ++k) PutBypass(game, seat, EdgeBetween(game, corners[k - 1], corners[k]));
}
