// Decoded pictures into software images: a rectangle of a base image (with an
// optional second base image for alpha) converted into a software image's
// layout. A palette image gets its palette; a transfer of the image's whole
// size also rebuilds the premultiplied copy and the run table that the
// transparent-run draw walks.
#include <cstring>

#include "runtime/core/debug_alloc.h"
#include "runtime/softrender/memimg.h"
#include "runtime/softrender/memimg_state.h"

namespace {

// Each run byte holds its kind in the top two bits and its length minus one in the low six, so one
// run covers 1 to 64 pixels; the row end byte carries kind 3, the kind on which the run path ends
// a row.
constexpr uint32_t kRunKindShift = 6;
constexpr int kRunMaxLength = 64;
constexpr uint8_t kRowEnd = 0xC0;
constexpr uint32_t kKindSkip = 0;
constexpr uint32_t kKindOpaque = 1;
constexpr uint32_t kKindTranslucent = 2;
constexpr uint32_t kOpaqueAlpha = 255;

// The count of bytes is copied into a zeroed word, so with a count of 2 the other two bytes of v
// stay zero.
uint32_t LoadCell(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  std::memcpy(&v, p, static_cast<size_t>(bytes));
  return v;
}

// The run kind of one pixel: palette index, then alpha, then the format. The
// transparent colour is compared as the draws compare it, cut to the cell.
uint32_t KindOf(const MEMIMGBASE* base, const uint8_t* p) {
  // A palette cell is one index byte, so only the low byte of TransColor takes part in the match.
  if (base->UsePalette) return *p == (base->TransColor & 0xFF) ? kKindSkip : kKindOpaque;
  if (base->UseAlpha) {
    const uint32_t cell = LoadCell(p, 4);
    // Format 0 alpha cells keep a 16-bit colour in the low half and alpha in bits 16 to 23; any
    // other format keeps alpha in the top byte.
    const uint32_t a = base->Format == 0 ? (cell >> 16) & 0xFF : cell >> 24;
    if (a == 0) return kKindSkip;
    return a == kOpaqueAlpha ? kKindOpaque : kKindTranslucent;
  }
  // Without alpha, Format 0 cells are 16 bits wide and any other format is matched on the full
  // 32-bit cell.
  if (base->Format == 0) return LoadCell(p, 2) == (base->TransColor & 0xFFFF) ? kKindSkip : kKindOpaque;
  return LoadCell(p, 4) == base->TransColor ? kKindSkip : kKindOpaque;
}

// The table needs room for one byte per pixel plus a row end per row, the worst case when the kind
// changes at every pixel; a row of 100 opaque pixels gives two bytes, lengths 64 and 36, then the
// row end.
void BuildRunTable(const MEMIMG* image) {
  const MEMIMGBASE* base = image->Base;
  const int bytes = base->ColorData->PixelByte;
  uint8_t* out = base->RunTable;
  for (int y = 0; y < image->Height; ++y) {
    const uint8_t* row = image->Pixels + static_cast<ptrdiff_t>(y) * base->Pitch;
    int x = 0;
    while (x < image->Width) {
      const uint32_t kind = KindOf(base, row + static_cast<ptrdiff_t>(x) * bytes);
      int length = 1;
      // A run ends at 64 pixels, at the row's end, or where the kind changes.
      while (length < kRunMaxLength && x + length < image->Width &&
             KindOf(base, row + static_cast<ptrdiff_t>(x + length) * bytes) == kind) {
        ++length;
      }
      *out++ = static_cast<uint8_t>((kind << kRunKindShift) | static_cast<uint32_t>(length - 1));
      x += length;
    }
    *out++ = kRowEnd;
  }
}

// Reads PixelBlock and writes PremulBlock with the same pitch and 4-byte cells, so it is only
// right when the image views its whole base, as the caller checks.
void BuildPremultiplied(const MEMIMG* image) {
  const MEMIMGBASE* base = image->Base;
  for (int y = 0; y < image->Height; ++y) {
    const uint8_t* from = base->PixelBlock + static_cast<ptrdiff_t>(y) * base->Pitch;
    uint8_t* to = base->PremulBlock + static_cast<ptrdiff_t>(y) * base->Pitch;
    for (int x = 0; x < image->Width; ++x) {
      uint32_t cell = LoadCell(from + x * 4, 4);
      uint32_t out = 0;
      if (base->Format == 0) {
        const uint32_t a = (cell >> 16) & 0xFF;
        const uint32_t v = cell & 0xFFFF;
        // Each 5-6-5 field is multiplied by alpha in place and cut back to its own bits; green 63
        // with alpha 128 gives 0x7E0 * 128 = 0x3F000, masked to 0x3E000, shifted to 0x3E0, that is
        // 31.
        out = ((((v & 0xF800) * a) & 0xF80000) | (((v & 0x7E0) * a) & 0x7E000) | (((v & 0x1F) * a) & 0x1F00)) >> 8;
        out |= a << 16;
      } else {
        const uint32_t a = cell >> 24;
        // Each of the three low bytes becomes byte * a / 256, truncated, so 255 with alpha 255
        // gives 254.
        for (int i = 0; i < 24; i += 8) out |= ((((cell >> i) & 0xFF) * a) >> 8) << i;
        out |= a << 24;
      }
      std::memcpy(to + x * 4, &out, 4);
    }
  }
}

void ConvertPalette(MEMIMGBASE* base, const COLORDATA& from) {
  // Format 1 keeps 0x00RRGGBB entries, every other format 5-6-5 entries.
  const int entryBytes = base->Format == 1 ? 4 : 2;
  for (int i = 0; i < kPaletteSize; ++i) {
    const COLORPALETTE& e = from.Palette[i];
    if (base->Format == 1) {
      const uint32_t v = (static_cast<uint32_t>(e.Red) << 16) | (static_cast<uint32_t>(e.Green) << 8) | e.Blue;
      std::memcpy(base->Palette + i * 4, &v, 4);
    } else {
      // The top 5, 6 and 5 bits of red, green and blue; (255, 128, 64) gives 0xF800 | 0x400 | 0x8
      // = 0xFC08.
      const auto v = static_cast<uint16_t>(((e.Red & 0xF8u) << 8) | ((e.Green & 0xFCu) << 3) | (e.Blue >> 3));
      std::memcpy(base->Palette + i * 2, &v, 2);
    }
  }
  // PaletteCopy ends up holding the same entries as Palette.
  std::memcpy(base->PaletteCopy, base->Palette, static_cast<size_t>(kPaletteSize * entryBytes));
}

// The transparent colour as the converter takes it, 0x00RRGGBB, from the
// image's own pixel value.
uint32_t TransColorAsRgb(const MEMIMG* image) {
  const MEMIMGBASE* base = image->Base;
  // For a palette image TransColor is an index and is passed on unchanged.
  if (base->UsePalette) return base->TransColor;
  int red = 0;
  int green = 0;
  int blue = 0;
  SplitColorValue(base->ColorData, base->TransColor, &red, &green, &blue, nullptr);
  return (static_cast<uint32_t>(red) << 16) | (static_cast<uint32_t>(green) << 8) | static_cast<uint32_t>(blue);
}

// Sums are taken in 64 bits so a large position plus a width cannot overflow; negative positions
// fail.
bool Inside(int64_t x, int64_t y, int64_t width, int64_t height, int64_t limitW, int64_t limitH) {
  return x >= 0 && y >= 0 && x + width <= limitW && y + height <= limitH;
}

}  // namespace

