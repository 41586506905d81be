// Key making and the keyed XOR of resource archives.
#include "runtime/file/archive_key.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Rotates the eight bits of value left. It is called only with 3 or 4 bits here, so neither shift
// is by 8.
uint8_t RotateLeft(uint8_t value, int bits) {
  return static_cast<uint8_t>((value << bits) | (value >> (8 - bits)));
}

uint8_t RotateRight(uint8_t value, int bits) {
  return static_cast<uint8_t>((value >> bits) | (value << (8 - bits)));
}

}  // namespace

// The key is the string's bytes repeated out to twelve, then a fixed byte operation per position.
// With "abc", bytes 0 to 11 are a b c a b c a b c a b c before the transform, so byte 0 becomes
// ~'a' and byte 2 becomes 'c' ^ 0x8A.
void ArchiveKeyCreate(const char* keyString, uint8_t* key) {
  size_t length = keyString == nullptr ? 0 : std::strlen(keyString);
  // An empty string repeats nothing; it gets the same key as no string at all.
  for (int i = 0; i < kArchiveKeySize; ++i) {
    key[i] = length == 0 ? kArchiveNoKeyByte : static_cast<uint8_t>(keyString[static_cast<size_t>(i) % length]);
  }
  // Every operation below is a NOT, a rotate or an XOR with a constant, and each maps distinct
  // bytes to distinct bytes, so every key byte still depends on its repeated string byte.
  key[0] = static_cast<uint8_t>(~key[0]);
  key[1] = RotateLeft(key[1], 4);
  key[2] = static_cast<uint8_t>(key[2] ^ 0x8A);
  key[3] = static_cast<uint8_t>(~RotateLeft(key[3], 4));
  key[4] = static_cast<uint8_t>(~key[4]);
  key[5] = static_cast<uint8_t>(key[5] ^ 0xAC);
  key[6] = static_cast<uint8_t>(~key[6]);
  key[7] = static_cast<uint8_t>(~RotateRight(key[7], 3));
  key[8] = RotateLeft(key[8], 3);
  key[9] = static_cast<uint8_t>(key[9] ^ 0x7F);
  key[10] = static_cast<uint8_t>(RotateLeft(key[10], 4) ^ 0xD6);
  key[11] = static_cast<uint8_t>(key[11] ^ 0xCC);
}

// Unlike ArchiveKeyCreate, no transform is applied; the twelve bytes are used as they are.
void ArchiveKeyFallback(uint8_t* key) { std::memset(key, kArchiveFallbackKeyByte, kArchiveKeySize); }

// XOR is its own inverse, so the same call with the same position scrambles and unscrambles. The
// position, not the buffer start, picks the first key byte.
void ArchiveKeyXor(size_t count, void* data, uint64_t position, const uint8_t* key) {
  uint8_t* bytes = static_cast<uint8_t*>(data);
  // Example: position 13 and count 100 start at key index 1. The first loop takes 11 bytes to
  // reach index 0. The 48-byte loop takes one period, leaving 41, since 89 is under the 96 an SSE
  // step needs. The last loop takes the remaining 41 from index 0.
  size_t index = static_cast<size_t>(position % kArchiveKeySize);
  size_t i = 0;
  // Byte by byte until the key index wraps; then whole periods of four key
  // lengths (48 bytes, three 16-byte blocks of a fixed pattern), then the
  // rest byte by byte.
  while (i < count && index != 0) {
    bytes[i++] ^= key[index];
    index = index + 1 == kArchiveKeySize ? 0 : index + 1;
  }
  // 48 is a multiple of 12, 16 and 8, so each whole period starts and ends at key index 0 and
  // splits evenly into vector blocks and 64-bit words; index need not change inside the bulk
  // loops.
  constexpr size_t kPeriod = 4 * kArchiveKeySize;
  alignas(16) uint8_t pattern[kPeriod];
  for (size_t k = 0; k < kPeriod; k += kArchiveKeySize) std::memcpy(pattern + k, key, kArchiveKeySize);
#if defined(__SSE2__)
  const __m128i k0 = _mm_load_si128(reinterpret_cast<const __m128i*>(pattern));
  const __m128i k1 = _mm_load_si128(reinterpret_cast<const __m128i*>(pattern + 16));
  const __m128i k2 = _mm_load_si128(reinterpret_cast<const __m128i*>(pattern + 32));
  // Each step covers two periods, 96 bytes, as six unaligned 16-byte blocks XORed with k0, k1, k2,
  // k0, k1, k2. i never exceeds count, so count - i cannot wrap.
  for (; count - i >= 2 * kPeriod; i += 2 * kPeriod) {
    __m128i* p = reinterpret_cast<__m128i*>(bytes + i);
    const __m128i d0 = _mm_loadu_si128(p);
    const __m128i d1 = _mm_loadu_si128(p + 1);
    const __m128i d2 = _mm_loadu_si128(p + 2);
    const __m128i d3 = _mm_loadu_si128(p + 3);
    const __m128i d4 = _mm_loadu_si128(p + 4);
    const __m128i d5 = _mm_loadu_si128(p + 5);
    _mm_storeu_si128(p, _mm_xor_si128(d0, k0));
    _mm_storeu_si128(p + 1, _mm_xor_si128(d1, k1));
    _mm_storeu_si128(p + 2, _mm_xor_si128(d2, k2));
    _mm_storeu_si128(p + 3, _mm_xor_si128(d3, k0));
    _mm_storeu_si128(p + 4, _mm_xor_si128(d4, k1));
    _mm_storeu_si128(p + 5, _mm_xor_si128(d5, k2));
  }
#endif
  // Without SSE2, or for a last period under 96 bytes, whole periods go as six 64-bit words;
  // memcpy keeps the loads free of alignment needs.
  uint64_t words[kPeriod / 8];
  std::memcpy(words, pattern, kPeriod);
  for (; count - i >= kPeriod; i += kPeriod) {
    for (size_t w = 0; w < kPeriod / 8; ++w) {
      uint64_t d;
      std::memcpy(&d, bytes + i + 8 * w, 8);
      d ^= words[w];
      std::memcpy(bytes + i + 8 * w, &d, 8);
    }
  }
  // Fewer than 48 bytes remain. index is 0 whenever any do, because the first loop only stops
  // before index 0 when count is used up.
  while (i < count) {
    bytes[i++] ^= key[index];
    index = index + 1 == kArchiveKeySize ? 0 : index + 1;
  }
}
