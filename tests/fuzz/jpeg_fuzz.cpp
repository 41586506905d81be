// Picture loader fuzz target: JPEG files through libjpeg and the loader's source manager.
#include "tests/fuzz/image_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzImageLoader(LoadJpegImage, data, size);
}
