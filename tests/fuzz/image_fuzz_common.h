// What every picture-loader fuzz target does with its input: load it from a
// memory stream through one loader and, when it is accepted, use the image
// the way the graphics core would (decode blocks, convert the pixels, read
// single pixels), so that whatever a loader makes is also checked to be
// consistent with its own size fields. A loader that also reads a band of
// rows at a time is checked against its whole decoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/file/file_api.h"
#include "runtime/image/image_api.h"
#include "runtime/image/image_loader.h"

inline int FuzzImageLoader(IMAGELOADFUNC loader, const uint8_t* data, size_t size) {
  MEMSTREAM* mem = MemStreamOpen(data, size);
  if (mem == nullptr) return 0;
  STREAMDATA stream{*GetMemStreamFunctions(), reinterpret_cast<STREAMHANDLE>(mem)};
  BASEIMAGE image{};
  int result = loader(&stream, &image);
  stream.Functions.Close(stream.Stream);
  if (result != 0) return 0;

  // Every byte the image claims must be readable.
  int64_t claimed = GetBaseImageDataSize(&image);
  volatile uint8_t sink = 0;
  for (int64_t i = 0; i < claimed; i += 61) sink = sink + static_cast<const uint8_t*>(image.Pixels)[i];
  if (claimed > 0) sink = sink + static_cast<const uint8_t*>(image.Pixels)[claimed - 1];

  if (ConvertNormalFormatBaseImage(&image) == 0 && image.Width > 0 && image.Height > 0) {
    BASEIMAGE argb{};
    if (CreateARGB8ColorBaseImage(image.Width, image.Height, &argb) == 0) {
      BltBaseImage(0, 0, &image, &argb);
      ReleaseBaseImage(&argb);
    }
    int r, g, b, a;
    GetPixelBaseImage(&image, image.Width - 1, image.Height - 1, &r, &g, &b, &a);
    GetPixelBaseImageARGB8(&image, image.Width / 2, image.Height / 2);
  }
  ReleaseBaseImage(&image);
  return 0;
}

// Reads the picture a few rows at a time through a row reader; rows that
// read to the end must come from a picture the whole decoding takes, byte
// for byte.
template <typename Reader>
void FuzzImageRows(IMAGELOADFUNC loader, Reader* (*begin)(STREAMDATA*, BASEIMAGE*),
                   int (*read)(Reader*, int, void*, int), void (*end)(Reader*), const uint8_t* data, size_t size) {
  constexpr int kBandRows = 3;
  STREAMDATA whole{};
  BASEIMAGE image{};
  if (!OpenMemoryStreamData(data, size, &whole)) return;
  const int wholeResult = loader(&whole, &image);
  whole.Functions.Close(whole.Stream);

  STREAMDATA stream{};
  if (!OpenMemoryStreamData(data, size, &stream)) {
    if (wholeResult == 0) ReleaseBaseImage(&image);
    return;
  }
  BASEIMAGE header{};
  Reader* reader = begin(&stream, &header);
  if (reader != nullptr) {
    std::vector<uint8_t> band(static_cast<size_t>(header.Pitch) * kBandRows);
    bool same = wholeResult == 0 && image.Width == header.Width && image.Height == header.Height &&
                image.Pitch == header.Pitch;
    int y = 0;
    for (; y < header.Height; y += kBandRows) {
      const int count = header.Height - y < kBandRows ? header.Height - y : kBandRows;
      if (read(reader, count, band.data(), header.Pitch) != 0) break;
      if (same) {
        same = std::memcmp(band.data(), static_cast<const uint8_t*>(image.Pixels) + static_cast<size_t>(y) * image.Pitch,
                           static_cast<size_t>(count) * header.Pitch) == 0;
      }
    }
    if (y >= header.Height && (wholeResult != 0 || !same)) std::abort();
    end(reader);
  }
  stream.Functions.Close(stream.Stream);
  if (wholeResult == 0) ReleaseBaseImage(&image);
}
