// Picture loader fuzz target: PNG files through libpng and the loader's stream reader.
#include "tests/fuzz/image_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzImageLoader(LoadPngImage, data, size);
}
