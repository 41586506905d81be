// LZ decoder of compressed archive members.
//
// Literals are scanned 16 bytes at a time for the escape byte (memchr near the
// ends of the buffers) and copied in blocks; matches are copied in words when
// the distance allows, and an overlapping short-distance match by doubling
// blocks (the distance, then twice the distance...), which gives the same
// bytes as a byte-by-byte copy. Block and word copies stay inside the output
// buffer; bytes they store past the current position are overwritten later.
#include "runtime/file/lz_decode.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr size_t kBlock = 16;
constexpr size_t kWord = 8;
constexpr size_t kDistanceBytes[4] = {1, 2, 3, 0};
constexpr uint32_t kDistanceMask[4] = {0xFF, 0xFFFF, 0xFFFFFF, 0};

uint32_t LittleEndian(uint32_t v) {
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  return __builtin_bswap32(v);
#else
  return v;
#endif
}

// Bit i set when byte i of the 16 at p is the escape.
unsigned EscapeMask(const uint8_t* p, uint8_t escape) {
#if defined(__SSE2__)
  __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(escape)))));
#else
  unsigned mask = 0;
  for (size_t i = 0; i < kBlock; ++i) mask |= (p[i] == escape ? 1u : 0u) << i;
  return mask;
#endif
}

uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

int LzReadHeader(const void* src, size_t srcSize, uint32_t* uncompressedSize, uint32_t* wholeSize) {
  if (src == nullptr || srcSize < kLzHeaderSize) return -1;
  const uint8_t* bytes = static_cast<const uint8_t*>(src);
  uint32_t whole = ReadU32(bytes + 4);
  if (whole < kLzHeaderSize) return -1;
  *uncompressedSize = ReadU32(bytes);
  *wholeSize = whole;
  return 0;
}

int64_t ArchiveDecompressChecked(const void* src, size_t srcSize, void* dest, size_t destSize) {
  uint32_t uncompressedSize = 0;
  uint32_t wholeSize = 0;
  if (LzReadHeader(src, srcSize, &uncompressedSize, &wholeSize) != 0) return -1;
  if (dest == nullptr) return uncompressedSize;
  if (wholeSize > srcSize || uncompressedSize > destSize) return -1;

  const uint8_t* in = static_cast<const uint8_t*>(src) + kLzHeaderSize;
  const uint8_t* const inEnd = static_cast<const uint8_t*>(src) + wholeSize;
  const uint8_t escape = static_cast<const uint8_t*>(src)[8];
  uint8_t* const outStart = static_cast<uint8_t*>(dest);
  uint8_t* out = outStart;
  uint8_t* const outEnd = outStart + uncompressedSize;
  uint64_t distance = 0;

  while (in < inEnd) {
    // Fast literal scan 16 bytes at a time while both buffers have room: the
    // whole block is stored and only the part before the escape counts.
    const uint8_t* mark = nullptr;
    while (inEnd - in >= static_cast<ptrdiff_t>(kBlock) && outEnd - out >= static_cast<ptrdiff_t>(kBlock)) {
      unsigned mask = EscapeMask(in, escape);
      std::memcpy(out, in, kBlock);
      if (mask == 0) {
        in += kBlock;
        out += kBlock;
        continue;
      }
      unsigned n = static_cast<unsigned>(__builtin_ctz(mask));
      in += n;
      out += n;
      mark = in;
      break;
    }
    if (mark == nullptr) {
      mark = static_cast<const uint8_t*>(std::memchr(in, escape, static_cast<size_t>(inEnd - in)));
      const uint8_t* runEnd = mark != nullptr ? mark : inEnd;
      size_t run = static_cast<size_t>(runEnd - in);
      if (run > static_cast<size_t>(outEnd - out)) return -1;
      std::memcpy(out, in, run);
      out += run;
      in = runEnd;
      if (mark == nullptr) break;
    }

    ++in;
    if (in >= inEnd) return -1;
    unsigned code = *in++;
    if (code == escape) {
      if (out >= outEnd) return -1;
      *out++ = escape;
      continue;
    }
    // The code never equals the escape: codes above it are stored one higher.
    code -= code > escape ? 1u : 0u;
    size_t length = code >> 3;
    if (code & 4) {
      if (in >= inEnd) return -1;
      length |= static_cast<size_t>(*in++) << 5;
    }
    length += kLzMinMatch;
    // Distance bytes by mode: 1, 2, 3, or none (mode 3 keeps the last one).
    unsigned mode = code & 3;
    size_t distanceBytes = kDistanceBytes[mode];
    if (static_cast<size_t>(inEnd - in) < distanceBytes) return -1;
    if (inEnd - in >= 4) {
      uint32_t word;
      std::memcpy(&word, in, 4);
      word = LittleEndian(word) & kDistanceMask[mode];
      distance = mode == 3 ? distance : word;
    } else if (mode != 3) {
      uint64_t value = 0;
      for (size_t i = 0; i < distanceBytes; ++i) value |= static_cast<uint64_t>(in[i]) << (8 * i);
      distance = value;
    }
    in += distanceBytes;
    ++distance;
    if (distance > static_cast<uint64_t>(out - outStart)) return -1;
    if (length > static_cast<size_t>(outEnd - out)) return -1;

    const uint8_t* from = out - distance;
    // Block and word copies may run past the match, inside the buffer; with
    // the distance at least a block (word) each one reads finished bytes.
    if (distance >= kBlock && static_cast<size_t>(outEnd - out) >= length + kBlock) {
      uint8_t* to = out;
      uint8_t* end = out + length;
      do {
        std::memcpy(to, from, kBlock);
        to += kBlock;
        from += kBlock;
      } while (to < end);
      out = end;
    } else if (distance >= kWord && static_cast<size_t>(outEnd - out) >= length + kWord) {
      uint8_t* to = out;
      uint8_t* end = out + length;
      do {
        std::memcpy(to, from, kWord);
        to += kWord;
        from += kWord;
      } while (to < end);
      out = end;
    } else if (distance >= length) {
      std::memcpy(out, from, length);
      out += length;
    } else {
      // The gap between from and out doubles with every block, and every
      // block copies bytes that are already in place.
      size_t remaining = length;
      while (remaining > 0) {
        size_t block = static_cast<size_t>(out - from);
        if (block > remaining) block = remaining;
        std::memcpy(out, from, block);
        out += block;
        remaining -= block;
      }
    }
  }
  if (out != outEnd) return -1;
  return uncompressedSize;
}

int64_t ArchiveDecompress(const void* src, void* dest) {
  uint32_t uncompressedSize = 0;
  uint32_t wholeSize = 0;
  if (LzReadHeader(src, kLzHeaderSize, &uncompressedSize, &wholeSize) != 0) return -1;
  return ArchiveDecompressChecked(src, wholeSize, dest, uncompressedSize);
}
