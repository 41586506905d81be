// CEffect_Manual: a hand-timed picture effect of the game scene. The
// picture arrives (scaling and fading in), holds, and leaves (scaling and
// fading out) while it spins, with a glowing copy over it. The scene uses it
// for the magic circle on the protagonist's panel; the fortune outcomes
// (fortune_effects.h) run the same phases with their own timing.
#pragma once

#include <vector>

#include "application/framework/object.h"

class CEffect_Manual : public CObject {
 public:
  static constexpr int kIdle = 0;
  static constexpr int kStart = 1;
  static constexpr int kArriving = 2;
  static constexpr int kHolding = 3;
  static constexpr int kLeaving = 4;
  static constexpr int kDone = 5;

  CEffect_Manual() { CEffect_Manual::Reset(); }
  void Reset() override;
  void Update() override;
  void Draw() override;

  // Places the effect and starts it.
  void Start(float x, float y);
  bool Running() const { return enabled && phase >= kArriving && phase <= kLeaving; }

  int pictureIndex = 0;
  int phase = kIdle;
  float posX = 0.0f;
  float posY = 0.0f;
  float angle = 0.0f;
  float spin = 0.0f;
  float timer = 0.0f;
  float opacity = 0.0f;
  float scale = 0.0f;
  float arriveExtra = 10.0f;
  float baseScale = 1.0f;
  float leaveExtra = 10.0f;
  int arriveFrames = 20;
  int holdFrames = 60;
  int leaveFrames = 20;
  // Where a derived effect's sounds go (none when null).
  std::vector<int>* sounds = nullptr;

 protected:
  // Called when the effect starts, enters the hold and in each leaving frame.
  virtual void OnStart() {}
  virtual void OnHold() {}
  virtual void OnLeaving() {}
};

// The magic circle on the protagonist's panel when its number is rolled:
// picture 340 spinning 3 degrees a frame, shrinking from 10.5 times its
// size to half of it in 20 frames, held 30 frames, gone in 20.
CEffect_Manual MagicCircleEffect();
