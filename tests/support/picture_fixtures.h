// Crafted picture files with known pixels, shared by the loader tests and
// the writer of the fuzz seed corpora.
#pragma once

#include <cstdint>

#include "tests/support/picture_bytes.h"

namespace fixtures {

// A BMP file: file header, info header (40 bytes, or a later version's
// longer one with its added fields zero), then the palette or masks given,
// then the pixel data.
inline Bytes MakeBmp(int32_t width, int32_t height, int bits, uint32_t compression, const Bytes& table, const Bytes& data,
                     uint32_t infoSize = 40) {
  Bytes b;
  PutText(b, "BM");
  Put32(b, 0);
  Put32(b, 0);
  Put32(b, static_cast<uint32_t>(14 + infoSize + table.size()));
  Put32(b, infoSize);
  Put32(b, static_cast<uint32_t>(width));
  Put32(b, static_cast<uint32_t>(height));
  Put16(b, 1);
  Put16(b, static_cast<uint32_t>(bits));
  Put32(b, compression);
  for (int i = 0; i < 5; ++i) Put32(b, 0);
  b.resize(14 + infoSize, 0);
  PutBytes(b, table);
  PutBytes(b, data);
  Set32(b, 2, static_cast<uint32_t>(b.size()));
  return b;
}

// A palette of `count` entries: entry i is (blue i, green 2i, red 3i).
inline Bytes Palette(int count) {
  Bytes p;
  for (int i = 0; i < count; ++i) {
    p.push_back(static_cast<uint8_t>(i));
    p.push_back(static_cast<uint8_t>(2 * i));
    p.push_back(static_cast<uint8_t>(3 * i));
    p.push_back(0x77);
  }
  return p;
}

inline Bytes Bgra(uint32_t channelBits, uint32_t width, uint32_t height, const Bytes& pixels) {
  Bytes b;
  PutText(b, "BGRA");
  Put32(b, channelBits);
  Put32(b, width);
  Put32(b, height);
  PutBytes(b, pixels);
  return b;
}

struct TgaHeader {
  uint8_t idLength = 0;
  uint8_t type = 2;
  uint16_t firstEntry = 0;
  uint16_t mapLength = 0;
  uint8_t entryBits = 0;
  uint16_t xOrigin = 0, yOrigin = 0;
  uint16_t width = 1, height = 1;
  uint8_t depth = 24;
  uint8_t descriptor = 0x20;
};

inline Bytes Tga(const TgaHeader& h, const Bytes& rest, bool footer = false) {
  Bytes b = {h.idLength, 0, h.type};
  Put16(b, h.firstEntry);
  Put16(b, h.mapLength);
  b.push_back(h.entryBits);
  Put16(b, h.xOrigin);
  Put16(b, h.yOrigin);
  Put16(b, h.width);
  Put16(b, h.height);
  b.push_back(h.depth);
  b.push_back(h.descriptor);
  PutBytes(b, rest);
  if (footer) {
    Put32(b, 0);
    Put32(b, 0);
    PutText(b, "TRUEVISION-XFILE");
    PutText(b, ".");
    b.push_back(0);
  }
  return b;
}

struct DdsHeader {
  uint32_t flags = 0x1007;
  uint32_t height = 4, width = 4;
  uint32_t pitch = 0;
  uint32_t mipCount = 0;
  uint32_t pixelFlags = 0x4;
  uint32_t fourCc = 0;
  uint32_t rgbBits = 0;
  uint32_t masks[4] = {};
  uint32_t caps = 0x1000;
};

inline uint32_t Code(const char* s) {
  return static_cast<uint8_t>(s[0]) | (static_cast<uint8_t>(s[1]) << 8) | (static_cast<uint8_t>(s[2]) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(s[3])) << 24);
}

inline Bytes Dds(const DdsHeader& h, const Bytes& data) {
  Bytes b;
  PutText(b, "DDS ");
  Bytes header(124, 0);
  Set32(header, 0, 124);
  Set32(header, 4, h.flags);
  Set32(header, 8, h.height);
  Set32(header, 12, h.width);
  Set32(header, 16, h.pitch);
  Set32(header, 24, h.mipCount);
  Set32(header, 72, 32);
  Set32(header, 76, h.pixelFlags);
  Set32(header, 80, h.fourCc);
  Set32(header, 84, h.rgbBits);
  for (int i = 0; i < 4; ++i) Set32(header, 88 + 4 * i, h.masks[i]);
  Set32(header, 104, h.caps);
  PutBytes(b, header);
  PutBytes(b, data);
  return b;
}

// The header with a chain of `levels` mip levels: the level count's flag
// and the caps of a mip-mapped texture.
inline DdsHeader WithMipLevels(DdsHeader h, uint32_t levels) {
  h.flags |= 0x20000;
  h.caps = 0x401008;
  h.mipCount = levels;
  return h;
}

// 16-bit pixels of 5-6-5 bits, in rows `pitch` bytes apart.
inline DdsHeader Rgb565Header(uint32_t width, uint32_t height, uint32_t pitch) {
  DdsHeader h;
  h.pixelFlags = 0x40;
  h.rgbBits = 16;
  h.masks[0] = 0xF800;
  h.masks[1] = 0x07E0;
  h.masks[2] = 0x001F;
  h.flags |= 0x8;
  h.width = width;
  h.height = height;
  h.pitch = pitch;
  return h;
}

// Colour-mapped pixels of 8 bits (type 1, or 9 run-length packed) over a
// map of `length` entries of `entryBits` bits from entry `first`.
inline TgaHeader ColourMappedHeader(uint8_t type, uint16_t first, uint16_t length, uint8_t entryBits) {
  TgaHeader h;
  h.type = type;
  h.firstEntry = first;
  h.mapLength = length;
  h.entryBits = entryBits;
  h.depth = 8;
  return h;
}

// A 3 x 2 run-length picture (type 10) with the footer: a packet of four
// pixels (7, 8, 9), then a raw packet of two, (1, 2, 3) and (4, 5, 6).
inline Bytes TgaRunLengthPicture() {
  TgaHeader h;
  h.type = 10;
  h.width = 3;
  h.height = 2;
  return Tga(h, {0x83, 7, 8, 9, 0x01, 1, 2, 3, 4, 5, 6}, true);
}

}  // namespace fixtures
