// What the DirectSound device object and its buffers share: the mixer that
// is registered with the audio output while the device is open, the primary
// buffer's state and the cooperative level.
//
// Buffers keep the device core alive, so a buffer released after its device
// object never touches freed memory; the audio output is let go when the
// last of them is gone.
#pragma once

#include <memory>
#include <mutex>

#include "platform/dsound/dsound.h"
#include "platform/dsound/sound_mixer.h"

class DirectSoundBufferObject;

struct SoundDeviceCore {
  SoundMixer mixer;
  bool outputHeld = false;
  // Guarded by the mixer's lock.
  DWORD cooperativeLevel = 0;
  DirectSoundBufferObject* primary = nullptr;  // not owned; cleared by its destructor
  WAVEFORMATEX primaryFormat{};

  ~SoundDeviceCore();
};

// The sample-rate range buffers may use (GetCaps reports it).
void SoundDeviceRates(DWORD* minRate, DWORD* maxRate);

// Creates a buffer object for a validated description; `source` makes a
// duplicate that shares the source's memory.
HRESULT CreateSoundBufferObject(const std::shared_ptr<SoundDeviceCore>& core, LPCDSBUFFERDESC desc,
                                LPDIRECTSOUNDBUFFER* buffer);
HRESULT DuplicateSoundBufferObject(const std::shared_ptr<SoundDeviceCore>& core, IDirectSoundBuffer* original,
                                   LPDIRECTSOUNDBUFFER* duplicate);