int BltBaseImageToMemImg(const BASEIMAGE* source, const BASEIMAGE* alphaSource, MEMIMG* destination, int srcX,
                         int srcY, int width, int height, int destX, int destY, int option) {
  // Checked here because TransColorAsRgb reads the destination's colour data.
  if (destination == nullptr || !CheckValidMemImg(destination) || destination->Base->ColorData == nullptr) return -1;
  return BltBaseImageToMemImgKeyed(source, alphaSource, destination, srcX, srcY, width, height, destX, destY, option,
                                   TransColorAsRgb(destination));
}

int BltBaseImageToMemImgKeyed(const BASEIMAGE* source, const BASEIMAGE* alphaSource, MEMIMG* destination, int srcX,
                              int srcY, int width, int height, int destX, int destY, int option, uint32_t transRgb) {
  if (source == nullptr || destination == nullptr || !CheckValidMemImg(destination)) return -1;
  MEMIMGBASE* base = destination->Base;
  if (base->ColorData == nullptr || width <= 0 || height <= 0) return -1;
  // The caller keeps the rectangle inside both pictures; this checks it.
  if (!Inside(srcX, srcY, width, height, source->Width, source->Height) ||
      !Inside(destX, destY, width, height, destination->Width, destination->Height)) {
    return -1;
  }
  if (alphaSource != nullptr && !Inside(srcX, srcY, width, height, alphaSource->Width, alphaSource->Height)) {
    return -1;
  }
  // Right and bottom are exclusive, in the source's coordinates.
  const RECT rect = {srcX, srcY, srcX + width, srcY + height};
  const bool alpha = alphaSource != nullptr;
  const void* alphaPixels = alpha ? alphaSource->Pixels : nullptr;
  const int alphaPitch = alpha ? alphaSource->Pitch : 0;
  const COLORDATA* alphaColor = alpha ? &alphaSource->ColorData : nullptr;
  // Formats 2 and 3 pass no option or transparent colour, and the converter's result is not
  // checked.
  if (base->Format == 2 || base->Format == 3) {
    ConvertPixelFormatBlt(destination->Pixels, base->Pitch, base->ColorData, source->Pixels, source->Pitch,
                          &source->ColorData, alphaPixels, alphaPitch, alphaColor, destX, destY, &rect, 0, 0, 0, 0,
                          1, 1, 0, 0);
  } else {
    const int result = ConvertPixelFormatBlt(destination->Pixels, base->Pitch, base->ColorData, source->Pixels,
                                             source->Pitch, &source->ColorData, alphaPixels, alphaPitch, alphaColor,
                                             destX, destY, &rect, 0, option, transRgb, 0, 0, 0, 0, 0);
    if (result < 0) return result;
    // The palette count is the converter's result plus one, capped at kPaletteSize.
    if (!alpha && base->UsePalette) base->PaletteCount = result + 1 > kPaletteSize ? kPaletteSize : result + 1;
  }
  if (base->UsePalette && base->Palette != nullptr) ConvertPalette(base, source->ColorData);
  // Both flags are cleared before any early return, so a partial transfer leaves the aids marked
  // stale and the draw stays off the run path, which needs RunTableValid of 1.
  base->PremulValid = 0;
  base->RunTableValid = 0;
  // The aids describe the base's whole image, so only a transfer over a
  // view of the whole base renews them.
  const bool whole = width == destination->Width && height == destination->Height &&
                     destination->Pixels == base->PixelBlock && destination->Width == base->Width &&
                     destination->Height == base->Height;
  // A transfer that renews no aids still returns 0.
  if (!whole || (base->Format != 0 && base->Format != 1) || base->RunTable == nullptr) return 0;
  base->RunTableValid = 1;
  // The premultiplied copy is only built for an alpha image with a premultiplied block; otherwise
  // PremulValid stays 0.
  if (base->UseAlpha && base->PremulBlock != nullptr) {
    base->PremulValid = 1;
    BuildPremultiplied(destination);
  }
  BuildRunTable(destination);
  return 0;
}
