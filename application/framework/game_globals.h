// The game's process-wide values that every scene reads: the volumes, the
// frame counter with its pulse factors, the cached draw alpha, the CPU wait
// and the input snapshot that the frame loop takes once per frame.
#pragma once

#include <cstdint>

#include "runtime/runtime.h"

// Seats of a game, local or over the network.
constexpr int kSeatCount = 4;

// The screen every scene draws on.
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 600;

// Music volume: F1 and the mode select's music button switch between these.
constexpr int kBgmVolumeOn = 10;
constexpr int kBgmVolumeOff = 0;
constexpr int kSeVolumeDefault = 3;
constexpr int kCpuWaitFrames = 30;

extern int BgmVolume;
extern int BgmVolumeMirror;  // kept equal to BgmVolume at every change
extern int SeVolume;
extern int FrameCount;
extern float PulseFast;      // 0.6 .. 1.0
extern float PulseSlow;      // about -0.133 .. 0.533
extern float PulseSlowSine;  // the raw sine under PulseSlow
extern float DrawAlphaCache;  // the alpha last turned into blend state
extern int CpuWaitCounter;

// The input of one frame, as the frame loop took it before the scene's
// Update: every edge test within a frame sees the same input.
struct InputSnapshotData {
  uint8_t MouseNow[2];  // [0] left, [1] right button held this frame
  uint8_t MousePrev[2];
  uint8_t KeysNow[kKeyCodeCount];  // 1 = held, by key code
  uint8_t KeysPrev[kKeyCodeCount];
};
extern InputSnapshotData InputSnapshot;

// The start values of the framework's globals (the asset tables included).
void ResetGameGlobals();

// Recomputes the pulse factors from FrameCount.
void UpdatePulseFactors();

// F1 and the music button: music off when on, on at kBgmVolumeOn when off.
void ToggleMusicVolume();
