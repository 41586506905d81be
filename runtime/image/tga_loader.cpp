// TGA pictures: colour-mapped and true-colour, plain or run-length coded
// (types 1, 2, 9, 10), 16, 24 or 32 bits, turned top-down and left to right.
//
// Sizes are at most 8,192 pixels a side; every read is checked against the
// bytes present before the block it fills is made; runs are cut at the last
// pixel, and packets that run out before the picture is full refuse it.
#include <algorithm>
#include <cstring>

#include "runtime/core/debug_alloc.h"
#include "runtime/image/base_image.h"
#include "runtime/image/image_loader.h"

namespace {

constexpr int kHeaderSize = 18;
constexpr int kFooterSize = 26;
constexpr int kMaxSide = 8192;
constexpr int kMapEntries = 256;
constexpr uint8_t kTypeMapped = 1;
constexpr uint8_t kTypeTrueColour = 2;
constexpr uint8_t kTypeMappedRle = 9;
constexpr uint8_t kTypeTrueColourRle = 10;
constexpr uint8_t kRightToLeft = 0x10;
constexpr uint8_t kTopToBottom = 0x20;

// Packets from `in` until `count` values of `bytes` bytes are out; false
// when the data runs out first.
bool DecodePackets(const uint8_t* in, size_t size, int bytes, int64_t count, uint8_t* out) {
  size_t i = 0;
  int64_t done = 0;
  while (done < count) {
    if (i >= size) return false;
    uint8_t h = in[i++];
    int64_t run = std::min<int64_t>((h & 0x7F) + 1, count - done);
    if (h & 0x80) {
      if (size - i < static_cast<size_t>(bytes)) return false;
      for (int64_t k = 0; k < run; ++k) std::memcpy(out + (done + k) * bytes, in + i, bytes);
      i += bytes;
    } else {
      // The packet's whole length is consumed even when it is cut at the end.
      size_t length = static_cast<size_t>((h & 0x7F) + 1) * bytes;
      if (size - i < static_cast<size_t>(run) * bytes) return false;
      std::memcpy(out + done * bytes, in + i, static_cast<size_t>(run) * bytes);
      i += std::min(length, size - i);
    }
    done += run;
  }
  return true;
}


}  // namespace

