// MP3 on arbitrary bytes through the DirectShow stand-in: the runtime's
// memory reader filter, the decoder and the sample grabber in a filter graph
// run to its end, the PCM collected in memory.
#include "runtime/core/platform_functions.h"
#include "tests/fuzz/sound_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool kComStarted = [] {
    LoadPlatformFunctions();
    return DllFunctionTable.CoInitializeExFunc != nullptr &&
           DllFunctionTable.CoInitializeExFunc(nullptr, COINIT_MULTITHREADED) == S_OK;
  }();
  if (!kComStarted) __builtin_trap();
  FuzzSoundConversion(data, size,
                      kSoundConvSkipWave | kSoundConvSkipWaveAcm | kSoundConvSkipOgg | kSoundConvSkipMp3Acm);
  return 0;
}
