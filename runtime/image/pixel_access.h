// Reading and writing one pixel of 1 to 4 bytes as a little-endian value.
#pragma once

#include <cstdint>
#include <cstring>

// Bytes are taken lowest first, so the 3-byte pixel 0x11, 0x22, 0x33 reads as 0x332211; any width
// outside 1 to 4 reads as 0.
inline uint32_t ReadPixelValue(const uint8_t* p, int bytes) {
  switch (bytes) {
    case 1: return p[0];
    case 2: return static_cast<uint32_t>(p[0] | (p[1] << 8));
    case 3: return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
    case 4: {
      uint32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
    default: return 0;
  }
}

// Stores the low `bytes` bytes of v, lowest first; higher bits of v are dropped, and a width
// outside 1 to 4 writes nothing.
inline void WritePixelValue(uint8_t* p, int bytes, uint32_t v) {
  switch (bytes) {
    case 1: p[0] = static_cast<uint8_t>(v); break;
    case 2:
      p[0] = static_cast<uint8_t>(v);
      p[1] = static_cast<uint8_t>(v >> 8);
      break;
    case 3:
      p[0] = static_cast<uint8_t>(v);
      p[1] = static_cast<uint8_t>(v >> 8);
      p[2] = static_cast<uint8_t>(v >> 16);
      break;
    case 4: std::memcpy(p, &v, 4); break;
    default: break;
  }
}

// ReadU16 assembles its bytes itself, while the 32-bit helpers and WriteU16 reuse the pixel
// functions' fixed-width cases.
inline uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t ReadU32(const uint8_t* p) { return ReadPixelValue(p, 4); }
inline void WriteU16(uint8_t* p, uint32_t v) { WritePixelValue(p, 2, v); }
inline void WriteU32(uint8_t* p, uint32_t v) { WritePixelValue(p, 4, v); }
