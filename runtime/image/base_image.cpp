// Base images: creation and release of the pixel block, its size, clearing,
// and mirroring and turning in place.
#include "runtime/image/base_image.h"

#include <algorithm>
#include <cstring>

#include "runtime/core/debug_alloc.h"
#include "runtime/image/dxt_decode.h"

namespace {

// Set by InitBaseImageSystem and cleared by TermBaseImageSystem. A second start without an end
// between, or an end without a start, returns -1 and leaves the flag as it is.
int gBaseImageStarted = 0;

// Floor on each mip level's byte count in GetBaseImageDataSize. For example, a level of 16 bytes
// is followed by max(4, 8) = 8 bytes, not 4.
constexpr int64_t kMinMipLevelBytes = 8;

// Swaps two pixels of `bytes` bytes.
inline void SwapPixel(uint8_t* a, uint8_t* b, int bytes) {
  // The temporary holds at most 4 bytes, so every caller keeps `bytes` in 1..4. ReverseBaseImageH
  // and RotateBaseImage180 check this before they swap.
  uint8_t t[4];
  std::memcpy(t, a, bytes);
  std::memcpy(a, b, bytes);
  std::memcpy(b, t, bytes);
}

// Swaps pixel x with pixel width-1-x for the first half of the row. For width 5 this swaps 0↔4 and
// 1↔3, and the middle pixel stays where it is.
void MirrorRow(uint8_t* row, int width, int bytes) {
  for (int x = 0; x < width / 2; ++x) {
    SwapPixel(row + static_cast<ptrdiff_t>(x) * bytes, row + static_cast<ptrdiff_t>(width - 1 - x) * bytes, bytes);
  }
}

}  // namespace

int InitBaseImageSystem() {
  if (gBaseImageStarted) return -1;
  gBaseImageStarted = 1;
  return 0;
}

int TermBaseImageSystem() {
  if (!gBaseImageStarted) return -1;
  gBaseImageStarted = 0;
  return 0;
}

int64_t BaseImagePitch(int width, int pixelByte) {
  // Worked in 64 bits so that large widths cannot overflow int. For example, width 5 at 3 bytes
  // gives (15 + 3) / 4 * 4 = 16.
  return (static_cast<int64_t>(pixelByte) * width + 3) / 4 * 4;
}

// MipCount is reset to a single level. The block becomes the image's own and is freed by
// ReleaseBaseImage through MemFree.
void SetBaseImagePixels(BASEIMAGE* image, const COLORDATA& colorData, int width, int height, int pitch, void* pixels) {
  image->ColorData = colorData;
  image->Width = width;
  image->Height = height;
  image->Pitch = pitch;
  image->Pixels = pixels;
  image->MipCount = 0;
}

int CreateBaseImageWithColorData(int width, int height, const COLORDATA* colorData, BASEIMAGE* image) {
  COLORDATA copy = *colorData;
  // The image gets its colour data and an empty block before any check. So on every -1 return it
  // has no pixels and pitch 0, and releasing it frees nothing.
  SetBaseImagePixels(image, copy, width, height, 0, nullptr);
  if (width < 0 || height < 0 || width > kMaxImageSide || height > kMaxImageSide) return -1;
  int64_t pitch = BaseImagePitch(width, copy.PixelByte);
  int64_t bytes = pitch * height;
  // The total is capped before the allocation, and the pitch is narrowed to int only after that.
  // Zero sides pass the checks above with 0 bytes.
  if (bytes > kMaxImageBytes) return -1;
  image->Pitch = static_cast<int>(pitch);
  image->Pixels = MemAlloc(static_cast<size_t>(bytes));
  return image->Pixels == nullptr ? -1 : 0;
}

int CreateARGB8ColorBaseImage(int width, int height, BASEIMAGE* image) {
  COLORDATA colorData{};
  CreateARGB8ColorData(&colorData);
  return CreateBaseImageWithColorData(width, height, &colorData, image);
}

int CreateXRGB8ColorBaseImage(int width, int height, BASEIMAGE* image) {
  COLORDATA colorData{};
  CreateXRGB8ColorData(&colorData);
  return CreateBaseImageWithColorData(width, height, &colorData, image);
}

int ReleaseBaseImage(BASEIMAGE* image) {
  if (image->Pixels != nullptr) MemFree(image->Pixels);
  // The whole struct is zeroed, so a second release finds Pixels null and frees nothing.
  std::memset(image, 0, sizeof(*image));
  return 0;
}

