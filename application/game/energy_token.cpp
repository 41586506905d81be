/*
 * Moves one energy token a frame through its states: waiting counts the delay down, launch picks a
 * random heading, bouncing slides it away while slowing, and homing accelerates it onto its
 * target. Update reports true once, in the arrival frame, after queuing the pickup sound.
 */
#include "application/game/energy_token.h"

#include <cmath>

#include "application/game/game_constants.h"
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
  if (value < target) return value + step > target ? target : value + step;
  if (value > target) return value - step < target ? target : value - step;
  return value;
}

}  // namespace

bool EnergyToken::Update(std::vector<int>& sounds) {
  if (!enabled) return false;
  switch (state) {
    case kIdle:
      enabled = false;
      break;
    case kLaunch: {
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
      // The token touches down each time the phase's sine stops being positive, which happens
      // after about 16 steps of 0.2 once the phase passes π. The phase then restarts and the next
      // hop is half as high; with speed falling 0.1 a frame from 4, bouncing lasts about 40
      // frames.
      if (!(std::sin(t) > 0.0f)) {
        t = 0.0f;
        bounceHeight *= 0.5f;
        sounds.push_back(kSoundBounce);
      }
      groundY += std::sin(heading) * speed * 0.5f;
      drawY = groundY - bounceHeight * std::sin(t);
      if (!(speed > 0.0f)) {
        state = kHoming;
        speed = 0.0f;
      }
      break;
    case kHoming: {
      speed += kHomingAcceleration;
      heading = std::atan2(targetY - groundY, targetX - posX);
      // The speed is split across the axes by the heading, so both coordinates close in together.
      // Approach clamps each step at the target, which lets the exact equality test below succeed.
      posX = Approach(posX, targetX, std::fabs(std::cos(heading)) * speed);
      groundY = Approach(groundY, targetY, std::fabs(std::sin(heading)) * speed);
      drawY = groundY;
      if (posX == targetX && groundY == targetY) state = kArrived;
      break;
    }
    case kArrived:
      sounds.push_back(kSoundGetEnergy);
      state = kIdle;
      return true;
    default:
      state = kIdle;
      break;
  }
  return false;
}
