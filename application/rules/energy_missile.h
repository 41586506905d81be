// CMissile: the energy gem that flies from a panel (or a player) to a
// player's status panel when energy is handed out. It waits its delay,
// bounces away in a random direction, lower at each touch-down, then homes
// in on its target; the energy is credited by its owner in the frame the
// gem arrives. The game state holds the 50 gems, so a headless game flies
// them too; the game scene draws them.
#pragma once

#include <vector>

#include "application/framework/object.h"

constexpr int kMissileCount = 50;

class CMissile : public CObject {
 public:
  static constexpr int kIdle = 0;
  static constexpr int kLaunch = 1;
  static constexpr int kWaiting = 2;
  static constexpr int kBouncing = 3;
  static constexpr int kHoming = 4;
  static constexpr int kArrived = 5;

  CMissile() { Reset(); }
  void Reset() override;
  // One frame; sets `landed` in the frame the gem arrives.
  void Update() override;
  // The gem, and over it a glow that fades every 50 frames.
  void Draw() override;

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
  bool landed = false;
  // Where the bounce and arrival sounds go (none when null).
  std::vector<int>* sounds = nullptr;
};
