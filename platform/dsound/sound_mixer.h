// The mixer behind DirectSound: one voice per buffer, summed into the audio
// output with per-voice gain, pan and resampling.
//
// A voice plays its buffer's memory directly, so bytes written after Lock are
// heard as soon as the play position reaches them. Positions are kept in
// frames with a 32-bit fraction; a voice at the output rate advances exactly
// one frame per output frame, and the play cursor is the whole frame reached.
// A looping voice wraps to the start; a one-shot voice stops at its end and
// goes back to position 0. Every field of a voice is guarded by the mixer's
// lock, except the sample bytes, which belong to the application between
// Lock and Unlock as on the original platform.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/base/wave_format.h"
#include "platform/dsound/audio_output.h"

struct SoundVoice {
  std::shared_ptr<std::vector<uint8_t>> data;  // shared with duplicates
  WAVEFORMATEX format{};
  uint32_t frames = 0;
  uint64_t position = 0;  // frames, 32.32 fixed point
  bool playing = false;
  bool looping = false;
  LONG volume = 0;     // hundredths of dB, -10000..0
  LONG pan = 0;        // hundredths of dB, -10000..10000
  DWORD frequency = 0; // Hz; 0 = the format's rate
  float gainLeft = 1.0f;
  float gainRight = 1.0f;
};

// Amplitude factor of an attenuation in hundredths of a decibel; -10000 is
// silence.
float AttenuationToGain(LONG hundredthsOfDb);
// Left and right factors of a volume and a pan: a pan to the right
// attenuates the left side by the pan's value, and the other way round.
void VoiceGains(LONG volume, LONG pan, float* left, float* right);

class SoundMixer final : public AudioSource {
 public:
  std::mutex& Lock() { return lock_; }
  // Called with the lock held.
  void AddVoice(SoundVoice* voice);
  void RemoveVoice(SoundVoice* voice);
  // The primary buffer's volume and pan scale the whole mix.
  void SetMasterGains(float left, float right);

  void Render(float* mix, int frames) override;

 private:
  std::mutex lock_;
  std::vector<SoundVoice*> voices_;
  float masterLeft_ = 1.0f;
  float masterRight_ = 1.0f;
};

// Mixes `frames` output frames of one voice into `mix`, advancing it; stops a
// one-shot voice at its end. Exposed for the benchmark.
void MixVoice(SoundVoice& voice, float* mix, int frames, int outputRate, float masterLeft, float masterRight);
