// A General MIDI synthesiser playing one MIDI file into the audio output:
// FluidSynth with the sound font Debian ships (timgm6mb-soundfont).
//
// The file's player is driven by the samples rendered, so a MIDI file plays
// exactly as far as the output has consumed (the output's manual clock
// advances it in tests). When a play reaches its end the finish callback runs
// on the audio thread; it must not call back into the synthesiser.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/dsound/audio_output.h"

struct _fluid_hashtable_t;
struct _fluid_synth_t;
struct _fluid_player_t;

class MidiSynth final : public AudioSource {
 public:
  // Null when the sound font cannot be loaded or there is no audio output.
  static std::unique_ptr<MidiSynth> Open();
  ~MidiSynth();

  // Plays a standard MIDI file from `fromTick`, `loops` times (-1 for ever).
  // The file ends at `endTick` (its last event), where a loop starts over
  // and a last play finishes, while its notes ring out.
  bool Play(const uint8_t* smf, size_t size, uint64_t fromTick, int loops, uint64_t endTick);
  // Stops and silences, keeping the position for Resume.
  void Stop();
  bool Resume();
  bool Playing();
  uint64_t CurrentTick();
  // Linear output gain; 1 is the synthesiser's default level.
  void SetGain(float gain);
  void SetOnFinished(std::function<void()> onFinished);

  void Render(float* mix, int frames) override;

 private:
  MidiSynth() = default;
  void DeletePlayer();
  bool StartPlayer(uint64_t fromTick);
  // Called with the lock held after each rendered piece.
  void CheckEnd();

  std::mutex lock_;  // held while rendering and around every change
  _fluid_hashtable_t* settings_ = nullptr;
  _fluid_synth_t* synth_ = nullptr;
  _fluid_player_t* player_ = nullptr;
  std::vector<uint8_t> smf_;
  bool playing_ = false;
  int loopsLeft_ = 0;  // plays still to come after this one; -1 for ever
  uint64_t endTick_ = 0;
  bool outputHeld_ = false;
  std::function<void()> onFinished_;
  std::vector<float> left_, right_;
};

// Test hook: the sound font file to load (null restores the default).
void PlatformMusicSetSoundFont(const char* path);
