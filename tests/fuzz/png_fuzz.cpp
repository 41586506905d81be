// Picture loader fuzz target: PNG files through libpng and the loader's stream
// reader, whole and a band of rows at a time; rows that read to the end are
// the whole decoding's.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/fuzz/image_fuzz_common.h"

namespace {

constexpr int kBandRows = 3;

void FuzzRows(const uint8_t* data, size_t size) {
  STREAMDATA whole{};
  BASEIMAGE image{};
  if (!OpenMemoryStreamData(data, size, &whole)) return;
  const int wholeResult = LoadPngImage(&whole, &image);
  whole.Functions.Close(whole.Stream);

  STREAMDATA stream{};
  if (!OpenMemoryStreamData(data, size, &stream)) {
    if (wholeResult == 0) ReleaseBaseImage(&image);
    return;
  }
  BASEIMAGE header{};
  PNGROWREADER* reader = BeginPngRows(&stream, &header);
  if (reader != nullptr) {
    std::vector<uint8_t> band(static_cast<size_t>(header.Pitch) * kBandRows);
    bool same = wholeResult == 0 && image.Width == header.Width && image.Height == header.Height &&
                image.Pitch == header.Pitch;
    int y = 0;
    for (; y < header.Height; y += kBandRows) {
      const int count = header.Height - y < kBandRows ? header.Height - y : kBandRows;
      if (ReadPngRows(reader, count, band.data(), header.Pitch) != 0) break;
      if (same) {
        same = std::memcmp(band.data(), static_cast<const uint8_t*>(image.Pixels) + static_cast<size_t>(y) * image.Pitch,
                           static_cast<size_t>(count) * header.Pitch) == 0;
      }
    }
    // Rows that read to the end come from a picture the whole decoding takes.
    if (y >= header.Height && (wholeResult != 0 || !same)) std::abort();
    EndPngRows(reader);
  }
  stream.Functions.Close(stream.Stream);
  if (wholeResult == 0) ReleaseBaseImage(&image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzRows(data, size);
  return FuzzImageLoader(LoadPngImage, data, size);
}
