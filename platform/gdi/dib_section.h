// The bitmap record behind an HBITMAP: a DIB section with its own pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi/device_context.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/gdi_object.h"

namespace gdi {

struct Bitmap : Object {
  Bitmap() : Object(ObjectKind::kBitmap) {}
  int width = 0;
  int height = 0;        // rows, always positive
  bool topDown = false;  // the first stored row is the top row
  int bitCount = 0;
  DWORD masks[3] = {0, 0, 0};  // red, green, blue of 16 and 32-bit pixels
  std::vector<DWORD> palette;  // 0x00RRGGBB
  size_t stride = 0;           // bytes per stored row, a multiple of 4
  std::unique_ptr<uint8_t[]> pixels;
  HDC selectedInto = nullptr;  // the memory DC it was last selected into

  // What drawing into a DC with this bitmap selected writes to.
  PLATFORM_DIB_TARGET Target();
};

}  // namespace gdi
