// The DirectSound device object: opens the audio output on Initialize and
// hands out buffers mixed into it.
#include <SDL.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/com/com_object.h"
#include "platform/dsound/sound_device.h"

namespace {

// The secondary rate range set by the test hook; zero in either bound means DSBFREQUENCY_MIN or
// DSBFREQUENCY_MAX is reported instead.
std::mutex gRatesLock;
DWORD gMinRate = 0;
DWORD gMaxRate = 0;

// core_ is null until Initialize succeeds, and until then the other IDirectSound methods return
// DSERR_UNINITIALIZED.
class DirectSoundObject final : public ComObject<IDirectSound8> {
 public:
  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    return Offer(iid, {IID_IDirectSound, IID_IDirectSound8}, object);
  }

  // IDirectSound
  HRESULT STDMETHODCALLTYPE CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer,
                                              LPUNKNOWN outer) override {
    // The out pointer is cleared before the remaining checks, so the caller sees null on every
    // later failure.
    if (buffer == nullptr) return DSERR_INVALIDPARAM;
    *buffer = nullptr;
    if (outer != nullptr) return DSERR_NOAGGREGATION;
    if (!core_) return DSERR_UNINITIALIZED;
    // Descriptions written without the trailing 3-D algorithm are accepted
    // as well as full ones.
    if (desc == nullptr ||
        (desc->dwSize != sizeof(DSBUFFERDESC) && desc->dwSize != offsetof(DSBUFFERDESC, guid3DAlgorithm))) {
      return DSERR_INVALIDPARAM;
    }
    return CreateSoundBufferObject(core_, desc, buffer);
  }

  HRESULT STDMETHODCALLTYPE GetCaps(LPDSCAPS caps) override {
    if (caps == nullptr || caps->dwSize != sizeof(DSCAPS)) return DSERR_INVALIDPARAM;
    if (!core_) return DSERR_UNINITIALIZED;
    std::memset(caps, 0, sizeof(DSCAPS));
    caps->dwSize = sizeof(DSCAPS);
    caps->dwFlags = DSCAPS_PRIMARYMONO | DSCAPS_PRIMARYSTEREO | DSCAPS_PRIMARY8BIT | DSCAPS_PRIMARY16BIT |
                    DSCAPS_CONTINUOUSRATE | DSCAPS_EMULDRIVER | DSCAPS_SECONDARYMONO | DSCAPS_SECONDARYSTEREO |
                    DSCAPS_SECONDARY8BIT | DSCAPS_SECONDARY16BIT;
    // Reports the test hook's range, or 100 to 200,000 Hz when none is set.
    SoundDeviceRates(&caps->dwMinSecondarySampleRate, &caps->dwMaxSecondarySampleRate);
    caps->dwPrimaryBuffers = 1;
    return DS_OK;
  }

  HRESULT STDMETHODCALLTYPE DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original,
                                                 LPDIRECTSOUNDBUFFER* duplicate) override {
    if (original == nullptr || duplicate == nullptr) return DSERR_INVALIDPARAM;
    *duplicate = nullptr;
    if (!core_) return DSERR_UNINITIALIZED;
    return DuplicateSoundBufferObject(core_, original, duplicate);
  }

  HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND, DWORD level) override {
    if (!core_) return DSERR_UNINITIALIZED;
    // Levels 1 to 4 are accepted, and the level is stored under the mixer's lock.
    if (level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> guard(core_->mixer.Lock());
    core_->cooperativeLevel = level;
    return DS_OK;
  }

  HRESULT STDMETHODCALLTYPE Compact() override { return core_ ? DS_OK : DSERR_UNINITIALIZED; }

  HRESULT STDMETHODCALLTYPE GetSpeakerConfig(LPDWORD config) override {
    if (config == nullptr) return DSERR_INVALIDPARAM;
    if (!core_) return DSERR_UNINITIALIZED;
    *config = DSSPEAKER_STEREO;
    return DS_OK;
  }

  HRESULT STDMETHODCALLTYPE SetSpeakerConfig(DWORD) override { return core_ ? DS_OK : DSERR_UNINITIALIZED; }

  HRESULT STDMETHODCALLTYPE Initialize(const GUID* device) override {
    if (core_) return DSERR_ALREADYINITIALIZED;
    // Every enumerated device plays through the one output.
    if (device != nullptr && std::memcmp(device, &DSDEVID_DefaultPlayback, sizeof(GUID) - 1) != 0) {
      return DSERR_NODRIVER;
    }
    auto core = std::make_shared<SoundDeviceCore>();
    // outputHeld is set only after the acquire succeeds, so a core dropped on a failed acquire
    // does not release an output it never took.
    if (!AudioOutputAcquire()) return DSERR_NODRIVER;
    core->outputHeld = true;
    // The device's own format until the caller sets one.
    core->primaryFormat = {WAVE_FORMAT_PCM, 2, kAudioOutputRate, kAudioOutputRate * 4, 4, 16, 0};
    // From here the audio thread renders the mixer until ~SoundDeviceCore removes it.
    AudioOutputAddSource(&core->mixer);
    core_ = std::move(core);
    return DS_OK;
  }

  // IDirectSound8
  HRESULT STDMETHODCALLTYPE VerifyCertification(LPDWORD certified) override {
    if (certified == nullptr) return DSERR_INVALIDPARAM;
    if (!core_) return DSERR_UNINITIALIZED;
    *certified = DS_UNCERTIFIED;
    return DS_OK;
  }

 private:
  std::shared_ptr<SoundDeviceCore> core_;
};

