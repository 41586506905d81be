// The WAVE chunk walk and the WAVE readers (PCM, float, and whatever the ACM
// converts) on arbitrary bytes.
#include "tests/fuzz/sound_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSoundConversion(data, size, kSoundConvSkipOgg | kSoundConvSkipMp3Acm | kSoundConvSkipMp3DirectShow);
  return 0;
}
