// An energy token: the gem that flies from a panel (or a player) to a
// player's status panel when energy is handed out. It waits its delay,
// bounces away in a random direction, lower at each touch-down, then homes
// in on its target; the energy is credited when it arrives. The drawn gem
// follows this state.
#pragma once

#include <vector>

constexpr int kEnergyTokenCount = 50;

struct EnergyToken {
  static constexpr int kIdle = 0;
  static constexpr int kLaunch = 1;
  static constexpr int kWaiting = 2;
  static constexpr int kBouncing = 3;
  static constexpr int kHoming = 4;
  static constexpr int kArrived = 5;

  bool enabled = false;
  float posX = 0.0f;
  float groundY = 0.0f;
  float drawY = 0.0f;
  float speed = 0.0f;
  float bounceHeight = 0.0f;
  float heading = 0.0f;
  float targetX = 100.0f;
  float targetY = 100.0f;
  int state = kIdle;
  float t = 0.0f;
  int element = 0;
  int seat = 0;

  void Reset() { *this = EnergyToken{}; }

  // One frame. Returns true in the frame the token arrives (its energy is
  // then credited by the owner); sounds go to the list given.
  bool Update(std::vector<int>& sounds);
};
