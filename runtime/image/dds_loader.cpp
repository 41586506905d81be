// DirectDraw surface files: DXT1 to DXT5 blocks kept as they are, or mask
// formats (from the pixel-format masks or a Direct3D 9 format number), with
// their mip levels. Only the first surface of a cube map or volume is read.
//
// The level sizes are checked against the bytes present before anything is
// allocated; a row pitch shorter than a row of pixels is refused.
#include <algorithm>
#include <cstring>

#include "runtime/core/debug_alloc.h"
#include "runtime/image/base_image.h"
#include "runtime/image/dxt_decode.h"
#include "runtime/image/image_loader.h"

namespace {

constexpr int kHeaderSize = 124;
constexpr uint32_t kFlagPitch = 0x8;
constexpr uint32_t kFlagMipCount = 0x20000;
constexpr uint32_t kPixelFourCc = 0x4;
constexpr uint32_t kPixelRgb = 0x40;
constexpr uint32_t kCapsComplex = 0x8;
constexpr uint32_t kCapsMipMap = 0x400000;
// More levels than any picture of 2^16 pixels a side can have.
constexpr uint32_t kMaxMipLevels = 32;
constexpr int64_t kMinDxtLevelBytes = 8;

struct DDSFORMATTABLE {
  uint32_t code;
  int bits;
  uint32_t red, green, blue, alpha;
};

// Direct3D 9 format numbers that a FourCC field may hold.
constexpr DDSFORMATTABLE kDdsFormatTable[] = {
    {20, 24, 0x00FF0000, 0x0000FF00, 0x000000FF, 0},          // R8G8B8
    {21, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, // A8R8G8B8
    {22, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0},          // X8R8G8B8
    {23, 16, 0xF800, 0x07E0, 0x001F, 0},                      // R5G6B5
    {24, 16, 0x7C00, 0x03E0, 0x001F, 0},                      // X1R5G5B5
    {25, 16, 0x7C00, 0x03E0, 0x001F, 0x8000},                 // A1R5G5B5
    {26, 16, 0x0F00, 0x00F0, 0x000F, 0xF000},                 // A4R4G4B4
    {27, 8, 0xE0, 0x1C, 0x03, 0},                             // R3G3B2
    {29, 16, 0xE0, 0x1C, 0x03, 0xFF00},                       // A8R3G3B2
    {30, 16, 0x0F00, 0x00F0, 0x000F, 0},                      // X4R4G4B4
    {31, 32, 0x000003FF, 0x000FFC00, 0x3FF00000, 0xC0000000}, // A2B10G10R10
    {32, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}, // A8B8G8R8
    {33, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0},          // X8B8G8R8
    {35, 32, 0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000}, // A2R10G10B10
    {0xFFFFFFFF, 0, 0, 0, 0, 0},
};

const DDSFORMATTABLE* FindFormat(uint32_t code) {
  for (const DDSFORMATTABLE* row = kDdsFormatTable; row->code != 0xFFFFFFFF; ++row) {
    if (row->code == code) return row;
  }
  return nullptr;
}

uint32_t FourCc(const char* text) {
  return static_cast<uint32_t>(text[0]) | (static_cast<uint32_t>(text[1]) << 8) |
         (static_cast<uint32_t>(text[2]) << 16) | (static_cast<uint32_t>(text[3]) << 24);
}

bool MaskDepthSupported(int bits) { return bits == 8 || bits == 16 || bits == 24 || bits == 32; }

// The header up to the pixels: the picture's description (no pixels) and the
// bytes its levels take in the file. -1 for a file that is no DDS, is
// damaged or is cut short.
int ReadDdsHeader(STREAMDATA* stream, BASEIMAGE* probe, int64_t* total) {
  uint8_t magic[4];
  uint8_t h[kHeaderSize];
  if (!StreamReadExact(stream, magic, 4) || std::memcmp(magic, "DDS", 3) != 0) return -1;
  if (!StreamReadExact(stream, h, sizeof(h))) return -1;
  uint32_t flags = LoadLe32(h + 4);
  int64_t height = LoadLe32(h + 8);
  int64_t width = LoadLe32(h + 12);
  uint32_t pitchField = LoadLe32(h + 16);
  uint32_t mipField = LoadLe32(h + 24);
  uint32_t pixelFlags = LoadLe32(h + 76);
  uint32_t fourCc = LoadLe32(h + 80);
  uint32_t rgbBits = LoadLe32(h + 84);
  uint32_t caps = LoadLe32(h + 104);
  if (!ImageSizeAllowed(width, height, 4)) return -1;

  COLORDATA c{};
  bool haveFormat = false;
  if (pixelFlags == kPixelFourCc) {
    if (const DDSFORMATTABLE* row = FindFormat(fourCc)) {
      CreateColorData(&c, row->bits, row->red, row->green, row->blue, row->alpha);
      haveFormat = true;
    }
  }
  int dxtFormat = kColorFormatPlain;
  if (pixelFlags & kPixelFourCc) {
    for (int k = kColorFormatDxt1; k <= kColorFormatDxt5; ++k) {
      char name[5] = {'D', 'X', 'T', static_cast<char>('0' + k), 0};
      if (fourCc == FourCc(name)) dxtFormat = k;
    }
    if (dxtFormat != kColorFormatPlain) {
      CreateARGB8ColorData(&c);
      c.Format = static_cast<uint8_t>(dxtFormat);
      c.ColorBitDepth = dxtFormat == kColorFormatDxt1 ? 4 : 8;
    } else if (!haveFormat) {
      return -1;
    }
  } else if (pixelFlags & kPixelRgb) {
    if (!MaskDepthSupported(static_cast<int>(rgbBits))) return -1;
    CreateColorData(&c, static_cast<int>(rgbBits), LoadLe32(h + 88), LoadLe32(h + 92), LoadLe32(h + 96),
                    LoadLe32(h + 100));
  } else {
    return -1;
  }

  int64_t mipCount = 0;
  if ((flags & kFlagMipCount) && (caps & kCapsMipMap) && (caps & kCapsComplex)) mipCount = mipField;
  if (mipCount > kMaxMipLevels) return -1;

  int64_t pitch = 0;
  int64_t bytes = 0;
  if (dxtFormat != kColorFormatPlain) {
    int64_t level = (height / 4) * (width / 4) * DxtBlockBytes(dxtFormat);
    bytes = level;
    for (int64_t i = 1; i < mipCount; ++i) {
      level = std::max(level / 4, kMinDxtLevelBytes);
      bytes += level;
    }
  } else {
    // A format number carries its own depth; files often leave the RGB bit
    // count 0 for them.
    int64_t rowBytes = width * c.PixelByte;
    pitch = (flags & kFlagPitch) ? pitchField : rowBytes;
    if (pitch < rowBytes) return -1;
    int64_t level = pitch * height;
    if (level > kMaxImageBytes) return -1;
    bytes = level;
    for (int64_t i = 1; i < mipCount; ++i) {
      level /= 4;
      bytes += level;
    }
  }
  if (bytes > kMaxImageBytes || StreamRemaining(stream) < bytes) return -1;
  *probe = BASEIMAGE{};
  SetBaseImagePixels(probe, c, static_cast<int>(width), static_cast<int>(height), static_cast<int>(pitch), nullptr);
  probe->MipCount = static_cast<int>(mipCount);
  *total = bytes;
  return 0;
}

}  // namespace

int LoadDdsImage(STREAMDATA* stream, BASEIMAGE* image) {
  BASEIMAGE probe{};
  int64_t total = 0;
  if (ReadDdsHeader(stream, &probe, &total) != 0) return -1;
  // The block is never smaller than what GetBaseImageDataSize tells later
  // readers it holds.
  int64_t blockSize = std::max(total, GetBaseImageDataSize(&probe));
  uint8_t* pixels = static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(blockSize)));
  if (pixels == nullptr) return -1;
  if (!StreamReadExact(stream, pixels, static_cast<size_t>(total))) {
    MemFree(pixels);
    return -1;
  }
  std::memset(pixels + total, 0, static_cast<size_t>(blockSize - total));
  probe.Pixels = pixels;
  *image = probe;
  return 0;
}