int64_t GetBaseImageDataSize(const BASEIMAGE* image) {
  const COLORDATA& c = image->ColorData;
  int64_t level;
  if (c.Format == kColorFormatPlain) {
    level = static_cast<int64_t>(image->Pitch) * image->Height;
  } else if (c.Format <= kColorFormatDxt5) {
    // Compressed formats (any Format up to kColorFormatDxt5) are counted in 4 x 4 blocks of
    // DxtBlockBytes each; integer division drops a partial block.
    level = static_cast<int64_t>(image->Height / 4) * (image->Width / 4) * DxtBlockBytes(c.Format);
  } else {
    return -1;
  }
  // A MipCount of 0 or 1 means only the top level.
  if (image->MipCount < 2) return level;
  int64_t total = 0;
  // Each level is a quarter of the one before, floored at 8 bytes. For a 256-byte top level with
  // MipCount 4: 256 + 64 + 16 + 8 = 344.
  for (int i = 0; i < image->MipCount; ++i) {
    total += level;
    level = std::max(level / 4, kMinMipLevelBytes);
  }
  return total;
}

int ClearBaseImageRect(BASEIMAGE* image, int x, int y, int width, int height) {
  // Kept inside the image, so a careless rectangle cannot clear past it.
  int x1 = std::max(x, 0), y1 = std::max(y, 0);
  // The sum is taken in 64 bits so that x + width cannot overflow. The min with the image side
  // then fits an int again.
  int x2 = std::min<int64_t>(static_cast<int64_t>(x) + width, image->Width);
  int y2 = std::min<int64_t>(static_cast<int64_t>(y) + height, image->Height);
  // An empty or fully outside rectangle, a missing block or a compressed format changes nothing
  // and still returns 0.
  if (image->Pixels == nullptr || image->ColorData.Format != kColorFormatPlain || x2 <= x1 || y2 <= y1) return 0;
  int bytes = image->ColorData.PixelByte;
  uint8_t* base = static_cast<uint8_t*>(image->Pixels);
  for (int row = y1; row < y2; ++row) {
    // Only the bytes of columns x1..x2-1 are zeroed; row padding past them is left alone.
    std::memset(base + static_cast<ptrdiff_t>(row) * image->Pitch + static_cast<ptrdiff_t>(x1) * bytes, 0,
                static_cast<size_t>(x2 - x1) * bytes);
  }
  return 0;
}

int ReverseBaseImageH(BASEIMAGE* image) {
  if (image->Width == 0 || image->Height == 0) return -1;
  // Blocks are no rows of pixels; callers decode DXT first.
  if (image->ColorData.Format != kColorFormatPlain) return -1;
  int bytes = image->ColorData.PixelByte;
  // A pixel size outside 1..4 or a missing block leaves the image unchanged and returns 0.
  if (bytes < 1 || bytes > 4 || image->Pixels == nullptr) return 0;
  uint8_t* base = static_cast<uint8_t*>(image->Pixels);
  for (int y = 0; y < image->Height; ++y) MirrorRow(base + static_cast<ptrdiff_t>(y) * image->Pitch, image->Width, bytes);
  return 0;
}

int RotateBaseImage180(BASEIMAGE* image) {
  if (image->ColorData.Format != kColorFormatPlain) return -1;
  int bytes = image->ColorData.PixelByte;
  if (bytes < 1 || bytes > 4 || image->Pixels == nullptr) return 0;
  uint8_t* base = static_cast<uint8_t*>(image->Pixels);
  int w = image->Width, h = image->Height;
  // Row y swaps with row h-1-y, each reversed. For w = 2, h = 3, pixel (0,0) swaps with (1,2); the
  // middle row is handled below.
  for (int y = 0; y < h / 2; ++y) {
    uint8_t* top = base + static_cast<ptrdiff_t>(y) * image->Pitch;
    uint8_t* bottom = base + static_cast<ptrdiff_t>(h - 1 - y) * image->Pitch;
    for (int x = 0; x < w; ++x) {
      SwapPixel(top + static_cast<ptrdiff_t>(x) * bytes, bottom + static_cast<ptrdiff_t>(w - 1 - x) * bytes, bytes);
    }
  }
  // A turn by half a circle mirrors the middle row of an odd height too.
  if (h % 2 == 1) MirrorRow(base + static_cast<ptrdiff_t>(h / 2) * image->Pitch, w, bytes);
  return 0;
}
