// DXT block decoding, block by block: each block's colour table and alpha
// table are built once and its sixteen pixels read from them.
#include "runtime/image/dxt_decode.h"

#include <cstring>

#include "runtime/core/debug_alloc.h"
#include "runtime/image/base_image.h"
#include "runtime/image/pixel_access.h"

namespace {

// A DXT1 block holds only its 8-byte colour half. DXT2 to DXT5 blocks put 8 bytes of alpha first,
// then the colour half.
constexpr int kDxt1BlockBytes = 8;
constexpr int kDxtBlockBytes = 16;
constexpr int kBlockSide = 4;

struct Bgra {
  uint8_t b, g, r, a;
};

// Entries 0 and 1 are the endpoints; 2 and 3 lie between them, or, in the
// three-colour mode of DXT1, entry 2 is the midpoint and entry 3 the same
// colour made transparent.
void ColorTable(const uint8_t* half, bool dxt1, Bgra table[4]) {
  // The endpoints are 5:6:5 colours with blue in the low five bits.
  uint16_t c0 = ReadU16(half);
  uint16_t c1 = ReadU16(half + 2);
  auto expand = [](uint16_t c) {
    // Each field is scaled to 0..255, so 31 and 63 both become 255 and a green of 32 becomes 129.
    return Bgra{static_cast<uint8_t>((c & 0x1F) * 255 / 31), static_cast<uint8_t>(((c >> 5) & 0x3F) * 255 / 63),
                static_cast<uint8_t>(((c >> 11) & 0x1F) * 255 / 31), 255};
  };
  Bgra e0 = expand(c0);
  Bgra e1 = expand(c1);
  table[0] = e0;
  table[1] = e1;
  // DXT2 to DXT5 always use four colours. DXT1 uses them only when c0 > c1 as numbers, so equal
  // endpoints select the three-colour mode.
  if (!dxt1 || c0 > c1) {
    // Entry 2 is two thirds e0 and one third e1. Red endpoints of 255 and 0 give 170 here and 85
    // in entry 3.
    table[2] = Bgra{static_cast<uint8_t>((2 * e0.b + e1.b) / 3), static_cast<uint8_t>((2 * e0.g + e1.g) / 3),
                    static_cast<uint8_t>((2 * e0.r + e1.r) / 3), 255};
    table[3] = Bgra{static_cast<uint8_t>((e0.b + 2 * e1.b) / 3), static_cast<uint8_t>((e0.g + 2 * e1.g) / 3),
                    static_cast<uint8_t>((e0.r + 2 * e1.r) / 3), 255};
  } else {
    table[2] = Bgra{static_cast<uint8_t>((e0.b + e1.b) / 2), static_cast<uint8_t>((e0.g + e1.g) / 2),
                    static_cast<uint8_t>((e0.r + e1.r) / 2), 255};
    table[3] = table[2];
    table[3].a = 0;
  }
}

void InterpolatedAlphaTable(const uint8_t* half, uint8_t table[8]) {
  int a0 = half[0];
  int a1 = half[1];
  table[0] = static_cast<uint8_t>(a0);
  table[1] = static_cast<uint8_t>(a1);
  // When a0 > a1, six evenly spaced values fill entries 2 to 7. With a0 = 255 and a1 = 0, entry 2
  // is 6 * 255 / 7 = 218.
  if (a0 > a1) {
    for (int k = 1; k <= 6; ++k) table[1 + k] = static_cast<uint8_t>(((7 - k) * a0 + k * a1) / 7);
  } else {
    // Otherwise, four values fill entries 2 to 5, and entries 6 and 7 are fixed at 0 and 255.
    for (int k = 1; k <= 4; ++k) table[1 + k] = static_cast<uint8_t>(((5 - k) * a0 + k * a1) / 5);
    table[6] = 0;
    table[7] = 255;
  }
}

void DecodeBlock(int format, const uint8_t* block, Bgra out[16]) {
  bool dxt1 = format == kColorFormatDxt1;
  const uint8_t* colorHalf = dxt1 ? block : block + 8;
  Bgra table[4];
  ColorTable(colorHalf, dxt1, table);
  uint32_t indices = ReadU32(colorHalf + 4);
  // Each pixel has 2 index bits, with pixel 0 lowest, in row-major order of four pixels per row.
  for (int k = 0; k < 16; ++k) out[k] = table[(indices >> (2 * k)) & 3];

  if (format == kColorFormatDxt2 || format == kColorFormatDxt3) {
    // Explicit alpha uses 4 bits per pixel across 64 bits, and 15 scales to 255.
    uint64_t bits = static_cast<uint64_t>(ReadU32(block)) | (static_cast<uint64_t>(ReadU32(block + 4)) << 32);
    for (int k = 0; k < 16; ++k) out[k].a = static_cast<uint8_t>(((bits >> (4 * k)) & 0xF) * 255 / 15);
  } else if (format == kColorFormatDxt4 || format == kColorFormatDxt5) {
    uint8_t alphas[8];
    InterpolatedAlphaTable(block, alphas);
    // The 48 index bits are read as two 24-bit groups of eight pixels each, and k % 8 picks the
    // 3-bit slot within the group.
    uint32_t low = ReadPixelValue(block + 2, 3);
    uint32_t high = ReadPixelValue(block + 5, 3);
    for (int k = 0; k < 16; ++k) {
      uint32_t bits = k < 8 ? low : high;
      out[k].a = alphas[(bits >> (3 * (k % 8))) & 7];
    }
  }

  // Premultiplied colour back to straight colour. Alpha 0 leaves nothing to
  // divide by: such pixels are black. Colour above its alpha is invalid
  // data, cut to a byte.
  if (format == kColorFormatDxt2 || format == kColorFormatDxt4) {
    for (int k = 0; k < 16; ++k) {
      Bgra& p = out[k];
      if (p.a == 0) {
        p.b = p.g = p.r = 0;
        continue;
      }
      // A blue of 100 at alpha 128 becomes 100 * 255 / 128 = 199.
      p.b = static_cast<uint8_t>(p.b * 255 / p.a);
      p.g = static_cast<uint8_t>(p.g * 255 / p.a);
      p.r = static_cast<uint8_t>(p.r * 255 / p.a);
    }
  }
}

}  // namespace

