// The hand-timed picture effects of the game scene as plain state: the
// manual effect (the magic circle on the protagonist's panel) that arrives
// scaling and fading in, holds, and leaves scaling and fading out while it
// spins; the four fortune outcomes built on it with their own timing, sound
// and rising title; and the fortune paper thrown in an arc. The drawn
// effects read these.
#pragma once

#include <vector>

struct ManualEffect {
  static constexpr int kIdle = 0;
  static constexpr int kStart = 1;
  static constexpr int kArriving = 2;
  static constexpr int kHolding = 3;
  static constexpr int kLeaving = 4;
  static constexpr int kDone = 5;

  bool enabled = false;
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
  // The fortunes' additions: the sound played on entering the hold, and how
  // far the title has risen (0.5 a frame while leaving).
  int holdSound = 0;
  float rise = 0.0f;

  // Places and starts the effect.
  void Start(float x, float y);
  // One frame; sounds go to the list.
  void Update(std::vector<int>& sounds);
  bool Running() const { return enabled && phase >= kArriving && phase <= kLeaving; }
};

// The magic circle: picture 340, a spin of 3 degrees a frame.
ManualEffect MagicCircleEffect();

// The four fortune outcomes (0 great good .. 3 great bad) with their timing,
// sounds and pictures; `blendSubtractive` tells how the effect picture is
// drawn, `titlePicture` the outcome's title.
struct FortuneEffect {
  ManualEffect effect;
  int titlePicture = 0;
  bool blendSubtractive = false;
};
FortuneEffect MakeFortuneEffect(int fortune);

// The paper thrown before a fortune shows: it spins 20 degrees a frame and
// flies an arc of `height` over about 79 frames.
struct FortunePaper {
  bool enabled = false;
  float posX = 0.0f;
  float posY = 0.0f;
  float height = 250.0f;
  float angle = 0.0f;
  int phase = 0;
  float t = 0.0f;

  void Start(float x, float y);
  void Update();
  // The paper's drawn height above its place.
  float Lift() const;
};
