// Ogg Vorbis sound on arbitrary bytes: vorbisfile over the runtime's stream
// functions, the format it reports, PCM drawn, seeks and the whole-sound
// conversion.
#include "tests/fuzz/sound_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSoundConversion(data, size,
                      kSoundConvSkipWave | kSoundConvSkipWaveAcm | kSoundConvSkipMp3Acm | kSoundConvSkipMp3DirectShow);
  return 0;
}
