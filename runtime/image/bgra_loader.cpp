// The runtime's own raw picture format: "BGRA", the channel bits (8 or 16),
// width and height, then rows of blue, green, red and alpha, top-down and
// unpadded. 16-bit channels keep their high byte.
#include <cstring>

#include "runtime/core/debug_alloc.h"
#include "runtime/image/base_image.h"
#include "runtime/image/image_loader.h"

namespace {

// Four 4-byte fields: the tag, the channel bits, the width and the height.
constexpr int kHeaderSize = 16;
// Each byte of the value is one channel's bit count.
constexpr uint32_t kChannels8 = 0x08080808;
constexpr uint32_t kChannels16 = 0x10101010;

}  // namespace

int LoadBgraImage(STREAMDATA* stream, BASEIMAGE* image) {
  uint8_t header[kHeaderSize];
  if (!StreamReadExact(stream, header, sizeof(header)) || std::memcmp(header, "BGRA", 4) != 0) return -1;
  uint32_t channelBits = LoadLe32(header + 4);
  if (channelBits != kChannels8 && channelBits != kChannels16) return -1;
  int64_t width = LoadLe32(header + 8);
  int64_t height = LoadLe32(header + 12);
  // The size is checked before any product of width and height is formed.
  if (!ImageSizeAllowed(width, height, 4)) return -1;
  int64_t pitch = width * 4;
  int64_t stored = channelBits == kChannels8 ? pitch * height : pitch * 2 * height;
  int64_t remaining = StreamRemaining(stream);
  // The stream must hold every stored row, so a short file fails before any allocation.
  if (remaining < stored) return -1;

  uint8_t* pixels = static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(pitch * height)));
  if (pixels == nullptr) return -1;
  bool ok = true;
  if (channelBits == kChannels8) {
    ok = StreamReadExact(stream, pixels, static_cast<size_t>(pitch * height));
  } else {
    uint8_t* row = static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(pitch * 2)));
    ok = row != nullptr;
    for (int64_t y = 0; ok && y < height; ++y) {
      ok = StreamReadExact(stream, row, static_cast<size_t>(pitch * 2));
      uint8_t* dest = pixels + y * pitch;
      // Each 16-bit channel is stored low byte first, so its high byte sits at the odd index. For
      // example, bytes 0x12 0xAB keep 0xAB.
      for (int64_t i = 0; ok && i < pitch; ++i) dest[i] = row[i * 2 + 1];
    }
    if (row != nullptr) MemFree(row);
  }
  // On any failure the block is freed and the image is left untouched.
  if (!ok) {
    MemFree(pixels);
    return -1;
  }
  COLORDATA c{};
  // Blue, green, red and alpha bytes read as a little-endian 32-bit value, giving these masks.
  CreateColorData(&c, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
  SetBaseImagePixels(image, c, static_cast<int>(width), static_cast<int>(height), static_cast<int>(pitch), pixels);
  return 0;
}
