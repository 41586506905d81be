// Picture loader fuzz target: PNG files through libpng and the loader's stream
// reader, whole and a band of rows at a time; rows that read to the end are
// the whole decoding's.
//
// libpng refuses a file at the first chunk whose CRC does not match, and a
// mutation nearly always breaks one, so almost no mutated input would get
// past it to the loader's own checks. The harness writes every chunk's CRC
// anew before the loader reads the input; the loader and libpng's settings
// stay those a player runs.
#include <zlib.h>

#include "tests/fuzz/image_fuzz_common.h"

namespace {

constexpr size_t kSignatureBytes = 8;
// Length and type before a chunk's data, the CRC after it.
constexpr size_t kChunkHeadBytes = 8;
constexpr size_t kChunkCrcBytes = 4;

uint32_t ReadBigEndian(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
}

// The input with the CRC of each chunk that lies wholly inside it made to
// match the chunk's type and data. A chunk cut short by the end is left as
// it is, and so is everything after it.
std::vector<uint8_t> WithMatchingCrcs(const uint8_t* data, size_t size) {
  std::vector<uint8_t> png(data, data + size);
  size_t at = kSignatureBytes;
  while (at <= size && size - at >= kChunkHeadBytes + kChunkCrcBytes) {
    const uint32_t length = ReadBigEndian(&png[at]);
    if (length > size - at - kChunkHeadBytes - kChunkCrcBytes) break;
    // The CRC covers the type and the data, not the length.
    const uLong crc = crc32(0, &png[at + 4], static_cast<uInt>(4 + length));
    uint8_t* out = &png[at + kChunkHeadBytes + length];
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    at += kChunkHeadBytes + length + kChunkCrcBytes;
  }
  return png;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::vector<uint8_t> png = WithMatchingCrcs(data, size);
  FuzzImageRows(LoadPngImage, BeginPngRows, ReadPngRows, EndPngRows, png.data(), png.size());
  return FuzzImageLoader(LoadPngImage, png.data(), png.size());
}
