// The sound-buffer layer: the one object through which every sound handle,
// stream and soft sound touches DirectSound. A SOUNDBUFFER is a DirectSound
// buffer, or (under the software-mixing flag, which nothing in the runtime
// sets) a block of memory whose playing state the runtime keeps itself.
//
// Every operation returns 0, or -1 when the buffer is not valid or the
// device reports a failure.
#pragma once

#include <cstdint>

#include "platform/dsound/dsound.h"

// The software mixer's volume and pan scales.
constexpr int kSoftwareVolumeMax = 256;
constexpr int kSoftwarePanMax = 256;

struct SOUNDBUFFER {
  int Valid;
  IDirectSoundBuffer* DSBuffer;
  uint8_t* Wave;  // software mixing only
  int Playing;
  int Position;  // in samples
  int Loop;      // stored by every play request
  int Pan;        // -256..256
  int Volume;     // 0..256
  int Frequency;  // -1: the format's rate
  int SampleNum;
  WAVEFORMATEX Format;
};

int SoundBufferCreate(SOUNDBUFFER* buffer, const DSBUFFERDESC* desc);
int SoundBufferDuplicate(SOUNDBUFFER* buffer, SOUNDBUFFER* source);
int SoundBufferRelease(SOUNDBUFFER* buffer);
int SoundBufferPlay(SOUNDBUFFER* buffer, int loop);
int SoundBufferStop(SOUNDBUFFER* buffer);
int SoundBufferGetStatus(SOUNDBUFFER* buffer, int* playing);
int SoundBufferLock(SOUNDBUFFER* buffer, DWORD offset, DWORD bytes, void** part1, DWORD* size1, void** part2,
                    DWORD* size2);
int SoundBufferUnlock(SOUNDBUFFER* buffer, void* part1, DWORD size1, void* part2, DWORD size2);
int SoundBufferSetFrequency(SOUNDBUFFER* buffer, DWORD hertz);
int SoundBufferSetPan(SOUNDBUFFER* buffer, LONG pan);
int SoundBufferSetVolume(SOUNDBUFFER* buffer, LONG volume);
int SoundBufferGetCurrentPosition(SOUNDBUFFER* buffer, DWORD* play, DWORD* write);
int SoundBufferSetCurrentPosition(SOUNDBUFFER* buffer, DWORD bytes);

// The software mixer's scales from hundredths of a decibel.
int SoftwareVolumeFromDecibel(LONG volume);
int SoftwarePanFromDecibel(LONG pan);
