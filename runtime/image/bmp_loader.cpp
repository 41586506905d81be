// BMP files: 4- and 8-bit pictures (plain or run-length coded) become palette
// images, 24- and 32-bit pictures are kept as they are, and every other
// layout is drawn through GDI into a 24-bit image.
//
// Everything read from the file is checked before use: the pixel offset
// against the file size, the stored rows against the bytes present, every
// run against its row and the picture's last row.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/gdi/dib.h"
#include "runtime/core/debug_alloc.h"
#include "runtime/image/base_image.h"
#include "runtime/image/bmp_internal.h"
#include "runtime/image/image_loader.h"

namespace {

constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;
constexpr int kFirstReadSize = 44;  // the info header and the first 4 bytes after it
constexpr int kPaletteBlockSize = kFirstReadSize + 1024;
constexpr int kMaskBlockSize = 52;

int gZeroAlphaAsXrgb = 0;

struct FreeBlock {
  void operator()(void* p) const { MemFree(p); }
};
using Block = std::unique_ptr<uint8_t, FreeBlock>;

Block AllocBlock(int64_t size) { return Block(static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(size)))); }

int64_t StoredRowSize(int64_t bits, int64_t width) { return ((bits * width + 7) / 8 + 3) / 4 * 4; }

// The palette, placed after the 40-byte info header, fourth bytes cleared.
void ReadPalette(const uint8_t* header, COLORDATA* c) {
  const uint8_t* entries = header + kInfoHeaderSize;
  for (int i = 0; i < kPaletteSize; ++i) {
    c->Palette[i] = COLORPALETTE{entries[i * 4], entries[i * 4 + 1], entries[i * 4 + 2], 0};
  }
}

