#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/file/archive_key.h"

namespace {

std::vector<uint8_t> Key(const char* keyString) {
  std::vector<uint8_t> key(kArchiveKeySize);
  ArchiveKeyCreate(keyString, key.data());
  return key;
}

TEST(ArchiveKey, MadeFromTheRepeatedStringThenTransformed) {
  // "ABCDE" repeats to 41 42 43 44 45 41 42 43 44 45 41 42 before the
  // per-byte transform.
  EXPECT_EQ(Key("ABCDE"), (std::vector<uint8_t>{0xBE, 0x24, 0xC9, 0xBB, 0xBA, 0xED, 0xBD, 0x97, 0x22, 0x3A, 0xC2,
                                                0x8E}));
  // No key string: twelve 0xAA bytes before the transform. An empty string
  // gives the same key instead of repeating nothing.
  std::vector<uint8_t> none{0x55, 0xAA, 0x20, 0x55, 0x55, 0x06, 0x55, 0xAA, 0x55, 0xD5, 0x7C, 0x66};
  EXPECT_EQ(Key(nullptr), none);
  EXPECT_EQ(Key(""), none);
  // Only the first 12 characters count.
  EXPECT_EQ(Key("0123456789abXYZ"), Key("0123456789ab"));
  EXPECT_NE(Key("0123456789ab"), Key("0123456789ac"));
}

TEST(ArchiveKey, XorFollowsThePositionAndUndoesItself) {
  std::vector<uint8_t> key = Key("ABCDE");
  // Every start position and length around the 48- and 96-byte block loops
  // agrees with the byte rule.
  for (uint64_t position : {0ull, 1ull, 7ull, 11ull, 12ull, 0xFFFFFFFFull, 0x100000005ull}) {
    for (size_t count : {0u, 1u, 5u, 12u, 23u, 24u, 30u, 47u, 48u, 60u, 95u, 96u, 100u, 107u, 300u}) {
      std::vector<uint8_t> data(count);
      for (size_t i = 0; i < count; ++i) data[i] = static_cast<uint8_t>(i * 37 + 5);
      std::vector<uint8_t> original = data;
      ArchiveKeyXor(count, data.data(), position, key.data());
      for (size_t i = 0; i < count; ++i) {
        ASSERT_EQ(data[i], original[i] ^ key[(position + i) % 12]) << position << " " << count << " " << i;
      }
      ArchiveKeyXor(count, data.data(), position, key.data());
      ASSERT_EQ(data, original);
    }
  }
}

}  // namespace
