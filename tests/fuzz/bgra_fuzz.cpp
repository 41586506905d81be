// Picture loader fuzz target: raw BGRA files of 8- and 16-bit channels.
#include "tests/fuzz/image_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzImageLoader(LoadBgraImage, data, size);
}
