/*
 * Defines the framework's globals and the routines that change them outside the scenes.
 * ResetGameGlobals restores start values, including the asset tables and a zeroed input snapshot;
 * it leaves the volume mirror, the sound volume and the draw alpha cache as they are.
 */
#include "application/framework/game_globals.h"

#include <cmath>
#include <cstring>

#include "application/framework/asset_tables.h"

int BgmVolume = kBgmVolumeOn;
int BgmVolumeMirror = kBgmVolumeOn;
int SeVolume = kSeVolumeDefault;
int FrameCount = 0;
float PulseFast = 0.0f;
float PulseSlow = 0.0f;
float PulseSlowSine = 0.0f;
// Starts at 0, not 1, so the first picture drawn at full alpha sets normal blending.
float DrawAlphaCache = 0.0f;
int CpuWaitCounter = kCpuWaitFrames;
InputSnapshotData InputSnapshot = {};

void ResetGameGlobals() {
  PulseFast = PulseSlow = PulseSlowSine = 0.0f;
  FrameCount = 0;
  CpuWaitCounter = kCpuWaitFrames;
  BgmVolume = kBgmVolumeOn;
  ResetAssetTables();
  std::memset(&InputSnapshot, 0, sizeof(InputSnapshot));
}

void UpdatePulseFactors() {
  // Single precision at every store, as the blinking pieces were tuned.
  const float count = static_cast<float>(FrameCount);
  const float fastAngle = static_cast<float>(count * 0.05);
  const float slowAngle = static_cast<float>(count * 0.02);
  const float fastSine = std::sin(fastAngle);
  PulseSlowSine = std::sin(slowAngle);
  // At FrameCount 0 the sines are 0, so PulseFast is 0.8 and PulseSlow 0.2.
  PulseFast = static_cast<float>(fastSine / 5.0 + 0.8);
  PulseSlow = static_cast<float>(PulseSlowSine / 3.0 + 0.2);
}

void ToggleMusicVolume() {
  // Any positive volume counts as on and turns off.
  BgmVolume = BgmVolume > 0 ? kBgmVolumeOff : kBgmVolumeOn;
  BgmVolumeMirror = BgmVolume;
  SetVolumeMusic(BgmVolume);
}
