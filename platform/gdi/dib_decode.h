// Reading device-independent bitmaps into 32-bit pixels.
//
// Bitmap headers and bits come from files (the BMP loader hands them on as
// they stand), so every field is checked before it is used: the header, the
// masks and the colour table must lie inside the given info size, the rows
// inside the given bits size, and the picture must not exceed kMaxDibPixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/base/wintypes.h"

constexpr int64_t kMaxDibPixels = int64_t{1} << 24;  // 16M pixels, 64 MB decoded

struct DIB_FORMAT {
  int width;
  int height;     // always positive
  bool topDown;   // rows stored top row first
  int bitCount;   // 1, 4, 8, 16, 24 or 32
  DWORD compression;
  DWORD masks[3];  // red, green, blue, for 16- and 32-bit pixels
  uint32_t palette[256];  // 0x00RRGGBB
  int paletteSize;
  size_t stride;     // bytes per stored row (uncompressed)
  size_t imageSize;  // biSizeImage: bytes of RLE data
};

// Checks and reads a BITMAPINFO of `infoSize` bytes. Only DIB_RGB_COLORS
// colour tables are read. False for anything the decoder cannot draw.
bool DibParseInfo(const void* info, size_t infoSize, DIB_FORMAT* out);

// The bits size that SetDIBitsToDevice and StretchDIBits are entitled to read
// for `lines` stored rows (RLE: the whole image), or 0 when it would overflow.
size_t DibBitsSize(const DIB_FORMAT& format, uint32_t lines);

// A decoded bitmap: 0x00RRGGBB pixels, top row first, `width` per row. Rows
// firstRow <= y < endRow hold pixels; the others were not in the bits given.
struct DIB_PIXELS {
  int width = 0;
  int height = 0;
  int firstRow = 0;
  int endRow = 0;
  std::vector<uint32_t> pixels;
};

// Decodes `lines` stored rows starting at stored row `startScan` (RLE bitmaps
// are decoded whole). False on malformed or truncated data.
bool DibDecode(const DIB_FORMAT& format, const void* bits, size_t bitsSize, uint32_t startScan, uint32_t lines,
               DIB_PIXELS* out);
