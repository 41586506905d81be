/*
 * Steps the hand-timed effects one frame at a time as plain state. ManualEffect::Update runs
 * through its phases: arriving moves scale and opacity to the base over arriveFrames, holding
 * keeps them, leaving grows and fades the effect, and done disables it. MakeFortuneEffect fills
 * such an effect from one table row per outcome with a zero hold. FortunePaper rises along a sine
 * arc until the sine turns negative.
 */
#include "application/game/timed_effects.h"

#include <cmath>

#include "application/game/game_constants.h"

namespace {

constexpr int kMagicCirclePicture = 340;
constexpr float kMagicCircleSpin = 3.0f;
constexpr float kRisePerFrame = 0.5f;
constexpr float kPaperSpin = 20.0f;
constexpr float kPaperStep = 0.04f;

struct FortuneTiming {
  int arriveFrames;
  int leaveFrames;
  float arriveExtra;
  float baseScale;
  float leaveExtra;
  int sound;
  int effectPicture;
  bool subtractive;
  int titlePicture;
};

constexpr FortuneTiming kFortuneTimings[] = {
    {15, 60, -0.8f, 0.8f, 0.5f, kSoundFortuneGreatGood, 267, false, 262},
    {20, 60, -1.0f, 0.5f, 15.0f, kSoundFortuneGood, 268, false, 263},
    {10, 60, 1.0f, 0.0f, 5.0f, kSoundFortuneBad, 269, true, 264},
    {20, 60, 1.0f, 0.0f, 10.0f, kSoundFortuneGreatBad, 270, true, 265},
};

}  // namespace

void ManualEffect::Start(float x, float y) {
  posX = x;
  posY = y;
  enabled = true;
  phase = kStart;
}

void ManualEffect::Update(std::vector<int>& sounds) {
  if (!enabled) return;
  // The timer and angle advance before the phase is handled, so the start frame's increment is
  // discarded when it zeroes the timer.
  timer += 1.0f;
  angle += spin;
  switch (phase) {
    case kStart:
      phase = kArriving;
      opacity = 0.0f;
      timer = 0.0f;
      rise = 0.0f;
      break;
    case kArriving:
      // Scale moves linearly from baseScale + arriveExtra down to baseScale. For great good (15
      // frames, -0.8, 0.8) it grows from near 0 to 0.8 at frame 15.
      scale = (static_cast<float>(arriveFrames) - timer) * arriveExtra / static_cast<float>(arriveFrames) + baseScale;
      opacity = timer / static_cast<float>(arriveFrames);
      if (timer >= static_cast<float>(arriveFrames)) {
        phase = kHolding;
        timer = 0.0f;
        if (holdSound != 0) sounds.push_back(holdSound);
      }
      break;
    case kHolding:
      scale = baseScale;
      opacity = 1.0f;
      if (timer >= static_cast<float>(holdFrames)) {
        phase = kLeaving;
        timer = 0.0f;
      }
      break;
    case kLeaving:
      scale = leaveExtra * timer / static_cast<float>(leaveFrames) + baseScale;
      opacity = (static_cast<float>(leaveFrames) - timer) / static_cast<float>(leaveFrames);
      // Only effects with a hold sound, which are the fortunes, raise their title while leaving.
      if (holdSound != 0) rise += kRisePerFrame;
      if (timer >= static_cast<float>(leaveFrames)) {
        phase = kDone;
        timer = 0.0f;
      }
      break;
    case kDone:
      phase = kIdle;
      timer = 0.0f;
      enabled = false;
      break;
    default:
      break;
  }
}

ManualEffect MagicCircleEffect() {
  ManualEffect effect;
  effect.pictureIndex = kMagicCirclePicture;
  effect.spin = kMagicCircleSpin;
  return effect;
}

FortuneEffect MakeFortuneEffect(int fortune) {
  // Any outcome outside 0..3 uses the great good row.
  const FortuneTiming& timing = kFortuneTimings[fortune >= 0 && fortune <= 3 ? fortune : 0];
  FortuneEffect made;
  ManualEffect& e = made.effect;
  e.pictureIndex = timing.effectPicture;
  e.arriveFrames = timing.arriveFrames;
  e.holdFrames = 0;
  e.leaveFrames = timing.leaveFrames;
  e.arriveExtra = timing.arriveExtra;
  e.baseScale = timing.baseScale;
  e.leaveExtra = timing.leaveExtra;
  e.holdSound = timing.sound;
  made.titlePicture = timing.titlePicture;
  made.blendSubtractive = timing.subtractive;
  return made;
}

void FortunePaper::Start(float x, float y) {
  posX = x;
  posY = y;
  enabled = true;
  phase = 1;
}

void FortunePaper::Update() {
  if (!enabled) return;
  angle += kPaperSpin;
  switch (phase) {
    case 1:
      phase = 2;
      t = 0.0f;
      break;
    case 2:
      // Ends once t passes π and the sine turns negative, which takes about 79 steps of 0.04.
      if (std::sin(t) < 0.0f) {
        phase = 3;
      }
      t += kPaperStep;
      break;
    case 3:
      enabled = false;
      phase = 0;
      break;
    default:
      break;
  }
}

float FortunePaper::Lift() const { return std::sin(t) * height; }
