/*
 * Builds the four fortune outcomes from one table row each and runs the thrown paper. SetOutcome
 * resets the CEffect_Manual state and copies a row's timing, sound, pictures and blend onto it.
 * The outcome then goes through the base phases: its hooks queue the sound when the hold begins
 * and lift the title while it leaves. The paper is separate: Start arms it, and each Update
 * advances one frame of its arc until the arc passes its top and comes back down to the start
 * height.
 */
#include "application/scenes/fortune_effects.h"

#include <cmath>

#include "application/framework/asset_tables.h"
#include "application/framework/draw_blend.h"
#include "application/framework/game_draw.h"
#include "application/framework/picture_indices.h"
#include "application/rules/game_constants.h"
#include "runtime/runtime.h"

namespace {

// Added once per leaving frame, so a 60-frame leave lifts the title by 30.
constexpr float kRisePerFrame = 0.5f;
constexpr float kPaperHeight = 250.0f;
constexpr float kPaperSpin = 20.0f;
constexpr float kPaperStep = 0.04f;

// One outcome's settings. At the start of the arrival, scale is baseScale plus arriveExtra, and it
// eases to baseScale: for great good, 0.8 - 0.8 = 0 grows to 0.8 over 15 frames.
struct FortuneOutcome {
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

// By fortune: great good, good, bad, great bad. None holds: the leave
// follows the arrival at once.
constexpr FortuneOutcome kOutcomes[] = {
    {15, 60, -0.8f, 0.8f, 0.5f, kSoundFortuneGreatGood, kPictureFortuneEffect, false, kPictureFortuneTitle},
    {20, 60, -1.0f, 0.5f, 15.0f, kSoundFortuneGood, kPictureFortuneEffect + 1, false, kPictureFortuneTitle + 1},
    {10, 60, 1.0f, 0.0f, 5.0f, kSoundFortuneBad, kPictureFortuneEffect + 2, true, kPictureFortuneTitle + 2},
    {20, 60, 1.0f, 0.0f, 10.0f, kSoundFortuneGreatBad, kPictureFortuneEffect + 3, true, kPictureFortuneTitle + 3},
};

}  // namespace

// fortune indexes kOutcomes directly, so it must be 0..3. The reset comes first so that phase and
// enabled start idle.
void CEffect_Fortune::SetOutcome(int fortune) {
  CEffect_Manual::Reset();
  const FortuneOutcome& o = kOutcomes[fortune];
  pictureIndex = o.effectPicture;
  spin = 0.0f;
  arriveFrames = o.arriveFrames;
  // With a zero hold, the leave begins on the update after the hold is entered.
  holdFrames = 0;
  leaveFrames = o.leaveFrames;
  arriveExtra = o.arriveExtra;
  baseScale = o.baseScale;
  leaveExtra = o.leaveExtra;
  sound = o.sound;
  titlePicture = o.titlePicture;
  subtractive = o.subtractive;
  rise = 0.0f;
}

void CEffect_Fortune::OnHold() {
  // Queued once, when the hold begins, and only if the owner has set sounds.
  if (sounds != nullptr) sounds->push_back(sound);
}

void CEffect_Fortune::OnLeaving() { rise += kRisePerFrame; }

void CEffect_Fortune::Draw() {
  if (!Running()) return;
  // The blend strength follows the fade, from 0 to 255.
  const int strength = static_cast<int>(opacity * 255.0f);
  BeginBlend(subtractive ? kBlendModeSubtract : kBlendModeAdd, strength);
  DrawImageExF(ImageAt(pictureIndex), posX, posY, opacity, scale, angle);
  EndBlend();
  // The title appears only from the hold on.
  if (phase != kHolding && phase != kLeaving) return;
  const int title = ImageAt(titlePicture);
  // The title is drawn normally at the effect's opacity, then again additively with the same
  // fading strength, so it glows.
  DrawImageExF(title, posX, posY - rise, opacity, 1.0, 0.0);
  BeginBlend(kBlendModeAdd, strength);
  DrawImageExF(title, posX, posY - rise, 1.0f, 1.0, 0.0);
  EndBlend();
}

void CEffect_Fortune_Extreme_Good::Reset() { SetOutcome(kFortuneGreatGood); }
void CEffect_Fortune_Good::Reset() { SetOutcome(kFortuneGood); }
void CEffect_Fortune_Bad::Reset() { SetOutcome(kFortuneBad); }
void CEffect_Fortune_Extreme_Bad::Reset() { SetOutcome(kFortuneGreatBad); }

void CFortunePaper::Reset() {
  enabled = 0;
  posX = posY = 0.0f;
  height = kPaperHeight;
  angle = 0.0f;
  phase = 0;
  t = 0.0f;
}

void CFortunePaper::Start(float x, float y) {
  posX = x;
  posY = y;
  enabled = 1;
  phase = 1;
}

// Phase 1 only sets t to 0. In phase 2, t steps 0.04 a frame until sin(t) turns negative, which
// first happens once t passes pi, when t = 79 × 0.04 = 3.16. Phase 3 then disables the paper.
void CFortunePaper::Update() {
  if (!enabled) return;
  angle += kPaperSpin;
  switch (phase) {
    case 1:
      phase = 2;
      t = 0.0f;
      break;
    case 2:
      if (std::sin(t) < 0.0f) phase = 3;
      t += kPaperStep;
      break;
    case 3:
      enabled = 0;
      phase = 0;
      break;
    default:
      break;
  }
}

// Peaks at the full height (250) when t is near pi/2.
float CFortunePaper::Lift() const { return std::sin(t) * height; }

void CFortunePaper::Draw() {
  if (!enabled || phase != 2) return;
  BeginBlend(kBlendModeAdd, 255);
  DrawImageExF(ImageAt(kPictureFortunePaper), posX, posY - Lift(), 1.0f, 1.0, angle);
  EndBlend();
}