// The CoCreateInstance path returns the object uninitialized, so Initialize must follow. The
// Release balances the reference that new gave, leaving only the one QueryInterface added, so a
// failed query frees the object.
HRESULT CreateDirectSoundObject(REFIID iid, void** object) {
  auto* ds = new (std::nothrow) DirectSoundObject();
  if (ds == nullptr) return E_OUTOFMEMORY;
  HRESULT hr = ds->QueryInterface(iid, object);
  ds->Release();
  return hr;
}

}  // namespace

SoundDeviceCore::~SoundDeviceCore() {
  // The source is removed before the release, so the mixer is no longer rendered by the time the
  // device may close.
  if (outputHeld) {
    AudioOutputRemoveSource(&mixer);
    AudioOutputRelease();
  }
}

void SoundDeviceRates(DWORD* minRate, DWORD* maxRate) {
  std::lock_guard<std::mutex> guard(gRatesLock);
  *minRate = gMinRate != 0 ? gMinRate : DSBFREQUENCY_MIN;
  *maxRate = gMaxRate != 0 ? gMaxRate : DSBFREQUENCY_MAX;
}

void PlatformDsoundSetDeviceRates(DWORD minRate, DWORD maxRate) {
  std::lock_guard<std::mutex> guard(gRatesLock);
  gMinRate = minRate;
  gMaxRate = maxRate;
}

extern const PLATFORM_COM_CLASS kClassDirectSound = {&CLSID_DirectSound, "DirectSound", &CreateDirectSoundObject};
extern const PLATFORM_COM_CLASS kClassDirectSound8 = {&CLSID_DirectSound8, "DirectSound8", &CreateDirectSoundObject};

// Creates and initializes in one step; on failure the object is released and *directSound stays
// null.
HRESULT WINAPI DirectSoundCreate8(const GUID* device, LPDIRECTSOUND8* directSound, LPUNKNOWN outer) {
  if (directSound == nullptr) return DSERR_INVALIDPARAM;
  *directSound = nullptr;
  if (outer != nullptr) return DSERR_NOAGGREGATION;
  auto* ds = new (std::nothrow) DirectSoundObject();
  if (ds == nullptr) return DSERR_OUTOFMEMORY;
  HRESULT hr = ds->Initialize(device);
  if (FAILED(hr)) {
    ds->Release();
    return hr;
  }
  *directSound = ds;
  return DS_OK;
}

HRESULT WINAPI DirectSoundCreate(const GUID* device, LPDIRECTSOUND* directSound, LPUNKNOWN outer) {
  LPDIRECTSOUND8 ds8 = nullptr;
  // A null out pointer is passed on as null, so DirectSoundCreate8 reports DSERR_INVALIDPARAM; the
  // IDirectSound8 pointer converts to IDirectSound on return.
  HRESULT hr = DirectSoundCreate8(device, directSound ? &ds8 : nullptr, outer);
  if (directSound != nullptr) *directSound = ds8;
  return hr;
}

HRESULT WINAPI DirectSoundEnumerateA(LPDSENUMCALLBACKA callback, LPVOID context) {
  if (callback == nullptr) return DSERR_INVALIDPARAM;
  if (!callback(nullptr, "Primary Sound Driver", "", context)) return DS_OK;
  // Without an open output, only the default entry is listed.
  if (!PlatformAudioIsOpen()) return DS_OK;
  // The devices themselves have no stable identifiers; each gets the default
  // device's GUID with its index in the last byte.
  const char* driver = SDL_GetCurrentAudioDriver();
  std::string module = driver != nullptr ? driver : "";
  int count = SDL_GetNumAudioDevices(0);
  for (int i = 0; i < count; ++i) {
    const char* name = SDL_GetAudioDeviceName(i, 0);
    GUID guid = DSDEVID_DefaultPlayback;
    // Device 0 gets 1 in the last byte, device 1 gets 2, and so on; Initialize ignores that byte.
    guid.Data4[7] = static_cast<uint8_t>(i + 1);
    if (!callback(&guid, name != nullptr ? name : "", module.c_str(), context)) break;
  }
  return DS_OK;
}