// Run-length codes of 8- or 4-bit indices into a zeroed block of one index
// byte per pixel. Writes outside the picture are dropped; the codes end at
// the end code, after the last row, or where the data runs out.
void DecodeRle(const uint8_t* in, size_t size, bool fourBit, int width, int height, bool bottomUp, uint8_t* out,
               int64_t rowSize) {
  int64_t x = 0, y = 0;
  auto put = [&](uint8_t index) {
    if (x < width && y < height) out[(bottomUp ? height - 1 - y : y) * rowSize + x] = index;
    ++x;
  };
  size_t i = 0;
  while (i + 2 <= size && y < height) {
    uint8_t count = in[i], value = in[i + 1];
    i += 2;
    if (count > 0) {
      for (int k = 0; k < count; ++k) put(fourBit ? ((k & 1) ? (value & 0x0F) : (value >> 4)) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of picture
      break;
    } else if (value == 2) {  // move right and on
      if (i + 2 > size) break;
      x += in[i];
      y += in[i + 1];
      i += 2;
    } else {  // absolute run of `value` indices, padded to 2 bytes
      size_t bytes = fourBit ? (value + 1u) / 2 : value;
      if (i + bytes > size) break;
      for (int k = 0; k < value; ++k) {
        uint8_t b = in[i + (fourBit ? k / 2 : k)];
        put(fourBit ? ((k & 1) ? (b & 0x0F) : (b >> 4)) : b);
      }
      i += bytes + (bytes & 1);
    }
  }
}

struct BmpHeader {
  int64_t width;
  int64_t height;  // always positive
  bool bottomUp;
  int bits;
  uint32_t compression;
};

int DecodeRleBmp(const BmpHeader& h, const uint8_t* header, const uint8_t* data, size_t size, BASEIMAGE* image) {
  int64_t rowSize = (h.width + 3) / 4 * 4;
  Block pixels = AllocBlock(rowSize * h.height);
  if (!pixels) return -1;
  std::memset(pixels.get(), 0, static_cast<size_t>(rowSize * h.height));
  DecodeRle(data, size, h.compression == BI_RLE4, static_cast<int>(h.width), static_cast<int>(h.height), h.bottomUp,
            pixels.get(), rowSize);
  COLORDATA c{};
  CreatePaletteColorData(&c);
  ReadPalette(header, &c);
  SetBaseImagePixels(image, c, static_cast<int>(h.width), static_cast<int>(h.height), static_cast<int>(rowSize),
                     pixels.release());
  return 0;
}

int DecodeFourBitBmp(const BmpHeader& h, const uint8_t* header, const uint8_t* data, size_t size, BASEIMAGE* image) {
  int64_t stored = StoredRowSize(4, h.width);
  if (static_cast<int64_t>(size) < stored * h.height) return -1;
  int64_t rowSize = (h.width + 3) / 4 * 4;
  Block pixels = AllocBlock(rowSize * h.height);
  if (!pixels) return -1;
  for (int64_t y = 0; y < h.height; ++y) {
    const uint8_t* src = data + (h.bottomUp ? h.height - 1 - y : y) * stored;
    uint8_t* dest = pixels.get() + y * rowSize;
    for (int64_t x = 0; x < h.width; ++x) dest[x] = (x & 1) ? (src[x / 2] & 0x0F) : (src[x / 2] >> 4);
    std::memset(dest + h.width, 0, static_cast<size_t>(rowSize - h.width));
  }
  COLORDATA c{};
  CreatePaletteColorData(&c);
  ReadPalette(header, &c);
  SetBaseImagePixels(image, c, static_cast<int>(h.width), static_cast<int>(h.height), static_cast<int>(rowSize),
                     pixels.release());
  return 0;
}

// 8, 24 and 32 bits: the stored rows are the picture, reordered when they
// run bottom-up. `data` is handed over on success.
int DecodeStoredBmp(const BmpHeader& h, const uint8_t* header, Block& data, size_t size, BASEIMAGE* image) {
  int64_t stored = StoredRowSize(h.bits, h.width);
  if (static_cast<int64_t>(size) < stored * h.height) return -1;
  Block pixels;
  if (h.bottomUp) {
    pixels = AllocBlock(stored * h.height);
    if (!pixels) return -1;
    for (int64_t y = 0; y < h.height; ++y) {
      std::memcpy(pixels.get() + y * stored, data.get() + (h.height - 1 - y) * stored, static_cast<size_t>(stored));
    }
  } else {
    pixels = std::move(data);
  }
  COLORDATA c{};
  if (h.bits == 8) {
    CreatePaletteColorData(&c);
    ReadPalette(header, &c);
  } else if (h.bits == 24) {
    CreateRGB8ColorData(&c);
  } else {
    CreateARGB8ColorData(&c);
    if (gZeroAlphaAsXrgb) {
      bool anyAlpha = false;
      for (int64_t y = 0; y < h.height && !anyAlpha; ++y) {
        const uint8_t* row = pixels.get() + y * stored;
        for (int64_t x = 0; x < h.width; ++x) {
          if (row[x * 4 + 3] != 0) {
            anyAlpha = true;
            break;
          }
        }
      }
      if (!anyAlpha) CreateXRGB8ColorData(&c);
    }
  }
  SetBaseImagePixels(image, c, static_cast<int>(h.width), static_cast<int>(h.height), static_cast<int>(stored),
                     pixels.release());
  return 0;
}

}  // namespace

void SetBmpZeroAlphaAsXrgb(int flag) { gZeroAlphaAsXrgb = flag != 0; }

