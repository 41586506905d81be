// Fuzz target of the archive reader: opens the input as an archive image,
// lists every directory and reads every member whole, in pieces and after
// seeks, then checks that the image is given back as it came.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/fuzz/archive_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> image(data, data + size);
  ARCHIVE archive;
  ClearArchiveState(&archive);
  if (OpenArchiveFromMemory(&archive, image.data(), image.size(), "FuzzKey") == 0) archive_fuzz::Exercise(&archive);
  if (size != 0 && std::memcmp(image.data(), data, size) != 0) std::abort();
  return 0;
}
