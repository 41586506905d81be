// Picture loader fuzz target: DDS files: format codes, level sizes and DXT
// blocks, whole and (one level of a plain format) a band of rows at a time;
// rows that read to the end are the whole decoding's.
#include "tests/fuzz/image_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzImageRows(LoadDdsImage, BeginDdsRows, ReadDdsRows, EndDdsRows, data, size);
  return FuzzImageLoader(LoadDdsImage, data, size);
}
