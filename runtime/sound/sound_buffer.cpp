/*
 * Implements each sound-buffer operation twice: by forwarding to a DirectSound buffer, or, when
 * the software-mixing flag is set, on a zeroed memory block whose play state, position, pan,
 * volume and frequency are only stored fields. Create and Duplicate pick the branch from the flag.
 * Later calls pick it from whether DSBuffer is null, so a buffer keeps the kind it was made with.
 * On the software side, Lock returns pointers straight into Wave and splits a range that wraps
 * into two parts. Every operation checks Valid first, and Release zeroes the struct so it can be
 * created again.
 */
#include "runtime/sound/sound_buffer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "runtime/core/debug_alloc.h"
#include "runtime/sound/sound_device.h"

namespace {

bool SoftwareMixing() { return SoundSysData.UseSoftwareMixing != 0; }

}  // namespace

int SoftwareVolumeFromDecibel(LONG volume) {
  // Converts hundredths of a decibel to the 0..256 scale. Both ends clamp, and between them -1000
  // gives 256 * 10^-1, truncated to 25.
  if (volume <= DSBVOLUME_MIN) return 0;
  if (volume >= DSBVOLUME_MAX) return kSoftwareVolumeMax;
  return static_cast<int>(kSoftwareVolumeMax * std::pow(10.0, volume / 1000.0) / 0.9999999999);
}

int SoftwarePanFromDecibel(LONG pan) {
  // Values beyond the pan range clamp to full left or right, the centre maps to 0, and the sign
  // follows the side.
  if (pan <= DSBPAN_LEFT) return -kSoftwarePanMax;
  if (pan >= DSBPAN_RIGHT) return kSoftwarePanMax;
  if (pan == 0) return 0;
  int magnitude = static_cast<int>(kSoftwarePanMax * std::pow(10.0, -std::abs(pan) / 1000.0) / 0.9999999999);
  return pan < 0 ? -magnitude : magnitude;
}

int SoundBufferCreate(SOUNDBUFFER* buffer, const DSBUFFERDESC* desc) {
  // An already valid buffer is refused, so a live buffer or its memory is not overwritten.
  if (buffer->Valid) return -1;
  if (SoftwareMixing()) {
    const WAVEFORMATEX* format = desc->lpwfxFormat;
    if (format == nullptr || format->nBlockAlign == 0 || desc->dwBufferBytes == 0) return -1;
    // The memory is zeroed. SampleNum counts whole blocks: 8000 bytes at align 4 gives 2000.
    buffer->Wave = static_cast<uint8_t*>(MemCalloc(desc->dwBufferBytes));
    if (buffer->Wave == nullptr) return -1;
    buffer->Format = *format;
    buffer->SampleNum = static_cast<int>(desc->dwBufferBytes / format->nBlockAlign);
    buffer->Volume = 255;
    buffer->Frequency = -1;
    buffer->Position = 0;
    buffer->Pan = 0;
    buffer->Playing = 0;
  } else {
    if (SoundSysData.DirectSoundObject == nullptr) return -1;
    IDirectSoundBuffer* made = nullptr;
    if (FAILED(SoundSysData.DirectSoundObject->CreateSoundBuffer(desc, &made, nullptr))) return -1;
    buffer->DSBuffer = made;
    // The format is copied only when the description carries one.
    if (desc->lpwfxFormat != nullptr) buffer->Format = *desc->lpwfxFormat;
  }
  buffer->Valid = 1;
  return 0;
}

int SoundBufferDuplicate(SOUNDBUFFER* buffer, SOUNDBUFFER* source) {
  if (!source->Valid || buffer->Valid) return -1;
  if (SoftwareMixing()) {
    // The software copy gets its own samples copied from the source, and one byte is allocated
    // when the source is empty.
    size_t bytes = static_cast<size_t>(source->Format.nBlockAlign) * static_cast<size_t>(source->SampleNum);
    buffer->Wave = static_cast<uint8_t*>(MemAlloc(bytes > 0 ? bytes : 1));
    if (buffer->Wave == nullptr) return -1;
    std::memcpy(buffer->Wave, source->Wave, bytes);
    buffer->SampleNum = source->SampleNum;
    buffer->Format = source->Format;
    buffer->Volume = 255;
    buffer->Frequency = -1;
    buffer->Position = 0;
    buffer->Pan = 0;
    buffer->Playing = 0;
  } else {
    IDirectSoundBuffer* made = nullptr;
    if (SoundSysData.DirectSoundObject == nullptr ||
        FAILED(SoundSysData.DirectSoundObject->DuplicateSoundBuffer(source->DSBuffer, &made))) {
      return -1;
    }
    buffer->DSBuffer = made;
    buffer->Format = source->Format;
  }
  buffer->Valid = 1;
  return 0;
}

int SoundBufferRelease(SOUNDBUFFER* buffer) {
  if (!buffer->Valid) return -1;
  if (buffer->DSBuffer != nullptr) buffer->DSBuffer->Release();
  MemFree(buffer->Wave);
  // Zeroing clears Valid and both pointers, so the same struct can be created again.
  std::memset(buffer, 0, sizeof(*buffer));
  return 0;
}

