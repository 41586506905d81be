#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/file/lz_decode.h"
#include "tests/runtime/file/archive_fixture.h"
#include "tools/archiver/lz_encode.h"

namespace {

std::vector<uint8_t> Stream(uint32_t size, uint8_t escape, const std::vector<uint8_t>& tokens) {
  std::vector<uint8_t> s(kLzHeaderSize + tokens.size());
  file_test::SetU32(s, 0, size);
  file_test::SetU32(s, 4, static_cast<uint32_t>(s.size()));
  s[8] = escape;
  std::copy(tokens.begin(), tokens.end(), s.begin() + kLzHeaderSize);
  return s;
}

std::vector<uint8_t> Decode(const std::vector<uint8_t>& stream, size_t capacity, int64_t* result) {
  std::vector<uint8_t> out(capacity, 0xEE);
  *result = ArchiveDecompressChecked(stream.data(), stream.size(), out.data(), out.size());
  return out;
}

TEST(LzDecode, TokensDecodeAsCoded) {
  struct Case {
    const char* what;
    uint32_t size;
    uint8_t escape;
    std::vector<uint8_t> tokens;
    std::vector<uint8_t> expected;
  };
  std::vector<Case> cases = {
      // Literal, then a match of length 10 (field 6) at distance 1 (mode 0).
      {"run of one byte", 11, 0x80, {'x', 0x80, 6 << 3, 0x00}, std::vector<uint8_t>(11, 'x')},
      {"escaped escape", 2, 0x80, {0x80, 0x80, 'a'}, {0x80, 'a'}},
      // Code 0x21 stands for 0x20 when the escape is 0x10: field 4, mode 0.
      {"code above the escape", 10, 0x10, {'a', 'b', 0x10, 0x21, 0x01}, {'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b'}},
      // First mode-3 match: distance 1. A second one: distance 2.
      {"mode 3 steps the distance", 10, 0xF0, {'a', 0xF0, 0x03, 'b', 0xF0, 0x03},
       {'a', 'a', 'a', 'a', 'a', 'b', 'a', 'b', 'a', 'b'}},
      // Extended length: field 1 | (1 << 5) = 33, length 37, distance 3 (mode 1);
      // the code 0x0D is stored as 0x0E, being above the escape 0x00.
      {"extended length, u16 distance", 40, 0x00, {'p', 'q', 'r', 0x00, 0x0E, 0x01, 0x02, 0x00},
       [] {
         std::vector<uint8_t> v;
         for (int i = 0; i < 40; ++i) v.push_back(static_cast<uint8_t>("pqr"[i % 3]));
         return v;
       }()},
      {"no tokens", 0, 0x00, {}, {}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> stream = Stream(c.size, c.escape, c.tokens);
    int64_t result = 0;
    std::vector<uint8_t> out = Decode(stream, c.size, &result);
    EXPECT_EQ(result, static_cast<int64_t>(c.size)) << c.what;
    EXPECT_EQ(out, c.expected) << c.what;
    EXPECT_EQ(ArchiveDecompressChecked(stream.data(), stream.size(), nullptr, 0), c.size) << c.what;
    EXPECT_EQ(ArchiveDecompress(stream.data(), out.data()), static_cast<int64_t>(c.size)) << c.what;
  }
}

TEST(LzDecode, MalformedStreamsAreRefusedWithinTheirBuffers) {
  struct Case {
    const char* what;
    std::vector<uint8_t> stream;
    size_t capacity;
  };
  std::vector<uint8_t> good = Stream(11, 0x80, {'x', 0x80, 6 << 3, 0x00});
  std::vector<uint8_t> wholePastEnd = good;
  file_test::SetU32(wholePastEnd, 4, 100);
  std::vector<uint8_t> wholeTooSmall = good;
  file_test::SetU32(wholeTooSmall, 4, 3);
  std::vector<Case> cases = {
      {"header cut", {1, 0, 0, 0, 9, 0}, 16},
      {"whole size past the input", wholePastEnd, 16},
      {"whole size below the header", wholeTooSmall, 16},
      {"output larger than the buffer", good, 10},
      {"distance before the start", Stream(11, 0x80, {'x', 0x80, 6 << 3, 0x01}), 11},
      {"first match with no output", Stream(4, 0x80, {0x80, 0x00, 0x00}), 4},
      {"length past the size", Stream(5, 0x80, {'x', 0x80, 6 << 3, 0x00}), 5},
      {"literal past the size", Stream(2, 0x80, {'a', 'b', 'c'}), 2},
      {"escape at the end", Stream(1, 0x80, {'a', 0x80}), 1},
      {"distance cut off", Stream(8, 0x80, {'a', 'b', 0x80, 0x01, 0x00}), 8},
      {"length byte cut off", Stream(50, 0x80, {'a', 0x80, 0x04}), 50},
      {"output shorter than announced", Stream(20, 0x80, {'a', 'b'}), 20},
      {"tokens but no size", Stream(0, 0x80, {'a'}), 1},
  };
  for (const Case& c : cases) {
    int64_t result = 0;
    Decode(c.stream, c.capacity, &result);
    EXPECT_EQ(result, -1) << c.what;
  }
}

TEST(LzDecode, WriterStreamsRoundTrip) {
  std::vector<std::pair<const char*, std::vector<uint8_t>>> inputs = {
      {"empty", {}},
      {"text", file_test::TextBytes(100000, 7)},
      {"random", file_test::RandomBytes(20000, 8)},
      {"long run", std::vector<uint8_t>(50000, 0x41)},
      {"every byte value", [] {
         std::vector<uint8_t> v;
         for (int r = 0; r < 300; ++r)
           for (int b = 0; b < 256; ++b) v.push_back(static_cast<uint8_t>(b));
         return v;
       }()},
      // A repeat 70,000 bytes back needs a 24-bit distance.
      {"far repeat", [] {
         std::vector<uint8_t> v = file_test::RandomBytes(70000, 9);
         std::vector<uint8_t> copy(v.begin(), v.begin() + 3000);
         v.insert(v.end(), copy.begin(), copy.end());
         return v;
       }()},
  };
  for (const auto& [what, data] : inputs) {
    std::vector<uint8_t> stream = archiver::LzEncode(data.data(), data.size());
    std::vector<uint8_t> out(data.size() + 1, 0xEE);
    ASSERT_EQ(ArchiveDecompressChecked(stream.data(), stream.size(), out.data(), data.size()),
              static_cast<int64_t>(data.size()))
        << what;
    out.resize(data.size());
    EXPECT_EQ(out, data) << what;
  }
  std::vector<uint8_t> run(50000, 0x41);
  EXPECT_LT(archiver::LzEncode(run.data(), run.size()).size(), 100u);
}

}  // namespace
