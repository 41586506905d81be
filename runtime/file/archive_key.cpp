// Key making and the keyed XOR of resource archives.
#include "runtime/file/archive_key.h"

#include <cstring>

namespace {

uint8_t RotateLeft(uint8_t value, int bits) {
  return static_cast<uint8_t>((value << bits) | (value >> (8 - bits)));
}

uint8_t RotateRight(uint8_t value, int bits) {
  return static_cast<uint8_t>((value >> bits) | (value << (8 - bits)));
}

}  // namespace

void ArchiveKeyCreate(const char* keyString, uint8_t* key) {
  size_t length = keyString == nullptr ? 0 : std::strlen(keyString);
  // An empty string repeats nothing; it gets the same key as no string at all.
  for (int i = 0; i < kArchiveKeySize; ++i) {
    key[i] = length == 0 ? kArchiveNoKeyByte : static_cast<uint8_t>(keyString[static_cast<size_t>(i) % length]);
  }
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

void ArchiveKeyFallback(uint8_t* key) { std::memset(key, kArchiveFallbackKeyByte, kArchiveKeySize); }

void ArchiveKeyXor(size_t count, void* data, uint64_t position, const uint8_t* key) {
  uint8_t* bytes = static_cast<uint8_t*>(data);
  size_t index = static_cast<size_t>(position % kArchiveKeySize);
  size_t i = 0;
  // Byte by byte until the key index wraps, then whole 12-byte groups as
  // 64-bit and 32-bit words, then the rest byte by byte.
  while (i < count && index != 0) {
    bytes[i++] ^= key[index];
    index = index + 1 == kArchiveKeySize ? 0 : index + 1;
  }
  if (i < count) {
    // Two groups make 24 bytes, three 64-bit words with a fixed pattern.
    uint8_t pattern[2 * kArchiveKeySize];
    std::memcpy(pattern, key, kArchiveKeySize);
    std::memcpy(pattern + kArchiveKeySize, key, kArchiveKeySize);
    uint64_t w0, w1, w2;
    std::memcpy(&w0, pattern, 8);
    std::memcpy(&w1, pattern + 8, 8);
    std::memcpy(&w2, pattern + 16, 8);
    while (count - i >= sizeof(pattern)) {
      uint64_t d0, d1, d2;
      std::memcpy(&d0, bytes + i, 8);
      std::memcpy(&d1, bytes + i + 8, 8);
      std::memcpy(&d2, bytes + i + 16, 8);
      d0 ^= w0;
      d1 ^= w1;
      d2 ^= w2;
      std::memcpy(bytes + i, &d0, 8);
      std::memcpy(bytes + i + 8, &d1, 8);
      std::memcpy(bytes + i + 16, &d2, 8);
      i += sizeof(pattern);
    }
    while (i < count) {
      bytes[i++] ^= key[index];
      index = index + 1 == kArchiveKeySize ? 0 : index + 1;
    }
  }
}
