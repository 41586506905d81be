// Picture loader fuzz target: DDS files: format codes, level sizes and DXT blocks.
#include "tests/fuzz/image_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzImageLoader(LoadDdsImage, data, size);
}
