/*
 * Runs a picture effect through the phases start, arriving, holding, leaving and done, one phase
 * step per Update, and draws it with an additive glow copy. Update increments the timer before the
 * phase switch, so each phase counts its frames from 1. Derived effects hook into OnStart, OnHold
 * and OnLeaving. MagicCircleEffect returns one configured instance.
 */
#include "application/scenes/manual_effect.h"

#include "application/framework/asset_tables.h"
#include "application/framework/draw_blend.h"
#include "application/framework/game_draw.h"
#include "application/framework/picture_indices.h"
#include "runtime/runtime.h"

namespace {

// The glow copy is drawn 10% larger than the picture.
constexpr double kGlowScale = 1.1;

}  // namespace

void CEffect_Manual::Reset() {
  enabled = 0;
  phase = kIdle;
  posX = posY = 0.0f;
  angle = 0.0f;
  timer = 0.0f;
  opacity = 0.0f;
  scale = 0.0f;
}

void CEffect_Manual::Start(float x, float y) {
  posX = x;
  posY = y;
  enabled = 1;
  phase = kStart;
}

// arriveFrames and leaveFrames are divisors here, so they must be positive.
void CEffect_Manual::Update() {
  if (!enabled) return;
  timer += 1.0f;
  angle += spin;
  const float arrive = static_cast<float>(arriveFrames);
  const float leave = static_cast<float>(leaveFrames);
  switch (phase) {
    // This frame only sets up the arrival: it zeroes the timer and opacity.
    case kStart:
      phase = kArriving;
      opacity = 0.0f;
      timer = 0.0f;
      OnStart();
      break;
    case kArriving:
      // Magic circle trace: at timer 1, 19×10/20 + 0.5 = 10.0, and at timer 20 the scale is 0.5.
      scale = (arrive - timer) * arriveExtra / arrive + baseScale;
      opacity = timer / arrive;
      if (timer >= arrive) {
        phase = kHolding;
        timer = 0.0f;
        OnHold();
      }
      break;
    case kHolding:
      scale = baseScale;
      opacity = 1.0f;
      // holdFrames H keeps the hold for H updates, since the timer reaches H on the H-th one.
      if (timer >= static_cast<float>(holdFrames)) {
        phase = kLeaving;
        timer = 0.0f;
      }
      break;
    case kLeaving:
      scale = leaveExtra * timer / leave + baseScale;
      opacity = (leave - timer) / leave;
      OnLeaving();
      if (timer >= leave) {
        phase = kDone;
        timer = 0.0f;
      }
      break;
    // Done lasts one frame before the effect is disabled.
    case kDone:
      phase = kIdle;
      timer = 0.0f;
      enabled = 0;
      break;
    default:
      break;
  }
}

void CEffect_Manual::Draw() {
  if (!Running()) return;
  const int picture = ImageAt(pictureIndex);
  DrawImageExF(picture, posX, posY, opacity, scale, angle);
  // The glow is added with a strength that follows the opacity, so it fades together with the
  // picture.
  BeginBlend(kBlendModeAdd, static_cast<int>(opacity * 255.0f));
  DrawImageExF(picture, posX, posY, 1.0f, static_cast<double>(scale) * kGlowScale, angle);
  EndBlend();
}

CEffect_Manual MagicCircleEffect() {
  CEffect_Manual effect;
  effect.pictureIndex = kPictureMagicCircle;
  effect.spin = 3.0f;
  effect.arriveExtra = 10.0f;
  effect.baseScale = 0.5f;
  effect.leaveExtra = 10.0f;
  effect.arriveFrames = 20;
  effect.holdFrames = 30;
  effect.leaveFrames = 20;
  return effect;
}
