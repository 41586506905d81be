#include "platform/dsound/audio_output.h"

#include <SDL.h>
#include <alsa/asoundlib.h>

#include <algorithm>
#include <mutex>

namespace {

constexpr int kDeviceFrames = 1024;  // about 23 ms per callback

struct Output {
  // Opening and closing are serialised by openLock. They never hold `lock`
  // while calling SDL2, because closing the device waits for a callback in
  // progress, and the callback takes `lock`.
  std::mutex openLock;
  std::mutex lock;  // guards the sources, the flags and the mix; held while rendering
  std::vector<AudioSource*> sources;
  std::vector<float> scratch;
  int users = 0;
  SDL_AudioDeviceID device = 0;
  bool manual = false;
  bool failOpen = false;
};

// Never destroyed: a sound object still open at exit lets go of the output
// from its own static destructor, which may run after this one would have,
// and until then the device thread goes on mixing the sources.
Output& TheOutput() {
  static Output* output = new Output;
  return *output;
}

// Called with the lock held.
void MixLocked(Output& out, float* mix, int frames) {
  std::fill(mix, mix + static_cast<size_t>(frames) * kAudioOutputChannels, 0.0f);
  for (AudioSource* source : out.sources) source->Render(mix, frames);
}

void SDLCALL DeviceCallback(void*, Uint8* stream, int length) {
  Output& out = TheOutput();
  auto* mix = reinterpret_cast<float*>(stream);
  int frames = length / static_cast<int>(sizeof(float) * kAudioOutputChannels);
  std::lock_guard<std::mutex> guard(out.lock);
  if (out.manual) {
    std::fill(mix, mix + static_cast<size_t>(frames) * kAudioOutputChannels, 0.0f);
    return;
  }
  MixLocked(out, mix, frames);
}

// ALSA's library writes every error of its own to standard error, several
// lines for a machine without a sound card (a server, a virtual display),
// where playing silently is normal. SDL2 hands the failure that matters back
// as its result, so the library's lines are dropped.
void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

void QuietAudioLibraries() {
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(QuietAlsaError); });
}

}  // namespace

bool AudioOutputAcquire() {
  Output& out = TheOutput();
  std::lock_guard<std::mutex> opening(out.openLock);
  {
    std::lock_guard<std::mutex> guard(out.lock);
    if (out.users > 0) {
      ++out.users;
      return true;
    }
    if (out.failOpen) return false;
  }
  QuietAudioLibraries();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{};
  want.freq = kAudioOutputRate;
  want.format = AUDIO_F32SYS;
  want.channels = kAudioOutputChannels;
  want.samples = kDeviceFrames;
  want.callback = DeviceCallback;
  SDL_AudioSpec have{};
  // No changes allowed: SDL2 converts, so the mix rate is always ours.
  SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  {
    std::lock_guard<std::mutex> guard(out.lock);
    out.device = device;
    out.users = 1;
  }
  SDL_PauseAudioDevice(device, 0);
  return true;
}

void AudioOutputRelease() {
  Output& out = TheOutput();
  std::lock_guard<std::mutex> opening(out.openLock);
  SDL_AudioDeviceID device = 0;
  {
    std::lock_guard<std::mutex> guard(out.lock);
    if (out.users == 0) return;
    if (--out.users > 0) return;
    device = out.device;
    out.device = 0;
  }
  SDL_CloseAudioDevice(device);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOutputAddSource(AudioSource* source) {
  Output& out = TheOutput();
  std::lock_guard<std::mutex> guard(out.lock);
  out.sources.push_back(source);
}

void AudioOutputRemoveSource(AudioSource* source) {
  Output& out = TheOutput();
  std::lock_guard<std::mutex> guard(out.lock);
  out.sources.erase(std::remove(out.sources.begin(), out.sources.end(), source), out.sources.end());
}

void PlatformAudioSetManualClock(bool manual) {
  Output& out = TheOutput();
  std::lock_guard<std::mutex> guard(out.lock);
  out.manual = manual;
}

void PlatformAudioAdvance(int frames, std::vector<float>* mixed) {
  if (frames <= 0) return;
  Output& out = TheOutput();
  std::lock_guard<std::mutex> guard(out.lock);
  out.scratch.resize(static_cast<size_t>(frames) * kAudioOutputChannels);
  MixLocked(out, out.scratch.data(), frames);
  if (mixed != nullptr) *mixed = out.scratch;
}

void PlatformAudioSetOpenFailure(bool fail) {
  Output& out = TheOutput();
  std::lock_guard<std::mutex> guard(out.lock);
  out.failOpen = fail;
}

bool PlatformAudioIsOpen() {
  Output& out = TheOutput();
  std::lock_guard<std::mutex> guard(out.lock);
  return out.users > 0;
}
