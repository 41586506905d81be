/*
 * Runs one energy gem as a state machine stepped once a frame. Waiting counts its delay down,
 * launch picks a random heading, bouncing carries it along that heading while it slows, homing
 * pulls it onto its target, and arrival reports once. Draw shows it only while it moves, with an
 * additive glow over it.
 */
#include "application/rules/energy_missile.h"

#include <cmath>

#include "application/framework/asset_tables.h"
#include "application/framework/draw_blend.h"
#include "application/framework/game_draw.h"
#include "application/framework/game_globals.h"
#include "application/framework/picture_indices.h"
#include "application/rules/game_constants.h"
#include "runtime/runtime.h"

namespace {

constexpr float kLaunchSpeed = 4.0f;
constexpr float kBounceStart = 50.0f;
constexpr float kBouncePhaseStep = 0.2f;
constexpr float kBounceSlowdown = 0.1f;
constexpr float kHomingAcceleration = 0.5f;
constexpr int kDirectionDraw = 10000;

// Moves a coordinate towards its target by step without passing it.
float Approach(float value, float target, float step) {
  // Snaps to the target instead of overshooting, so homing ends with both coordinates exactly
  // equal to the target and the equality test below can hold.
  if (value < target) return value + step > target ? target : value + step;
  if (value > target) return value - step < target ? target : value - step;
  return value;
}

}  // namespace

void CMissile::Reset() {
  enabled = 0;
  posX = groundY = drawY = 0.0f;
  speed = bounceHeight = heading = t = 0.0f;
  targetX = targetY = 100.0f;
  state = kIdle;
  element = 0;
  seat = 0;
  landed = false;
}

void CMissile::Update() {
  landed = false;
  if (!enabled) return;
  switch (state) {
    case kIdle:
      enabled = 0;
      break;
    case kLaunch: {
      // Centring both draws on zero lets the heading point any way round.
      const int dx = GetRandom(kDirectionDraw) - kDirectionDraw / 2;
      const int dy = GetRandom(kDirectionDraw) - kDirectionDraw / 2;
      heading = std::atan2(static_cast<float>(dy), static_cast<float>(dx));
      state = kBouncing;
      t = 0.0f;
      speed = kLaunchSpeed;
      bounceHeight = kBounceStart;
      break;
    }
    case kWaiting:
      t -= 1.0f;
      if (!(t > 0.0f)) {
        t = 0.0f;
        state = kLaunch;
      }
      break;
    case kBouncing:
      t += kBouncePhaseStep;
      speed -= kBounceSlowdown;
      posX += std::cos(heading) * speed;
      // With t stepping 0.2, the sine stays positive for 16 frames, until t passes pi; then a
      // touch-down halves the height, from 50 to 25 to 12.5.
      if (!(std::sin(t) > 0.0f)) {
        t = 0.0f;
        bounceHeight *= 0.5f;
        if (sounds != nullptr) sounds->push_back(kSoundBounce);
      }
      groundY += std::sin(heading) * speed * 0.5f;
      drawY = groundY - bounceHeight * std::sin(t);
      // Starting at 4 and losing 0.1 a frame, speed runs out after about 40 frames of bouncing.
      if (!(speed > 0.0f)) {
        state = kHoming;
        speed = 0.0f;
      }
      break;
    case kHoming:
      speed += kHomingAcceleration;
      heading = std::atan2(targetY - groundY, targetX - posX);
      posX = Approach(posX, targetX, std::fabs(std::cos(heading)) * speed);
      groundY = Approach(groundY, targetY, std::fabs(std::sin(heading)) * speed);
      drawY = groundY;
      if (posX == targetX && groundY == targetY) state = kArrived;
      break;
    case kArrived:
      if (sounds != nullptr) sounds->push_back(kSoundGetEnergy);
      state = kIdle;
      landed = true;
      break;
    default:
      state = kIdle;
      break;
  }
}

void CMissile::Draw() {
  if (!enabled || (state != kLaunch && state != kBouncing && state != kHoming)) return;
  const int gem = ImageAt(kPictureEnergyPop + (IsElement(element) ? element : 0));
  // p runs 0, 2, ... 98 and wraps every 50 frames, so the glow's alpha falls from 255 to 5 and
  // then jumps back.
  const int p = (FrameCount * 2) % 100;
  DrawImageExF(gem, posX, drawY, 1.0f, 1.0, 0.0);
  BeginBlend(kBlendModeAdd, (100 - p) * 255 / 100);
  DrawImageExF(gem, posX, drawY, 1.0f, 1.0, 0.0);
  EndBlend();
}
