// Keyed scrambling of resource archives: the 12-byte key made from the
// application's key string and the position-keyed XOR that both scrambles and
// unscrambles.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kArchiveKeySize = 12;
// Key bytes used as they are when the key made from the key string does not
// unscramble an archive's magic.
constexpr uint8_t kArchiveFallbackKeyByte = 0xFF;
// Key bytes before the transform when no key string is set.
constexpr uint8_t kArchiveNoKeyByte = 0xAA;

// Fills key with the 12 key bytes made from keyString (null or empty: no key).
void ArchiveKeyCreate(const char* keyString, uint8_t* key);

// Fills key with the fallback key (twelve 0xFF bytes, no transform).
void ArchiveKeyFallback(uint8_t* key);

// XORs count bytes of data in place; byte i takes key[(position + i) mod 12].
void ArchiveKeyXor(size_t count, void* data, uint64_t position, const uint8_t* key);
