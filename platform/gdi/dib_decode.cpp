/*
 * Checks a raw BITMAPINFO and decodes DIB bits into 0x00RRGGBB pixels stored top row first.
 * DibParseInfo reads the header as little-endian bytes, validates every field and fills a
 * DIB_FORMAT with size, stride, masks and palette. DibBitsSize tells callers how many bytes of
 * bits they may pass, and DibDecode decodes them, uncompressed rows through DecodeRow and RLE data
 * through DecodeRle. The format handed to the other two must come from a successful DibParseInfo,
 * since they rely on its stride, palette size and pixel bound.
 */
#include "platform/gdi/dib_decode.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/dib.h"

namespace {

constexpr size_t kHeaderSize = 40;

// Little-endian read; the top byte is widened to unsigned first so shifting a set high bit by 24
// does not overflow a signed int.
uint32_t ReadU32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// One colour channel described by a mask: where it starts and how wide it is.
struct Channel {
  int shift = 0;
  int bits = 0;
};

Channel ChannelOf(DWORD mask) {
  Channel c;
  if (mask == 0) return c;
  while (((mask >> c.shift) & 1) == 0) ++c.shift;
  DWORD rest = mask >> c.shift;
  while (rest != 0) {
    ++c.bits;
    rest >>= 1;
  }
  return c;
}

// Widens a channel value to 8 bits by repeating its bits (5-bit 31 -> 255).
uint32_t Expand(uint32_t value, int bits) {
  if (bits <= 0) return 0;
  // Channels of 8 bits or more keep only their top 8 bits. Narrower ones repeat the value: 5-bit
  // 31 fills 31<<5|31 = 1023 over 10 bits, and 1023 >> 2 = 255.
  if (bits >= 8) return (value >> (bits - 8)) & 0xFF;
  uint32_t out = 0;
  int filled = 0;
  while (filled < 8) {
    out = (out << bits) | value;
    filled += bits;
  }
  return (out >> (filled - 8)) & 0xFF;
}

struct MaskReader {
  Channel r, g, b;
  explicit MaskReader(const DWORD* masks) : r(ChannelOf(masks[0])), g(ChannelOf(masks[1])), b(ChannelOf(masks[2])) {}
  uint32_t operator()(uint32_t px) const {
    // The width is capped at 31 so a full 32-bit mask never shifts 1u by 32, which is undefined.
    uint32_t rv = r.bits ? Expand((px >> r.shift) & ((1u << std::min(r.bits, 31)) - 1), r.bits) : 0;
    uint32_t gv = g.bits ? Expand((px >> g.shift) & ((1u << std::min(g.bits, 31)) - 1), g.bits) : 0;
    uint32_t bv = b.bits ? Expand((px >> b.shift) & ((1u << std::min(b.bits, 31)) - 1), b.bits) : 0;
    return (rv << 16) | (gv << 8) | bv;
  }
};

uint32_t PaletteColour(const DIB_FORMAT& f, uint32_t index) {
  // An index past the colour table, such as 200 in an 8-bit bitmap with 16 entries, reads as
  // black.
  return index < static_cast<uint32_t>(f.paletteSize) ? f.palette[index] : 0;
}

void DecodeRow(const DIB_FORMAT& f, const uint8_t* src, uint32_t* dst, const MaskReader& masks) {
  switch (f.bitCount) {
    case 1:
      // The most significant bit of each byte is the leftmost pixel; at 4 bits the high nibble
      // comes first.
      for (int x = 0; x < f.width; ++x) dst[x] = PaletteColour(f, (src[x >> 3] >> (7 - (x & 7))) & 1);
      break;
    case 4:
      for (int x = 0; x < f.width; ++x) dst[x] = PaletteColour(f, (src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF);
      break;
    case 8:
      for (int x = 0; x < f.width; ++x) dst[x] = PaletteColour(f, src[x]);
      break;
    case 16:
      for (int x = 0; x < f.width; ++x) dst[x] = masks(ReadU16(src + 2 * x));
      break;
    case 24:
      for (int x = 0; x < f.width; ++x) {
        const uint8_t* p = src + 3 * x;
        // 24-bit pixels are stored B, G, R.
        dst[x] = (static_cast<uint32_t>(p[2]) << 16) | (p[1] << 8) | p[0];
      }
      break;
    case 32:
      for (int x = 0; x < f.width; ++x) dst[x] = masks(ReadU32(src + 4 * x));
      break;
    default:
      break;
  }
}

// RLE8 and RLE4: runs and absolute runs of palette indexes, with end-of-line,
// end-of-bitmap and delta escapes. Rows run bottom-up. Pixels the data never
// reaches keep palette entry 0.
bool DecodeRle(const DIB_FORMAT& f, const uint8_t* data, size_t size, DIB_PIXELS* out) {
  const bool four = f.compression == BI_RLE4;
  // Pre-filling with entry 0 is what leaves skipped pixels at that colour.
  std::fill(out->pixels.begin(), out->pixels.end(), PaletteColour(f, 0));
  int64_t x = 0;
  int64_t row = 0;  // stored row, 0 = bottom
  size_t pos = 0;
  auto put = [&](uint32_t index) {
    // Stored row 0 is the bottom row, so it maps to image row height-1. put is only reached while
    // x < width and row < height, since delta values are unsigned and the loops check both.
    size_t y = static_cast<size_t>(f.height - 1 - row);
    out->pixels[y * static_cast<size_t>(f.width) + static_cast<size_t>(x)] = PaletteColour(f, index);
    ++x;
  };
  while (pos + 2 <= size && row < f.height) {
    uint8_t count = data[pos];
    uint8_t value = data[pos + 1];
    pos += 2;
    if (count > 0) {
      // In RLE4 a run alternates the high and low nibble of its value byte.
      for (int i = 0; i < count && x < f.width; ++i) put(four ? ((i & 1) ? value & 0xF : value >> 4) : value);
      continue;  // pixels past the right edge are dropped
    }
    if (value == 0) {  // end of line
      x = 0;
      ++row;
    } else if (value == 1) {  // end of bitmap
      return true;
    } else if (value == 2) {  // delta
      // A delta whose two offset bytes are missing makes the whole decode fail.
      if (pos + 2 > size) return false;
      x += data[pos];
      row += data[pos + 1];
      pos += 2;
    } else {  // absolute run of `value` pixels, padded to a 16-bit boundary
      // An RLE4 run of 5 pixels takes 3 bytes and 4 with padding; an RLE8 run of 3 takes 3 bytes
      // and 4 with padding.
      size_t bytes = four ? (value + 1u) / 2u : value;
      size_t padded = (bytes + 1u) & ~size_t{1};
      if (pos + bytes > size) return false;
      for (int i = 0; i < value && x < f.width; ++i) {
        uint8_t b = data[pos + (four ? static_cast<size_t>(i / 2) : static_cast<size_t>(i))];
        put(four ? ((i & 1) ? b & 0xF : b >> 4) : b);
      }
      // The padding step is capped so pos never passes size when the last pad byte is missing.
      pos += std::min(padded, size - pos);
    }
  }
  return true;  // data ran out: what was decoded stands, as GDI draws it
}

}  // namespace

bool DibParseInfo(const void* info, size_t infoSize, DIB_FORMAT* out) {
  if (info == nullptr || out == nullptr || infoSize < kHeaderSize) return false;
  const uint8_t* p = static_cast<const uint8_t*>(info);
  DIB_FORMAT f{};
  uint32_t headerSize = ReadU32(p);
  int32_t width = static_cast<int32_t>(ReadU32(p + 4));
  int32_t height = static_cast<int32_t>(ReadU32(p + 8));
  uint16_t planes = ReadU16(p + 12);
  f.bitCount = ReadU16(p + 14);
  f.compression = ReadU32(p + 16);
  f.imageSize = ReadU32(p + 20);
  uint32_t coloursUsed = ReadU32(p + 32);
  if (headerSize < kHeaderSize || headerSize > infoSize || planes != 1) return false;
  // INT32_MIN is refused because negating it overflows.
  if (width <= 0 || height == 0 || height == INT32_MIN) return false;
  f.width = width;
  f.height = height < 0 ? -height : height;
  f.topDown = height < 0;
  // The product is taken in 64 bits so huge dimensions cannot wrap below the limit.
  if (static_cast<int64_t>(f.width) * f.height > kMaxDibPixels) return false;

  switch (f.bitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      return false;
  }
  size_t tableOffset = headerSize;
  switch (f.compression) {
    case BI_RGB:
      if (f.bitCount == 16) {
        f.masks[0] = 0x7C00;
        f.masks[1] = 0x03E0;
        f.masks[2] = 0x001F;
      } else if (f.bitCount == 32) {
        f.masks[0] = 0xFF0000;
        f.masks[1] = 0x00FF00;
        f.masks[2] = 0x0000FF;
      }
      break;
    case BI_BITFIELDS:
      if (f.bitCount != 16 && f.bitCount != 32) return false;
      // The masks sit right after the basic header, inside a longer header or
      // after a 40-byte one.
      if (kHeaderSize + 12 > infoSize) return false;
      for (int i = 0; i < 3; ++i) f.masks[i] = ReadU32(p + kHeaderSize + 4 * i);
      if (headerSize == kHeaderSize) tableOffset += 12;
      break;
    case BI_RLE8:
      // RLE data is only accepted bottom-up and needs biSizeImage, which is the only measure of
      // its length.
      if (f.bitCount != 8 || f.topDown || f.imageSize == 0) return false;
      break;
    case BI_RLE4:
      if (f.bitCount != 4 || f.topDown || f.imageSize == 0) return false;
      break;
    default:
      return false;
  }

  if (f.bitCount <= 8) {
    // A count of 0 means a full table; larger counts are capped at 1 << bitCount so palette[256]
    // cannot overrun. The division in the next check keeps the size test from overflowing.
    uint32_t entries = coloursUsed == 0 ? (1u << f.bitCount) : coloursUsed;
    entries = std::min<uint32_t>(entries, 1u << f.bitCount);
    if (tableOffset > infoSize || (infoSize - tableOffset) / 4 < entries) return false;
    for (uint32_t i = 0; i < entries; ++i) {
      const uint8_t* q = p + tableOffset + 4 * i;
      f.palette[i] = (static_cast<uint32_t>(q[2]) << 16) | (q[1] << 8) | q[0];
    }
    f.paletteSize = static_cast<int>(entries);
  }
  // Rows round up to 4 bytes: width 3 at 24 bits is 72 bits, (72+31)/32 = 3 words, 12 bytes.
  f.stride = ((static_cast<size_t>(f.width) * static_cast<size_t>(f.bitCount) + 31) / 32) * 4;
  *out = f;
  return true;
}

size_t DibBitsSize(const DIB_FORMAT& f, uint32_t lines) {
  if (f.compression == BI_RLE8 || f.compression == BI_RLE4) return f.imageSize;
  uint64_t rows = std::min<uint64_t>(lines, static_cast<uint64_t>(f.height));
  return static_cast<size_t>(rows * f.stride);  // both bounded by kMaxDibPixels
}

bool DibDecode(const DIB_FORMAT& f, const void* bits, size_t bitsSize, uint32_t startScan, uint32_t lines,
               DIB_PIXELS* out) {
  if (bits == nullptr || out == nullptr) return false;
  out->width = f.width;
  out->height = f.height;
  // Rows outside the decoded range stay 0.
  out->pixels.assign(static_cast<size_t>(f.width) * static_cast<size_t>(f.height), 0);
  const uint8_t* data = static_cast<const uint8_t*>(bits);
  if (f.compression == BI_RLE8 || f.compression == BI_RLE4) {
    out->firstRow = 0;
    out->endRow = f.height;
    // Never reads past either the caller's buffer or the declared RLE size.
    return DecodeRle(f, data, std::min(bitsSize, f.imageSize), out);
  }
  if (startScan >= static_cast<uint32_t>(f.height)) return false;
  uint32_t rows = std::min<uint32_t>(lines, static_cast<uint32_t>(f.height) - startScan);
  // Stride is nonzero because width and bitCount are positive; the test ensures every requested
  // row lies inside bits.
  if (rows == 0 || bitsSize / f.stride < rows) return false;
  MaskReader masks(f.masks);
  for (uint32_t i = 0; i < rows; ++i) {
    uint32_t stored = startScan + i;
    uint32_t y = f.topDown ? stored : static_cast<uint32_t>(f.height) - 1 - stored;
    DecodeRow(f, data + i * f.stride, &out->pixels[static_cast<size_t>(y) * static_cast<size_t>(f.width)], masks);
  }
  if (f.topDown) {
    out->firstRow = static_cast<int>(startScan);
    out->endRow = static_cast<int>(startScan + rows);
  } else {
    // Height 10, bottom-up, startScan 2, 3 rows: stored rows 2 to 4 land on image rows 7 to 5, so
    // firstRow 5 and endRow 8.
    out->firstRow = f.height - static_cast<int>(startScan + rows);
    out->endRow = f.height - static_cast<int>(startScan);
  }
  return true;
}