int LoadTgaImage(STREAMDATA* stream, BASEIMAGE* image) {
  // The footer: present when its signature matches and its extension offset
  // is 0.
  const STREAMFUNCTIONS& f = stream->Functions;
  bool footer = false;
  uint8_t tail[kFooterSize];
  if (f.Seek(stream->Stream, -kFooterSize, kSeekEnd) == 0 && StreamReadExact(stream, tail, sizeof(tail))) {
    footer = std::memcmp(tail + 8, "TRUEVISION-XFILE", 16) == 0 && LoadLe32(tail) == 0;
  }
  if (!StreamSeekTo(stream, 0)) return -1;

  uint8_t h[kHeaderSize];
  if (!StreamReadExact(stream, h, sizeof(h))) return -1;
  uint8_t idLength = h[0];
  uint8_t type = h[2];
  int firstEntry = LoadLe16(h + 3);
  int mapLength = LoadLe16(h + 5);
  int entryBits = h[7];
  int width = LoadLe16(h + 12);
  int height = LoadLe16(h + 14);
  int depth = h[16];
  uint8_t descriptor = h[17];
  bool mapped = type == kTypeMapped || type == kTypeMappedRle;
  if (!mapped && type != kTypeTrueColour && type != kTypeTrueColourRle) return -1;
  int bits = mapped ? entryBits : depth;
  if (bits != 16 && bits != 24 && bits != 32) return -1;
  if (LoadLe16(h + 8) != 0 || LoadLe16(h + 10) != 0) return -1;
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return -1;
  if (f.Seek(stream->Stream, idLength, kSeekCur) != 0) return -1;

  int bytes = bits / 8;
  int64_t pixelCount = static_cast<int64_t>(width) * height;
  int64_t pitch = static_cast<int64_t>(width) * bytes;

  // The colour map: stored entries from the first-entry index on; entries
  // past the 256 the map holds are read and dropped.
  uint8_t map[kMapEntries * 4] = {};
  if (mapped) {
    int64_t mapBytes = static_cast<int64_t>(mapLength) * bytes;
    if (StreamRemaining(stream) < mapBytes) return -1;
    int kept = std::clamp(kMapEntries - firstEntry, 0, mapLength);
    if (!StreamReadExact(stream, map + static_cast<ptrdiff_t>(std::min(firstEntry, kMapEntries)) * bytes,
                         static_cast<size_t>(kept) * bytes) ||
        f.Seek(stream->Stream, static_cast<int64_t>(mapLength - kept) * bytes, kSeekCur) != 0) {
      return -1;
    }
  }

  // The values as stored: one index byte per pixel, or one pixel.
  int valueBytes = mapped ? 1 : bytes;
  uint8_t* values = static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(pixelCount * valueBytes)));
  if (values == nullptr) return -1;
  bool ok;
  int64_t remaining = StreamRemaining(stream);
  if (type == kTypeMapped || type == kTypeTrueColour) {
    ok = remaining >= pixelCount * valueBytes &&
         StreamReadExact(stream, values, static_cast<size_t>(pixelCount * valueBytes));
  } else {
    // No packet is shorter than one value per 128 pixels, and none codes a
    // pixel in more than a header byte and its value: read no more than that.
    int64_t packetBytes = remaining - (footer ? kFooterSize : 0);
    packetBytes = std::clamp<int64_t>(packetBytes, 0, pixelCount * (valueBytes + 1));
    uint8_t* packets = static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(packetBytes)));
    ok = packets != nullptr && StreamReadExact(stream, packets, static_cast<size_t>(packetBytes)) &&
         DecodePackets(packets, static_cast<size_t>(packetBytes), valueBytes, pixelCount, values);
    if (packets != nullptr) MemFree(packets);
  }
  if (!ok) {
    MemFree(values);
    return -1;
  }

  // Map the indices; every index reaches one of the 256 entries.
  uint8_t* pixels = values;
  if (mapped) {
    pixels = static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(pixelCount * bytes)));
    if (pixels == nullptr) {
      MemFree(values);
      return -1;
    }
    for (int64_t i = 0; i < pixelCount; ++i) std::memcpy(pixels + i * bytes, map + values[i] * bytes, bytes);
    MemFree(values);
  }

  // Turn to top-down, left to right.
  bool flipX = (descriptor & kRightToLeft) != 0;
  bool flipY = (descriptor & kTopToBottom) == 0;
  if (flipX || flipY) {
    uint8_t* turned = static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(pixelCount * bytes)));
    if (turned == nullptr) {
      MemFree(pixels);
      return -1;
    }
    for (int y = 0; y < height; ++y) {
      const uint8_t* src = pixels + static_cast<int64_t>(y) * pitch;
      uint8_t* dest = turned + static_cast<int64_t>(flipY ? height - 1 - y : y) * pitch;
      for (int x = 0; x < width; ++x) {
        std::memcpy(dest + static_cast<int64_t>(flipX ? width - 1 - x : x) * bytes, src + static_cast<int64_t>(x) * bytes,
                    bytes);
      }
    }
    MemFree(pixels);
    pixels = turned;
  }

  COLORDATA c{};
  if (bits == 16) {
    CreateColorData(&c, 16, 0x7C00, 0x03E0, 0x001F, 0);
  } else if (bits == 24) {
    CreateColorData(&c, 24, 0x00FF0000, 0x0000FF00, 0x000000FF, 0);
  } else {
    CreateColorData(&c, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
  }
  SetBaseImagePixels(image, c, width, height, static_cast<int>(pitch), pixels);
  return 0;
}
