// Bitmaps already in memory (a header and its bits, as Windows hands them
// over) as base images, and the GDI fallback that draws any bitmap layout
// into a 24-bit block.
#include <cstdlib>
#include <cstring>

#include "platform/gdi/device_context.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/objects.h"
#include "runtime/core/core_api.h"
#include "runtime/core/debug_alloc.h"
#include "runtime/core/text_encoding.h"
#include "runtime/image/base_image.h"
#include "runtime/image/bmp_internal.h"

namespace {

// Five bits each for red, green and blue, the layout used for 16-bit BI_RGB below.
constexpr uint32_t k555Red = 0x7C00;
constexpr uint32_t k555Green = 0x03E0;
constexpr uint32_t k555Blue = 0x001F;

// Shift = first set bit, width = the run of set bits that follows.
void MaskToField(uint32_t mask, uint8_t* shift, uint8_t* width) {
  *shift = 0;
  *width = 0;
  int bit = 0;
  while (bit < 32 && !(mask & (1u << bit))) ++bit;
  // A zero mask leaves shift and width at 0. Only the first run of set bits is counted. For
  // example, 0x03E0 gives shift 5, width 5.
  if (bit == 32) return;
  *shift = static_cast<uint8_t>(bit);
  int w = 0;
  while (bit < 32 && (mask & (1u << bit))) {
    ++w;
    ++bit;
  }
  *width = static_cast<uint8_t>(w);
}

}  // namespace

int DrawBitmapThroughGdi(const BITMAPINFO* info, const void* bits, int width, int height, BASEIMAGE* image) {
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO dibInfo{};
  dibInfo.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  dibInfo.bmiHeader.biWidth = width;
  // A negative height makes the DIB top-down, so its row 0 is the image's top row.
  dibInfo.bmiHeader.biHeight = -height;
  dibInfo.bmiHeader.biPlanes = 1;
  dibInfo.bmiHeader.biBitCount = 24;
  dibInfo.bmiHeader.biCompression = BI_RGB;
  void* dibBits = nullptr;
  // A missing DC skips the DIB and ends in the error below.
  HBITMAP dib = dc ? CreateDIBSection(dc, &dibInfo, DIB_RGB_COLORS, &dibBits, nullptr, 0) : nullptr;
  if (dib == nullptr || dibBits == nullptr) {
    if (dc) DeleteDC(dc);
    // Whatever the error log call returns is returned.
    return ErrorLogFmtAdd("%s", SJIS("ＤＩＢの作成に失敗しました3"));
  }
  HGDIOBJ old = SelectObject(dc, ToGdiObject(dib));
  // The rows drawn are checked only after the block is copied and GDI is released, so the failing
  // path frees cleanly.
  int rows = SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
                               static_cast<UINT>(height), bits, info, DIB_RGB_COLORS);
  // DIB rows are padded to 4 bytes. For example, width 5 gives 15 bytes, padded to 16.
  int64_t rowSize = (static_cast<int64_t>(width) * 3 + 3) / 4 * 4;
  void* pixels = MemAlloc(static_cast<size_t>(rowSize * height));
  if (pixels != nullptr) std::memcpy(pixels, dibBits, static_cast<size_t>(rowSize * height));
  // The old object is selected back before the DIB is deleted, since GDI does not delete an object
  // still selected into a DC.
  SelectObject(dc, old);
  DeleteObject(ToGdiObject(dib));
  DeleteDC(dc);
  if (pixels == nullptr) {
    return ErrorLogFmtAdd("%s", SJIS("２４ビットカラー化したグラフィックを格納するメモリ領域の確保に失敗しました"));
  }
  // A layout GDI could not draw is no picture.
  if (rows <= 0) {
    MemFree(pixels);
    return -1;
  }
  COLORDATA rgb{};
  CreateRGB8ColorData(&rgb);
  SetBaseImagePixels(image, rgb, width, height, static_cast<int>(rowSize), pixels);
  return 1;
}

int ConvertBmpToBaseImage(const BITMAPINFO* bitmapInfo, const void* bits, BASEIMAGE* image, int copyFlag) {
  // The image is zeroed first, so every early -1 leaves it empty.
  std::memset(image, 0, sizeof(*image));
  const BITMAPINFOHEADER& h = bitmapInfo->bmiHeader;
  int64_t width = h.biWidth;
  int64_t height = std::llabs(static_cast<long long>(h.biHeight));
  if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide) return -1;
  int bitCount = h.biBitCount;
  bool topDown = h.biHeight < 0;
  // Only top-down 16-, 24- and 32-bit BI_RGB or BI_BITFIELDS bitmaps are taken directly; every
  // other layout is drawn through GDI.
  if (topDown && (bitCount == 16 || bitCount == 24 || bitCount == 32) &&
      (h.biCompression == BI_RGB || h.biCompression == BI_BITFIELDS)) {
    COLORDATA c{};
    c.PixelByte = static_cast<uint8_t>(bitCount / 8);
    c.ColorBitDepth = static_cast<uint8_t>(bitCount);
    if (h.biCompression == BI_RGB) {
      // 32-bit BI_RGB returns -1 here and does not go to GDI.
      if (bitCount == 32) return -1;
      if (bitCount == 16) {
        c.RedMask = k555Red;
        c.GreenMask = k555Green;
        c.BlueMask = k555Blue;
        c.RedWidth = c.GreenWidth = c.BlueWidth = 5;
        c.RedShift = 10;
        c.GreenShift = 5;
      } else {
        c.RedMask = 0x00FF0000;
        c.GreenMask = 0x0000FF00;
        c.BlueMask = 0x000000FF;
        c.RedWidth = c.GreenWidth = c.BlueWidth = 8;
        c.RedShift = 16;
        c.GreenShift = 8;
      }
    } else {
      // The three masks follow the 40-byte header as 4-byte values.
      const uint8_t* masks = reinterpret_cast<const uint8_t*>(bitmapInfo) + sizeof(BITMAPINFOHEADER);
      std::memcpy(&c.RedMask, masks, 4);
      std::memcpy(&c.GreenMask, masks + 4, 4);
      std::memcpy(&c.BlueMask, masks + 8, 4);
      MaskToField(c.RedMask, &c.RedShift, &c.RedWidth);
      MaskToField(c.GreenMask, &c.GreenShift, &c.GreenWidth);
      MaskToField(c.BlueMask, &c.BlueShift, &c.BlueWidth);
    }
    SetColorDataUnusedMask(&c);
    int64_t pitch = (width * c.PixelByte + 3) / 4 * 4;
    void* pixels = const_cast<void*>(bits);
    // The return value is copyFlag. With a flag other than 1, the image points straight at the
    // caller's bits.
    int result = copyFlag;
    if (copyFlag == 1) {
      pixels = MemAlloc(static_cast<size_t>(pitch * height));
      if (pixels == nullptr) return -1;
      std::memcpy(pixels, bits, static_cast<size_t>(pitch * height));
    }
    SetBaseImagePixels(image, c, static_cast<int>(width), static_cast<int>(height), static_cast<int>(pitch), pixels);
    return result;
  }
  // The GDI path returns 1 on success.
  return DrawBitmapThroughGdi(bitmapInfo, bits, static_cast<int>(width), static_cast<int>(height), image);
}
