// Device-independent bitmaps from outside bytes: the header check, the row
// and run-length decoders, and drawing through the public calls into a
// memory DC.
//
// Input: two bytes of info size, the info, then the bits. The first bits byte
// also picks the start row and row count of the band.
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gdi/device_context.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/dib_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t infoSize = data[0] | (data[1] << 8);
  data += 2;
  size -= 2;
  if (infoSize > size) return 0;
  std::vector<uint8_t> info(data, data + infoSize);
  std::vector<uint8_t> bits(data + infoSize, data + size);
  uint8_t band = bits.empty() ? 0 : bits[0];

  DIB_FORMAT format;
  if (!DibParseInfo(info.data(), info.size(), &format)) return 0;
  DIB_PIXELS pixels;
  DibDecode(format, bits.data(), bits.size(), band & 0x0F, band >> 4, &pixels);

  // The public calls trust the caller for the sizes, as GDI does: give them
  // what the header promises, padded with zeros. Run-length data declares its
  // own size, which may claim gigabytes: it is cut to the bytes present
  // before it sizes anything.
  if ((format.compression == BI_RLE8 || format.compression == BI_RLE4) && format.imageSize > bits.size()) {
    const uint32_t present = static_cast<uint32_t>(bits.size());
    std::memcpy(info.data() + 20, &present, sizeof(present));
    if (!DibParseInfo(info.data(), info.size(), &format)) return 0;
  }
  std::vector<uint8_t> promised = bits;
  promised.resize(std::max(DibBitsSize(format, static_cast<uint32_t>(format.height)), bits.size()));
  static std::vector<uint8_t> surface(37 * 4 * 23);
  HDC dc = CreateCompatibleDC(nullptr);
  PlatformGetDc(dc)->dib = PLATFORM_DIB_TARGET{surface.data(), 37, 23, 37 * 4, 32, 0xFF0000, 0xFF00, 0xFF, nullptr, 0};
  const BITMAPINFO* bmi = reinterpret_cast<const BITMAPINFO*>(info.data());
  SetDIBitsToDevice(dc, -3, 2, 40, 40, band & 7, band >> 5, 0, static_cast<UINT>(format.height), promised.data(), bmi,
                    DIB_RGB_COLORS);
  StretchDIBits(dc, 36, -1, -50, 30, 1, 0, format.width, -format.height, promised.data(), bmi, DIB_RGB_COLORS, SRCCOPY);
  DeleteDC(dc);
  return 0;
}
