/*
 * Drives FluidSynth to play one MIDI file into the audio output. Open builds the settings and
 * synth, loads the sound font, acquires the output and registers the object as a source. The audio
 * thread calls Render, which writes short pieces and, after each one, checks for the file's end,
 * then loops, restarts or finishes and runs the finish callback. lock_ serialises Render with
 * every command method. With the player timed by samples, the file's position follows what has
 * been rendered.
 */
#include "platform/music/midi_synth.h"

#include <fluidsynth.h>

#include <algorithm>
#include <string>

namespace {

constexpr const char* kDefaultSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr double kDefaultGain = 0.5;

// Guards gSoundFont, which the test hook may change while another thread opens a synth.
std::mutex gFontLock;
std::string gSoundFont = kDefaultSoundFont;

std::string SoundFont() {
  std::lock_guard<std::mutex> guard(gFontLock);
  return gSoundFont;
}

// Removes the library's log handlers once per process, however many synths are opened.
void QuietLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
      fluid_set_log_function(level, nullptr, nullptr);
    }
  });
}

}  // namespace

void PlatformMusicSetSoundFont(const char* path) {
  std::lock_guard<std::mutex> guard(gFontLock);
  gSoundFont = path != nullptr ? path : kDefaultSoundFont;
}

// On any early return the unique_ptr destructor frees what was made so far. outputHeld_ is still
// false, so the output is not released unless it was acquired.
std::unique_ptr<MidiSynth> MidiSynth::Open() {
  QuietLibrary();
  std::unique_ptr<MidiSynth> synth(new MidiSynth());
  synth->settings_ = new_fluid_settings();
  if (synth->settings_ == nullptr) return nullptr;
  fluid_settings_setnum(synth->settings_, "synth.sample-rate", kAudioOutputRate);
  fluid_settings_setnum(synth->settings_, "synth.gain", kDefaultGain);
  fluid_settings_setstr(synth->settings_, "player.timing-source", "sample");
  synth->synth_ = new_fluid_synth(synth->settings_);
  if (synth->synth_ == nullptr) return nullptr;
  if (fluid_synth_sfload(synth->synth_, SoundFont().c_str(), 1) == FLUID_FAILED) return nullptr;
  if (!AudioOutputAcquire()) return nullptr;
  synth->outputHeld_ = true;
  AudioOutputAddSource(synth.get());
  return synth;
}

MidiSynth::~MidiSynth() {
  if (outputHeld_) {
    AudioOutputRemoveSource(this);
    AudioOutputRelease();
  }
  DeletePlayer();
  if (synth_ != nullptr) delete_fluid_synth(synth_);
  if (settings_ != nullptr) delete_fluid_settings(settings_);
}

void MidiSynth::DeletePlayer() {
  if (player_ != nullptr) {
    fluid_player_stop(player_);
    delete_fluid_player(player_);
    player_ = nullptr;
  }
}

// Each start makes a new player over the copy in smf_; a seek past int range is clamped to
// 0x7FFFFFFF.
bool MidiSynth::StartPlayer(uint64_t fromTick) {
  DeletePlayer();
  player_ = new_fluid_player(synth_);
  if (player_ == nullptr) return false;
  if (fluid_player_add_mem(player_, smf_.data(), smf_.size()) != FLUID_OK || fluid_player_play(player_) != FLUID_OK) {
    DeletePlayer();
    return false;
  }
  if (fromTick > 0) fluid_player_seek(player_, static_cast<int>(std::min<uint64_t>(fromTick, 0x7FFFFFFF)));
  return true;
}

bool MidiSynth::Play(const uint8_t* smf, size_t size, uint64_t fromTick, int loops, uint64_t endTick) {
  std::lock_guard<std::mutex> guard(lock_);
  playing_ = false;
  fluid_synth_all_sounds_off(synth_, -1);
  smf_.assign(smf, smf + size);
  endTick_ = endTick;
  // Example: loops 1 gives 0 plays after this one, loops 3 gives 2, -1 stays -1 (for ever), and 0
  // is treated like 1.
  loopsLeft_ = loops < 0 ? -1 : std::max(loops - 1, 0);
  if (!StartPlayer(fromTick)) return false;
  playing_ = true;
  return true;
}

void MidiSynth::CheckEnd() {
  if (!playing_ || player_ == nullptr) return;
  // The library's player lingers for seconds after the last event; the end
  // of the file is its last event, as a sequencer sees it.
  int tick = fluid_player_get_current_tick(player_);
  bool ended = fluid_player_get_status(player_) == FLUID_PLAYER_DONE ||
               (tick >= 0 && static_cast<uint64_t>(tick) >= endTick_);
  if (!ended) return;
  // A loop restarts at tick 0, not at the original fromTick. If the restart fails, the play
  // finishes as if it had no loops left.
  if (loopsLeft_ != 0) {
    if (loopsLeft_ > 0) --loopsLeft_;
    if (StartPlayer(0)) return;
  }
  if (player_ != nullptr) fluid_player_stop(player_);
  playing_ = false;
  if (onFinished_) onFinished_();
}

// The player is kept, so Resume continues from its current position.
void MidiSynth::Stop() {
  std::lock_guard<std::mutex> guard(lock_);
  if (player_ != nullptr) fluid_player_stop(player_);
  fluid_synth_all_sounds_off(synth_, -1);
  playing_ = false;
}

bool MidiSynth::Resume() {
  std::lock_guard<std::mutex> guard(lock_);
  // A finished player cannot be resumed; Play must start it again.
  if (player_ == nullptr || fluid_player_get_status(player_) == FLUID_PLAYER_DONE) return false;
  if (fluid_player_play(player_) != FLUID_OK) return false;
  playing_ = true;
  return true;
}

bool MidiSynth::Playing() {
  std::lock_guard<std::mutex> guard(lock_);
  return playing_;
}

uint64_t MidiSynth::CurrentTick() {
  std::lock_guard<std::mutex> guard(lock_);
  if (player_ == nullptr) return 0;
  int tick = fluid_player_get_current_tick(player_);
  return tick > 0 ? static_cast<uint64_t>(tick) : 0;
}

void MidiSynth::SetGain(float gain) {
  std::lock_guard<std::mutex> guard(lock_);
  // The library gain is 0.5 times `gain`, so 1 keeps the level Open set.
  fluid_synth_set_gain(synth_, static_cast<float>(kDefaultGain) * gain);
}

void MidiSynth::SetOnFinished(std::function<void()> onFinished) {
  std::lock_guard<std::mutex> guard(lock_);
  onFinished_ = std::move(onFinished);
}

// `mix` is interleaved stereo, and the output is added to it. Example: 600 frames are rendered as
// pieces of 256, 256 and 88.
void MidiSynth::Render(float* mix, int frames) {
  // Rendered in short pieces, so that the end of a file is seen within a few
  // milliseconds of where it falls.
  constexpr int kPiece = 256;
  std::lock_guard<std::mutex> guard(lock_);
  left_.resize(kPiece);
  right_.resize(kPiece);
  for (int done = 0; done < frames; done += kPiece) {
    // Nothing to do once a play has ended and its notes have died away.
    if (!playing_ && fluid_synth_get_active_voice_count(synth_) == 0) return;
    int n = std::min(kPiece, frames - done);
    fluid_synth_write_float(synth_, n, left_.data(), 0, 1, right_.data(), 0, 1);
    for (int i = 0; i < n; ++i) {
      mix[2 * (done + i)] += left_[i];
      mix[2 * (done + i) + 1] += right_[i];
    }
    CheckEnd();
  }
}
