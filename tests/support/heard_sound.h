// What the audio output plays, taken by hand under its manual clock
// (PlatformAudioSetManualClock), and which block of the test movies' sound
// (movie_encode.h) a sample of it came from.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/dsound/audio_output.h"
#include "tests/support/movie_encode.h"

// Block heard in one stereo sample: -1 for silence, -2 for anything that is
// no block of the test sound at that gain.
inline int MovieAudioBlockHeard(float left, float right, float gain = 1.0f) {
  if (left == 0.0f && right == 0.0f) return -1;
  const long level = std::lround(left / gain * 32768.0f);
  if (std::abs(right + left) > 1e-6f || level % 64 != 0 || level <= 0) return -2;
  return static_cast<int>(level / 64 - 1);
}

inline bool IsSilent(const std::vector<float>& mixed) {
  return std::all_of(mixed.begin(), mixed.end(), [](float v) { return v == 0.0f; });
}

// Mixes `frames` frames. When sound is expected and none comes (a source
// still behind), it mixes again at the same clock time, for up to five
// seconds.
inline std::vector<float> HearOutput(int frames, bool expectSound) {
  std::vector<float> mixed;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    PlatformAudioAdvance(frames, &mixed);
    if (!expectSound || !IsSilent(mixed) || std::chrono::steady_clock::now() > deadline) return mixed;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}
