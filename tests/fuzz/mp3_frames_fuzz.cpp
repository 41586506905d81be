// The MP3 frame walk (ID3 tags, sync search, frame headers) and the MP3
// conversion through the ACM on arbitrary bytes; and the header parser on
// every four bytes of the input.
#include "runtime/sound/mp3_frame.h"
#include "tests/fuzz/sound_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (size_t at = 0; at + 4 <= size && at < 4096; ++at) {
    MP3FRAMEINFO info;
    if (ParseMp3FrameHeader(data + at, &info) == 0 && (info.sampleRate <= 0 || info.frameBytes < 0)) __builtin_trap();
  }
  FuzzSoundConversion(data, size,
                      kSoundConvSkipWave | kSoundConvSkipWaveAcm | kSoundConvSkipOgg | kSoundConvSkipMp3DirectShow);
  return 0;
}
