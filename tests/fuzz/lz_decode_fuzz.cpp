// Fuzz target of the LZ decoder: decodes the input into a buffer of the size
// its header announces (capped), and into one of one byte less; each buffer
// is exactly that size, so a store past its end is caught.
#include <cstdint>
#include <vector>

#include "runtime/file/lz_decode.h"

namespace {

constexpr uint32_t kMaxOutput = 1 << 22;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint32_t uncompressed = 0;
  uint32_t whole = 0;
  if (LzReadHeader(data, size, &uncompressed, &whole) != 0) return 0;
  uint32_t capacity = uncompressed < kMaxOutput ? uncompressed : kMaxOutput;
  std::vector<uint8_t> out(capacity);
  ArchiveDecompressChecked(data, size, out.data(), capacity);
  if (capacity > 0) {
    std::vector<uint8_t> shorter(capacity - 1);
    ArchiveDecompressChecked(data, size, shorter.data(), capacity - 1);
  }
  return 0;
}
