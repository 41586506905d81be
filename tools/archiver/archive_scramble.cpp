/*
 * Builds the 12-byte archive key and applies it. MakeKey repeats the key string cyclically over
 * the twelve bytes (a constant filler byte when the string is empty), then changes each byte by
 * its own fixed inversion, rotation or XOR. FallbackKey is twelve 0xFF bytes. XorWithKey XORs data
 * with the key byte picked by stream position modulo 12, so running it a second time with the same
 * position restores the input.
 */
#include "tools/archiver/archive_scramble.h"

namespace archiver {

namespace {

// Rotation by n within one byte, for n from 1 to 7; n = 4 swaps the nibbles, so 0x12 becomes 0x21.
uint8_t Rol(uint8_t v, int n) { return static_cast<uint8_t>((v << n) | (v >> (8 - n))); }
uint8_t Ror(uint8_t v, int n) { return static_cast<uint8_t>((v >> n) | (v << (8 - n))); }
uint8_t Not(uint8_t v) { return static_cast<uint8_t>(~v); }

}  // namespace

ArchiveKey MakeKey(const std::string& keyString) {
  ArchiveKey k;
  for (size_t i = 0; i < k.size(); ++i) {
    k[i] = keyString.empty() ? 0xAA : static_cast<uint8_t>(keyString[i % keyString.size()]);
  }
  k[0] = Not(k[0]);
  k[1] = Rol(k[1], 4);
  k[2] ^= 0x8A;
  k[3] = Not(Rol(k[3], 4));
  k[4] = Not(k[4]);
  k[5] ^= 0xAC;
  k[6] = Not(k[6]);
  k[7] = Not(Ror(k[7], 3));
  k[8] = Rol(k[8], 3);
  k[9] ^= 0x7F;
  k[10] = static_cast<uint8_t>(Rol(k[10], 4) ^ 0xD6);
  k[11] ^= 0xCC;
  return k;
}

ArchiveKey FallbackKey() {
  ArchiveKey k;
  k.fill(0xFF);
  return k;
}

void XorWithKey(uint8_t* data, size_t count, uint64_t position, const ArchiveKey& key) {
  // position is the offset of data[0] in the keyed stream, so keying a span that starts at
  // position 13 begins with key[1], and splitting a span into pieces gives the same bytes as one
  // call.
  for (size_t i = 0; i < count; ++i) data[i] ^= key[(position + i) % key.size()];
}

}  // namespace archiver