int DxtBlockBytes(int format) {
  if (format == kColorFormatDxt1) return kDxt1BlockBytes;
  if (format >= kColorFormatDxt2 && format <= kColorFormatDxt5) return kDxtBlockBytes;
  return 0;
}

void DecodeDxtImage(int format, const uint8_t* blocks, int width, int height, uint8_t* dest, ptrdiff_t destPitch) {
  int blockBytes = DxtBlockBytes(format);
  // Integer division drops partial blocks, so a width of 10 covers two blocks, which is 8 pixels.
  int blocksAcross = width / kBlockSide;
  int blocksDown = height / kBlockSide;
  const uint8_t* block = blocks;
  Bgra pixels[16];
  for (int by = 0; by < blocksDown; ++by) {
    for (int bx = 0; bx < blocksAcross; ++bx) {
      DecodeBlock(format, block, pixels);
      block += blockBytes;
      for (int j = 0; j < kBlockSide; ++j) {
        // Each block's 16 pixels are stored row by row, so one memcpy moves a 4-pixel row of 16
        // bytes.
        uint8_t* row = dest + (static_cast<ptrdiff_t>(by) * kBlockSide + j) * destPitch +
                       static_cast<ptrdiff_t>(bx) * kBlockSide * 4;
        std::memcpy(row, &pixels[j * kBlockSide], kBlockSide * 4);
      }
    }
  }
  // The partial blocks at the right and bottom edges have no data.
  int coveredWidth = blocksAcross * kBlockSide;
  int coveredHeight = blocksDown * kBlockSide;
  // The loop fills in with zeros the part of each row beyond the whole blocks.
  for (int y = 0; y < height; ++y) {
    uint8_t* row = dest + static_cast<ptrdiff_t>(y) * destPitch;
    if (y >= coveredHeight) {
      std::memset(row, 0, static_cast<size_t>(width) * 4);
    } else if (coveredWidth < width) {
      std::memset(row + static_cast<ptrdiff_t>(coveredWidth) * 4, 0, static_cast<size_t>(width - coveredWidth) * 4);
    }
  }
}

int ConvertNormalFormatBaseImage(BASEIMAGE* image) {
  int format = image->ColorData.Format;
  if (format == kColorFormatPlain) return 0;
  if (DxtBlockBytes(format) == 0 || image->Width < 0 || image->Height < 0 || image->Pixels == nullptr) return -1;
  // Computing the size in 64 bits keeps width * 4 * height from overflowing before it is checked
  // against kMaxImageBytes.
  int64_t pitch = static_cast<int64_t>(image->Width) * 4;
  int64_t bytes = pitch * image->Height;
  if (bytes > kMaxImageBytes) return -1;
  uint8_t* pixels = static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(bytes)));
  if (pixels == nullptr) return -1;
  DecodeDxtImage(format, static_cast<const uint8_t*>(image->Pixels), image->Width, image->Height, pixels, pitch);
  // The block data is freed only after decoding into the new block. Any mip levels that followed
  // it are not decoded.
  MemFree(image->Pixels);
  COLORDATA argb{};
  CreateARGB8ColorData(&argb);
  SetBaseImagePixels(image, argb, image->Width, image->Height, static_cast<int>(pitch), pixels);
  return 0;
}
