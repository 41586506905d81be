// What every picture-loader fuzz target does with its input: load it from a
// memory stream through one loader and, when it is accepted, use the image
// the way the graphics core would (decode blocks, convert the pixels, read
// single pixels), so that whatever a loader makes is also checked to be
// consistent with its own size fields.
#pragma once

#include <cstddef>
#include <cstdint>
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