int SoundBufferPlay(SOUNDBUFFER* buffer, int loop) {
  if (!buffer->Valid) return -1;
  // Loop is stored on both paths so a later resume can play with the same setting.
  buffer->Loop = loop;
  if (buffer->DSBuffer == nullptr) {
    buffer->Playing = 1;
    return 0;
  }
  return FAILED(buffer->DSBuffer->Play(0, 0, loop ? DSBPLAY_LOOPING : 0)) ? -1 : 0;
}

int SoundBufferStop(SOUNDBUFFER* buffer) {
  if (!buffer->Valid) return -1;
  if (buffer->DSBuffer == nullptr) {
    buffer->Playing = 0;
    return 0;
  }
  return FAILED(buffer->DSBuffer->Stop()) ? -1 : 0;
}

int SoundBufferGetStatus(SOUNDBUFFER* buffer, int* playing) {
  if (!buffer->Valid) return -1;
  if (buffer->DSBuffer == nullptr) {
    *playing = buffer->Playing;
    return 0;
  }
  DWORD status = 0;
  if (FAILED(buffer->DSBuffer->GetStatus(&status))) return -1;
  *playing = (status & DSBSTATUS_PLAYING) ? 1 : 0;
  return 0;
}

int SoundBufferLock(SOUNDBUFFER* buffer, DWORD offset, DWORD bytes, void** part1, DWORD* size1, void** part2,
                    DWORD* size2) {
  if (!buffer->Valid) return -1;
  if (buffer->DSBuffer != nullptr) {
    return FAILED(buffer->DSBuffer->Lock(offset, bytes, part1, size1, part2, size2, 0)) ? -1 : 0;
  }
  DWORD align = buffer->Format.nBlockAlign;
  DWORD total = align * static_cast<DWORD>(buffer->SampleNum);
  // A range starting at or past the end, or longer than the whole buffer, is refused. A range that
  // runs past the end wraps: total 8000, offset 7000 and 2000 bytes give 1000 bytes at 7000 and
  // 1000 at the start.
  if (offset >= total || bytes > total) return -1;
  *part1 = buffer->Wave + offset;
  if (offset + bytes <= total) {
    *size1 = bytes;
    *part2 = nullptr;
    *size2 = 0;
  } else {
    *size1 = total - offset;
    *part2 = buffer->Wave;
    *size2 = bytes - *size1;
  }
  return 0;
}

int SoundBufferUnlock(SOUNDBUFFER* buffer, void* part1, DWORD size1, void* part2, DWORD size2) {
  if (!buffer->Valid) return -1;
  // Software writes went straight into Wave, so there is nothing to commit.
  if (buffer->DSBuffer == nullptr) return 0;
  return FAILED(buffer->DSBuffer->Unlock(part1, size1, part2, size2)) ? -1 : 0;
}

int SoundBufferSetFrequency(SOUNDBUFFER* buffer, DWORD hertz) {
  if (!buffer->Valid) return -1;
  if (buffer->DSBuffer == nullptr) {
    // 0 asks for the format's own rate and is stored as -1, as in a fresh buffer.
    buffer->Frequency = hertz == 0 ? -1 : static_cast<int>(hertz);
    return 0;
  }
  return FAILED(buffer->DSBuffer->SetFrequency(hertz)) ? -1 : 0;
}

int SoundBufferSetPan(SOUNDBUFFER* buffer, LONG pan) {
  if (!buffer->Valid) return -1;
  if (buffer->DSBuffer == nullptr) {
    buffer->Pan = SoftwarePanFromDecibel(pan);
    return 0;
  }
  return FAILED(buffer->DSBuffer->SetPan(pan)) ? -1 : 0;
}

int SoundBufferSetVolume(SOUNDBUFFER* buffer, LONG volume) {
  if (!buffer->Valid) return -1;
  if (buffer->DSBuffer == nullptr) {
    buffer->Volume = SoftwareVolumeFromDecibel(volume);
    return 0;
  }
  return FAILED(buffer->DSBuffer->SetVolume(volume)) ? -1 : 0;
}

int SoundBufferGetCurrentPosition(SOUNDBUFFER* buffer, DWORD* play, DWORD* write) {
  if (!buffer->Valid) return -1;
  if (buffer->DSBuffer == nullptr) {
    // Both cursors are the same byte offset, Position blocks into the buffer.
    DWORD bytes = static_cast<DWORD>(buffer->Position) * buffer->Format.nBlockAlign;
    if (play != nullptr) *play = bytes;
    if (write != nullptr) *write = bytes;
    return 0;
  }
  return FAILED(buffer->DSBuffer->GetCurrentPosition(play, write)) ? -1 : 0;
}

int SoundBufferSetCurrentPosition(SOUNDBUFFER* buffer, DWORD bytes) {
  if (!buffer->Valid) return -1;
  if (buffer->DSBuffer == nullptr) {
    if (buffer->Format.nBlockAlign == 0) return -1;
    // Bytes round down to whole samples: 4002 bytes at align 4 is sample 1000.
    buffer->Position = static_cast<int>(bytes / buffer->Format.nBlockAlign);
    return 0;
  }
  return FAILED(buffer->DSBuffer->SetCurrentPosition(bytes)) ? -1 : 0;
}