int LoadBmpImage(STREAMDATA* stream, BASEIMAGE* image) {
  const STREAMFUNCTIONS& f = stream->Functions;
  if (f.Seek(stream->Stream, 0, kSeekEnd) != 0) return -1;
  int64_t fileSize = f.Tell(stream->Stream);
  if (fileSize < 0 || !StreamSeekTo(stream, 0)) return -1;

  uint8_t fileHeader[kFileHeaderSize];
  if (!StreamReadExact(stream, fileHeader, sizeof(fileHeader))) return -1;
  if (fileHeader[0] != 'B' || fileHeader[1] != 'M') return -1;
  int64_t pixelOffset = LoadLe32(fileHeader + 10);

  // The header block: 44 bytes, then the rest of the palette or the masks.
  // It is laid out as a BITMAPINFO, so GDI can take it as it stands.
  alignas(4) uint8_t header[kPaletteBlockSize] = {};
  if (!StreamReadExact(stream, header, kFirstReadSize)) return -1;
  BmpHeader h;
  h.width = static_cast<int32_t>(LoadLe32(header + 4));
  int64_t rawHeight = static_cast<int32_t>(LoadLe32(header + 8));
  h.bits = LoadLe16(header + 14);
  h.compression = LoadLe32(header + 16);
  h.bottomUp = rawHeight > 0;
  h.height = std::llabs(static_cast<long long>(rawHeight));
  if (h.bits >= 1 && h.bits <= 8) {
    // The palette follows the info header, which is longer than the classic
    // 40 bytes in the later versions of the format; it is placed right after
    // the 40 bytes here either way.
    const size_t entries = (size_t{1} << h.bits) * 4;
    const uint32_t infoSize = LoadLe32(header);
    if (infoSize > kInfoHeaderSize) {
      if (kFileHeaderSize + static_cast<int64_t>(infoSize) > fileSize ||
          !StreamSeekTo(stream, kFileHeaderSize + static_cast<int64_t>(infoSize)) ||
          !StreamReadExact(stream, header + kInfoHeaderSize, entries)) {
        return -1;
      }
    } else if (!StreamReadExact(stream, header + kFirstReadSize, entries - (kFirstReadSize - kInfoHeaderSize))) {
      return -1;
    }
  } else if (h.bits == 16 || h.bits == 32 || h.compression == BI_BITFIELDS) {
    if (!StreamReadExact(stream, header + kFirstReadSize, kMaskBlockSize - kFirstReadSize)) return -1;
  }
  if (!ImageSizeAllowed(h.width, h.height, 4)) return -1;

  // Everything from the pixel offset to the end of the file.
  if (pixelOffset > fileSize) return -1;
  int64_t dataSize = fileSize - pixelOffset;
  if (dataSize > kMaxImageBytes || !StreamSeekTo(stream, pixelOffset)) return -1;
  Block data = AllocBlock(dataSize);
  if (!data || !StreamReadExact(stream, data.get(), static_cast<size_t>(dataSize))) return -1;
  size_t size = static_cast<size_t>(dataSize);

  switch (h.compression) {
    case BI_RLE8:
      if (h.bits != 8) return -1;
      return DecodeRleBmp(h, header, data.get(), size, image);
    case BI_RLE4:
      if (h.bits != 4) return -1;
      return DecodeRleBmp(h, header, data.get(), size, image);
    case BI_RGB:
      if (h.bits == 4) return DecodeFourBitBmp(h, header, data.get(), size, image);
      if (h.bits == 8 || h.bits == 24 || h.bits == 32) return DecodeStoredBmp(h, header, data, size, image);
      break;
    case BI_BITFIELDS: break;
    default: return -1;  // compressions GDI does not draw either
  }
  // GDI reads every stored row: they must all be there. The block is handed
  // over with a 40-byte header, which is what was read.
  if (h.bits != 1 && h.bits != 4 && h.bits != 8 && h.bits != 16 && h.bits != 24 && h.bits != 32) return -1;
  if (static_cast<int64_t>(size) < StoredRowSize(h.bits, h.width) * h.height) return -1;
  uint32_t infoSize = kInfoHeaderSize;
  uint32_t coloursUsed = 0;  // the palette read is 2^bits entries, whatever the file says
  std::memcpy(header, &infoSize, 4);
  std::memcpy(header + 32, &coloursUsed, 4);
  return DrawBitmapThroughGdi(reinterpret_cast<const BITMAPINFO*>(header), data.get(), static_cast<int>(h.width),
                              static_cast<int>(h.height), image) < 0
             ? -1
             : 0;
}
