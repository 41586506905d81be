// The mixer's voice loop against the plain rule, one output frame at a time:
// read the frame at the position and, off the exact rate, move towards the
// next one by the fraction (past the last frame a looping voice reads its
// first, a one-shot voice holds); a looping voice wraps, a one-shot voice
// stops at its end and goes back to 0.
#include "platform/dsound/sound_mixer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

float Sample(const SoundVoice& v, uint32_t frame, int channel) {
  const int channels = v.format.nChannels;
  const size_t index = static_cast<size_t>(frame) * channels + (channel < channels ? channel : channels - 1);
  if (v.format.wBitsPerSample == 16) {
    int16_t s;
    std::memcpy(&s, v.data->data() + 2 * index, 2);
    return s / 32768.0f;
  }
  return (static_cast<int>((*v.data)[index]) - 128) / 128.0f;
}

void MixByTheRule(SoundVoice& v, float* mix, int frames, int outputRate) {
  const DWORD rate = v.frequency != 0 ? v.frequency : v.format.nSamplesPerSec;
  const uint64_t step = (static_cast<uint64_t>(rate) << 32) / static_cast<uint64_t>(outputRate);
  const uint64_t end = static_cast<uint64_t>(v.frames) << 32;
  const bool exact = step == (uint64_t{1} << 32) && (v.position & 0xFFFFFFFFu) == 0;
  uint64_t pos = v.position;
  for (int i = 0; i < frames; ++i) {
    const uint32_t frame = static_cast<uint32_t>(pos >> 32);
    const uint32_t next = frame + 1 < v.frames ? frame + 1 : (v.looping ? 0 : frame);
    const float t = static_cast<float>(pos & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
    for (int c = 0; c < 2; ++c) {
      float s = Sample(v, frame, c);
      if (!exact) s += (Sample(v, next, c) - s) * t;
      mix[2 * i + c] += s * (c == 0 ? v.gainLeft : v.gainRight);
    }
    pos += step;
    if (pos >= end) {
      if (!v.looping) {
        v.playing = false;
        pos = 0;
        break;
      }
      pos %= end;
    }
  }
  v.position = pos;
}

SoundVoice Voice(WORD bits, WORD channels, DWORD rate, uint32_t frames, bool looping, uint64_t position) {
  SoundVoice v;
  const WORD align = static_cast<WORD>(channels * bits / 8);
  v.format = {WAVE_FORMAT_PCM, channels, rate, rate * align, align, bits, 0};
  v.frames = frames;
  v.data = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(frames) * align);
  for (size_t i = 0; i < v.data->size(); ++i) (*v.data)[i] = static_cast<uint8_t>(i * 97 + 31);
  v.position = position;
  v.playing = true;
  v.looping = looping;
  v.gainLeft = 0.75f;
  v.gainRight = 0.5f;
  return v;
}

TEST(SoundMixer, EveryFormatRateAndEndMixesAsThePlainRule) {
  constexpr int kOutputRate = 44100;
  for (WORD bits : {8, 16}) {
    for (WORD channels : {1, 2}) {
      for (DWORD rate : {44100u, 22050u, 48000u, 11025u, 96000u, 44101u}) {
        for (uint32_t frames : {1u, 2u, 3u, 17u, 300u}) {
          for (bool looping : {false, true}) {
            // From the start, from a fraction in, and from the last frame.
            for (uint64_t position : {uint64_t{0}, (uint64_t{1} << 31) + 5, static_cast<uint64_t>(frames - 1) << 32}) {
              SoundVoice fast = Voice(bits, channels, rate, frames, looping, position);
              SoundVoice plain = fast;
              std::vector<float> got(2 * 700, 0.0f);
              std::vector<float> want(got.size(), 0.0f);
              // Chunks of odd sizes, so that spans end anywhere.
              int done = 0;
              for (int chunk : {1, 5, 64, 230, 400}) {
                if (!fast.playing) break;
                MixVoice(fast, got.data() + 2 * done, chunk, kOutputRate, 1.0f, 1.0f);
                MixByTheRule(plain, want.data() + 2 * done, chunk, kOutputRate);
                done += chunk;
              }
              const std::string where = "bits " + std::to_string(bits) + ", channels " + std::to_string(channels) +
                                        ", rate " + std::to_string(rate) + ", frames " + std::to_string(frames) +
                                        (looping ? ", looping" : ", one-shot") + ", from " + std::to_string(position);
              ASSERT_EQ(plain.playing, fast.playing) << where;
              ASSERT_EQ(plain.position, fast.position) << where;
              for (size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(want[i], got[i], 1e-6f) << where << ", sample " << i;
            }
          }
        }
      }
    }
  }
}

}  // namespace
