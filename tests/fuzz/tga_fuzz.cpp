// Picture loader fuzz target: TGA files: colour maps, packets, footers and orientation.
#include "tests/fuzz/image_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzImageLoader(LoadTgaImage, data, size);
}