struct DDSROWREADER {
  STREAMDATA* stream;
  int64_t pitch;  // bytes of a row in the file
  int height;
  int rowsRead;
};

DDSROWREADER* BeginDdsRows(STREAMDATA* stream, BASEIMAGE* image) {
  BASEIMAGE probe{};
  int64_t total = 0;
  // Block formats and mip chains come only whole.
  if (ReadDdsHeader(stream, &probe, &total) != 0 || probe.ColorData.Format != kColorFormatPlain ||
      probe.MipCount > 1) {
    return nullptr;
  }
  auto* r = static_cast<DDSROWREADER*>(MemCalloc(sizeof(DDSROWREADER)));
  if (r == nullptr) return nullptr;
  r->stream = stream;
  r->pitch = probe.Pitch;
  r->height = probe.Height;
  *image = probe;
  return r;
}

int ReadDdsRows(DDSROWREADER* reader, int count, void* pixels, int pitch) {
  if (reader == nullptr || count < 0 || pixels == nullptr || pitch < reader->pitch ||
      count > reader->height - reader->rowsRead) {
    return -1;
  }
  auto* to = static_cast<uint8_t*>(pixels);
  if (pitch == reader->pitch) {
    if (!StreamReadExact(reader->stream, to, static_cast<size_t>(reader->pitch) * static_cast<size_t>(count))) {
      return -1;
    }
  } else {
    for (int y = 0; y < count; ++y) {
      if (!StreamReadExact(reader->stream, to + static_cast<ptrdiff_t>(y) * pitch, static_cast<size_t>(reader->pitch))) {
        return -1;
      }
    }
  }
  reader->rowsRead += count;
  return 0;
}

void EndDdsRows(DDSROWREADER* reader) { MemFree(reader); }
