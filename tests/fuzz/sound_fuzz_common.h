// Shared by the sound conversion fuzz targets: opens a conversion over an
// exact-size copy of the input (so any read past it is caught) and drives it
// the way the sound handles and streams do, with a bound on how much PCM is
// drawn, so that a claim of a long sound costs nothing.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "runtime/core/debug_alloc.h"
#include "runtime/file/file_api.h"
#include "runtime/sound/acm_library.h"
#include "runtime/sound/sound_convert.h"

inline void FuzzSoundConversion(const uint8_t* data, size_t size, int skipMask) {
  static const bool kAcmLoaded = LoadAcmLibrary() == 0;
  (void)kAcmLoaded;
  constexpr int kMaxPcm = 1 << 20;
  std::vector<uint8_t> copy(data, data + size);
  MEMSTREAM* stream = MemStreamOpen(copy.data(), copy.size());
  if (stream == nullptr) return;
  SOUNDCONV conv;
  if (SetupSoundConvert(&conv, GetMemStreamFunctions(), reinterpret_cast<STREAMHANDLE>(stream), skipMask, 2, 0) == 0) {
    WAVEFORMATEX format;
    GetSoundConvertFormat(&conv, &format);
    if (format.nBlockAlign == 0 || format.nAvgBytesPerSec == 0) __builtin_trap();
    int total = GetSoundConvertDestSize(&conv);
    std::vector<uint8_t> pcm(4096);
    int drawn = 0;
    for (;;) {
      int n = ConvertSoundBlock(&conv, pcm.data(), static_cast<int>(pcm.size()));
      if (n < 0 || n > static_cast<int>(pcm.size())) __builtin_trap();
      drawn += n;
      if (n < static_cast<int>(pcm.size()) || drawn >= kMaxPcm) break;
    }
    SetSoundConvertPos(&conv, 0);
    ConvertSoundBlock(&conv, pcm.data(), 1000);
    SetSoundConvertPos(&conv, drawn / format.nBlockAlign / 2);
    ConvertSoundBlock(&conv, pcm.data(), 1000);
    if (total >= 0 && total <= kMaxPcm) {
      void* whole = nullptr;
      int wholeSize = 0;
      if (ConvertSoundAll(&conv, &format, &whole, &wholeSize) == 0) {
        if (wholeSize > total) __builtin_trap();
        MemFree(whole);
      }
    }
    TermSoundConversion(&conv);
  }
  MemStreamClose(reinterpret_cast<STREAMHANDLE>(stream));
}
