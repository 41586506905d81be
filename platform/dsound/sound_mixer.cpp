#include "platform/dsound/sound_mixer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/dsound/dsound.h"

float AttenuationToGain(LONG hundredthsOfDb) {
  if (hundredthsOfDb <= DSBVOLUME_MIN) return 0.0f;
  if (hundredthsOfDb >= 0) return 1.0f;
  return static_cast<float>(std::pow(10.0, hundredthsOfDb / 2000.0));
}

void VoiceGains(LONG volume, LONG pan, float* left, float* right) {
  float gain = AttenuationToGain(volume);
  *left = gain * (pan > 0 ? AttenuationToGain(-pan) : 1.0f);
  *right = gain * (pan < 0 ? AttenuationToGain(pan) : 1.0f);
}

void SoundMixer::AddVoice(SoundVoice* voice) { voices_.push_back(voice); }

void SoundMixer::RemoveVoice(SoundVoice* voice) {
  voices_.erase(std::remove(voices_.begin(), voices_.end(), voice), voices_.end());
}

void SoundMixer::SetMasterGains(float left, float right) {
  masterLeft_ = left;
  masterRight_ = right;
}

void SoundMixer::Render(float* mix, int frames) {
  std::lock_guard<std::mutex> guard(lock_);
  for (SoundVoice* voice : voices_) {
    if (voice->playing) MixVoice(*voice, mix, frames, kAudioOutputRate, masterLeft_, masterRight_);
  }
}

namespace {

constexpr float kScale16 = 1.0f / 32768.0f;
constexpr float kScale8 = 1.0f / 128.0f;

template <int Bits, int Channels>
inline void ReadFrame(const uint8_t* data, uint32_t frame, float* left, float* right) {
  if constexpr (Bits == 16) {
    const auto* s = reinterpret_cast<const int16_t*>(data) + static_cast<size_t>(frame) * Channels;
    *left = s[0] * kScale16;
    *right = s[Channels - 1] * kScale16;
  } else {
    const uint8_t* s = data + static_cast<size_t>(frame) * Channels;
    *left = (static_cast<int>(s[0]) - 128) * kScale8;
    *right = (static_cast<int>(s[Channels - 1]) - 128) * kScale8;
  }
}

// Adds one output frame at `pos`: source frame `frame`, or (Exact false)
// the mix between it and `next` by the fraction of the position.
template <int Bits, int Channels, bool Exact>
inline void MixFrame(const uint8_t* data, uint32_t frame, uint32_t next, uint64_t pos, float* out, float gainLeft,
                     float gainRight) {
  float l0, r0;
  ReadFrame<Bits, Channels>(data, frame, &l0, &r0);
  if constexpr (!Exact) {
    float l1, r1;
    ReadFrame<Bits, Channels>(data, next, &l1, &r1);
    const float t = static_cast<float>(pos & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
    l0 += (l1 - l0) * t;
    r0 += (r1 - r0) * t;
  }
  out[0] += l0 * gainLeft;
  out[1] += r0 * gainRight;
}

// Output frames [i, n) of a voice from `pos` on, all of whose source frames
// lie before `limit` (the last frame, or the one before it when the next one
// is read too), so that no step needs a check; returns the new position.
template <int Bits, int Channels, bool Exact>
uint64_t MixSpan(const uint8_t* data, float* mix, int i, int n, uint64_t pos, uint64_t step, float gainLeft,
                 float gainRight) {
  for (; i < n; ++i) {
    const uint32_t frame = static_cast<uint32_t>(pos >> 32);
    MixFrame<Bits, Channels, Exact>(data, frame, frame + 1, pos, mix + 2 * i, gainLeft, gainRight);
    pos += step;
  }
  return pos;
}

template <int Bits, int Channels, bool Exact>
void MixVoiceAs(SoundVoice& v, float* mix, int frames, uint64_t step, float gainLeft, float gainRight) {
  const uint8_t* data = v.data->data();
  const uint32_t count = v.frames;
  const uint64_t end = static_cast<uint64_t>(count) << 32;
  // Frames below this read their source (and the next frame) without checks.
  const uint64_t limit = Exact ? end : static_cast<uint64_t>(count - 1) << 32;
  uint64_t pos = v.position;
  int i = 0;
  while (i < frames) {
    if (pos < limit) {
      // A voice that does not advance (a rate of 0) stays in the span.
      const uint64_t steps = step == 0 ? UINT64_MAX : (limit - pos + step - 1) / step;
      const int n = steps < static_cast<uint64_t>(frames - i) ? i + static_cast<int>(steps) : frames;
      pos = MixSpan<Bits, Channels, Exact>(data, mix, i, n, pos, step, gainLeft, gainRight);
      i = n;
    } else {
      // The last frame: a looping voice reads its first one after it, a
      // one-shot voice holds it.
      const uint32_t frame = static_cast<uint32_t>(pos >> 32);
      const uint32_t next = frame + 1 < count ? frame + 1 : (v.looping ? 0 : frame);
      MixFrame<Bits, Channels, Exact>(data, frame, next, pos, mix + 2 * i, gainLeft, gainRight);
      pos += step;
      ++i;
    }
    if (pos >= end) {
      if (v.looping) {
        pos %= end;
      } else {
        v.playing = false;
        pos = 0;
        break;
      }
    }
  }
  v.position = pos;
}

// A voice at the output rate on a whole frame reads one frame per output
// frame; any other is interpolated.
template <int Bits, int Channels>
void MixVoiceAs(SoundVoice& v, float* mix, int frames, uint64_t step, float gainLeft, float gainRight) {
  if (step == (uint64_t{1} << 32) && (v.position & 0xFFFFFFFFu) == 0) {
    MixVoiceAs<Bits, Channels, true>(v, mix, frames, step, gainLeft, gainRight);
  } else {
    MixVoiceAs<Bits, Channels, false>(v, mix, frames, step, gainLeft, gainRight);
  }
}

}  // namespace

void MixVoice(SoundVoice& v, float* mix, int frames, int outputRate, float masterLeft, float masterRight) {
  if (v.frames == 0 || !v.data) return;
  DWORD rate = v.frequency != 0 ? v.frequency : v.format.nSamplesPerSec;
  uint64_t step = (static_cast<uint64_t>(rate) << 32) / static_cast<uint64_t>(outputRate);
  float left = v.gainLeft * masterLeft;
  float right = v.gainRight * masterRight;
  bool stereo = v.format.nChannels == 2;
  if (v.format.wBitsPerSample == 16) {
    if (stereo) {
      MixVoiceAs<16, 2>(v, mix, frames, step, left, right);
    } else {
      MixVoiceAs<16, 1>(v, mix, frames, step, left, right);
    }
  } else if (stereo) {
    MixVoiceAs<8, 2>(v, mix, frames, step, left, right);
  } else {
    MixVoiceAs<8, 1>(v, mix, frames, step, left, right);
  }
}
