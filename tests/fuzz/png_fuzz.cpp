// Picture loader fuzz target: PNG files through libpng and the loader's stream
// reader, whole and a band of rows at a time; rows that read to the end are
// the whole decoding's.
#include "tests/fuzz/image_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzImageRows(LoadPngImage, BeginPngRows, ReadPngRows, EndPngRows, data, size);
  return FuzzImageLoader(LoadPngImage, data, size);
}
