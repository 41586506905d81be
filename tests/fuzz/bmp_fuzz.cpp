// Picture loader fuzz target: BMP files: headers, palettes, run-length codes and the GDI fallback.
#include "tests/fuzz/image_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzImageLoader(LoadBmpImage, data, size);
}
