// The process's one audio output: an SDL2 audio device that plays the sum of
// every registered source (the DirectSound mixer, the MIDI synthesiser).
//
// The device is opened when the first user acquires it and closed when the
// last one lets go; it always runs at kAudioOutputRate, stereo, in 32-bit
// floats, and SDL2 converts to whatever the sound card takes. Sources add
// their samples into the mix from SDL2's audio thread, under the output's
// lock, so a source removed by AudioOutputRemoveSource is never called again
// once that call returns.
//
// Test hooks: with the manual clock on, the device stays silent and the mix
// advances only through PlatformAudioAdvance, synchronously and by exactly the
// frames asked for, so cursor logic can be checked to the sample. The open
// failure hook makes opening fail as it does on a machine without a sound
// card.
#pragma once

#include <cstdint>
#include <vector>

constexpr int kAudioOutputRate = 44100;
constexpr int kAudioOutputChannels = 2;

class AudioSource {
 public:
  // Adds `frames` stereo frames (interleaved left, right) into `mix`.
  virtual void Render(float* mix, int frames) = 0;

 protected:
  ~AudioSource() = default;
};

// Opens the device on the first acquisition; false when no device can be
// opened (the caller reports its own failure result).
bool AudioOutputAcquire();
void AudioOutputRelease();
void AudioOutputAddSource(AudioSource* source);
void AudioOutputRemoveSource(AudioSource* source);

// Test hooks.
void PlatformAudioSetManualClock(bool manual);
// Renders `frames` frames of every source now; the mix is stored in `mixed`
// (interleaved stereo, unclamped) when it is given.
void PlatformAudioAdvance(int frames, std::vector<float>* mixed = nullptr);
void PlatformAudioSetOpenFailure(bool fail);
bool PlatformAudioIsOpen();
