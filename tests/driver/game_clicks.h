// A human on this machine playing the game scene by clicks: where a player
// would click for what the phase asks (a candidate site, a dialog button,
// anywhere), and the loop that clicks for the local humans until a
// condition holds. Shared by the game-scene tests and the whole
// single-player road.
#pragma once

#include "application/scenes/scene_game.h"
#include "application/netplay/player_record.h"
#include "tests/driver/game_driver.h"

inline bool PointFor(const CScene_DiceTest& scene, int& x, int& y) {
  const GameSession& s = scene.session;
  const GameState& g = s.game;
  const Board& b = g.board;
  switch (g.phase) {
    case kPhaseSetupPowerSpot:
    case kPhaseBuyPowerSpot:
    case kPhaseBuyHighPowerSpot:
      for (const BoardCorner& c : b.corners) {
        if (c.candidate && c.active) {
          x = c.x;
          y = c.y;
          return true;
        }
      }
      return false;
    case kPhaseSetupBypass:
    case kPhaseBuyBypass:
    case kPhaseRoadBuilding:
      for (const BoardEdge& e : b.edges) {
        if (e.candidate && e.active) {
          x = e.x;
          y = e.y;
          return true;
        }
      }
      return false;
    case kPhaseMoveProtagonist:
      for (const BoardCell& c : b.cells) {
        if (c.moveCandidate && c.active) {
          x = c.x;
          y = c.y;
          return true;
        }
      }
      return false;
    case kPhaseAction:
      // Roll before the roll, end the turn after it.
      x = g.actionMode == 1 ? 885 : 970;
      y = 360;
      return true;
    case kPhaseRoll:
    case kPhaseSumShown:
      x = 512;
      y = 300;
      return true;
    case kPhaseDiscard: {
      const PlayerStatus& p = g.players[g.targetPlayer];
      for (int e = 0; e < kElementCount; ++e) {
        if (p.energy[e] > 0) {
          x = 352 + 80 * e;
          y = 320;
          return true;
        }
      }
      x = 800;
      y = 320;
      return true;
    }
    case kPhaseChooseVictim:
      for (int seat = 0; seat < kSeatCount; ++seat) {
        x = 287 + 150 * seat;
        y = 300;
        if (seat != g.currentSeat) return true;
      }
      return false;
    case kPhaseResultWinner:
    case kPhaseResultScore:
    case kPhaseResultDice:
      x = 512;
      y = 300;
      return true;
    default:
      return false;
  }
}

// Clicks for the humans of this machine until `done` or the frame limit.
template <typename Done>
bool PlayGameByClicks(GameDriver& driver, CScene_DiceTest* scene, Done done, int limit) {
  const GameState& game = scene->session.game;
  for (int frame = 0; frame < limit; ++frame) {
    if (done()) return true;
    int x = 0;
    int y = 0;
    const bool discarding = game.phase == kPhaseDiscard;
    const int seat = game.phase >= kPhaseResult ? 0 : (discarding ? game.targetPlayer : game.currentSeat);
    if (SeatState[seat] == kSeatLocalHuman && PointFor(*scene, x, y)) {
      driver.ClickAndRelease(x, y);
    }
    driver.Step(1);
  }
  return done();
}
