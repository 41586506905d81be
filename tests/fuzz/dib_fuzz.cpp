// Device-independent bitmaps from outside bytes: the header check, the row
// and run-length decoders, and drawing through the public calls into a
// memory DC.
//
// Input: two bytes of info size, the info, then the bits. The first bits byte
// also picks the start row and row count of the band.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gdi/device_context.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/dib_decode.h"

namespace {

// The drawing calls decode the whole picture they are given, up to
// kMaxDibPixels (64 MB), and trust the caller for the bits that the header
// promises, which the harness pads with zeros. For a header near that limit
// this is seconds of work per input, nearly all of it padding and rows of
// zeros: the draws get the picture cut to this many pixels instead.
constexpr int64_t kDrawPixels = int64_t{1} << 18;

// Rewrites the header's size so that the picture holds at most kDrawPixels,
// rows cut first and columns only when one row is wider than that. Whatever
// else the header says is left alone. False when nothing needed cutting.
bool CutForDrawing(const DIB_FORMAT& format, std::vector<uint8_t>* info) {
  int64_t width = format.width;
  if (width * format.height <= kDrawPixels) return false;
  width = std::min(width, kDrawPixels);
  const int64_t height = std::min<int64_t>(format.height, kDrawPixels / width);
  const int32_t storedWidth = static_cast<int32_t>(width);
  const int32_t storedHeight = static_cast<int32_t>(format.topDown ? -height : height);
  std::memcpy(info->data() + 4, &storedWidth, sizeof(storedWidth));
  std::memcpy(info->data() + 8, &storedHeight, sizeof(storedHeight));
  return true;
}

}  // namespace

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
  bool cut = CutForDrawing(format, &info);
  if ((format.compression == BI_RLE8 || format.compression == BI_RLE4) && format.imageSize > bits.size()) {
    const uint32_t present = static_cast<uint32_t>(bits.size());
    std::memcpy(info.data() + 20, &present, sizeof(present));
    cut = true;
  }
  if (cut && !DibParseInfo(info.data(), info.size(), &format)) return 0;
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
