// Archives made with the archive writer, for the tests that read them.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tools/archiver/archive_writer.h"

namespace file_test {

// Gives the same text for the same seed: words drawn from a fixed list by mt19937 until `size` is
// reached, then cut to exactly `size` bytes, so the repetition compresses well.
inline std::vector<uint8_t> TextBytes(size_t size, uint32_t seed) {
  static const char* const kWords[] = {"panel ", "energy ", "spot ", "bypass ", "card ", "dice ", "\xFF\x00"};
  std::mt19937 rng(seed);
  std::vector<uint8_t> out;
  while (out.size() < size) {
    const char* w = kWords[rng() % 7];
    // The last entry holds a zero byte, so its length cannot come from a count that stops at zero;
    // it is taken as 2 when the first byte is 0xFF.
    size_t n = w[0] == '\xFF' ? 2 : std::char_traits<char>::length(w);
    out.insert(out.end(), w, w + n);
  }
  out.resize(size);
  return out;
}

// Gives the same bytes for the same seed on every run, with no repetition for a compressor to use.
inline std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out(size);
  for (auto& b : out) b = static_cast<uint8_t>(rng());
  return out;
}

// Both timestamps take the same value, 0 by default.
inline archiver::Member File(const std::string& path, std::vector<uint8_t> data, uint64_t time = 0) {
  archiver::Member m;
  m.path = path;
  m.data = std::move(data);
  m.createTime = time;
  m.writeTime = time;
  return m;
}

inline archiver::Member Directory(const std::string& path) {
  archiver::Member m;
  m.path = path;
  m.directory = true;
  return m;
}

// A tree with compressible and incompressible members, an empty one, a name
// of exactly four bytes and a Shift-JIS directory whose trail byte is "\".
inline std::vector<archiver::Member> StandardMembers() {
  return {
      File("Readme.txt", TextBytes(3000, 1), 0x01D0000000000000ull),
      File("system/Title_Logo.png", RandomBytes(5000, 2)),
      File("system/menu/Button.png", TextBytes(70000, 3)),
      File("system/menu/abcd", TextBytes(40, 4)),
      File("system/empty.bin", {}),
      File("\x95\x5C/x.txt", TextBytes(100, 5)),
      Directory("bgm"),
  };
}

inline std::vector<uint8_t> MakeArchive(const std::vector<archiver::Member>& members, int version, bool compress,
                                        const std::string& key = "TestKey12345",
                                        archiver::KeyKind kind = archiver::KeyKind::kString) {
  archiver::Options options;
  options.version = version;
  options.compress = compress;
  options.keyKind = kind;
  options.keyString = key;
  std::vector<uint8_t> out;
  std::string error;
  // On a failed build the error text is dropped and an empty vector is returned, so a test sees
  // failure as empty().
  if (!archiver::BuildArchive(members, options, &out, &error)) out.clear();
  return out;
}

// Little-endian read of four bytes: 01 02 03 04 gives 0x04030201.
inline uint32_t GetU32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 | static_cast<uint32_t>(b[at + 2]) << 16 |
         static_cast<uint32_t>(b[at + 3]) << 24;
}

inline void SetU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  // at > size is tested first so that size - at cannot wrap around; the write then needs four
  // bytes from at.
  if (at > b.size() || b.size() - at < 4) std::abort();  // a fixture fault, not a finding
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace file_test
