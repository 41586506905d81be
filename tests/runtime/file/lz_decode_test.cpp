/*
 * Checks the escape-coded LZ decoder against hand-built token streams, malformed headers and
 * tokens, random streams built with the test's own copy of the coding rule, and streams from the
 * archiver's encoder. Stream puts a header ahead of the tokens, and Decode runs the bounds-checked
 * decoder into a buffer prefilled with 0xEE, so bytes it never writes stand out. A literal is any
 * byte but the escape. The escape followed by itself is a literal escape. Followed by another
 * code, it starts a match whose code packs a length field, an extended-length flag and a distance
 * mode.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "runtime/file/lz_decode.h"
#include "tests/support/archive_fixture.h"
#include "tools/archiver/lz_encode.h"

namespace {

// The u32 at offset 0 is the decoded size and the u32 at offset 4 is the whole stream's size,
// header included; byte 8 holds the escape.
std::vector<uint8_t> Stream(uint32_t size, uint8_t escape, const std::vector<uint8_t>& tokens) {
  std::vector<uint8_t> s(kLzHeaderSize + tokens.size());
  file_test::SetU32(s, 0, size);
  file_test::SetU32(s, 4, static_cast<uint32_t>(s.size()));
  s[8] = escape;
  std::copy(tokens.begin(), tokens.end(), s.begin() + kLzHeaderSize);
  return s;
}

// The prefilled buffer comes back whatever the result, so a caller can compare bytes after a
// success; a refused stream gives a result of -1.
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
  // Length is the field plus kLzMinMatch (field 6 yields 10 below, so the minimum is 4), and a
  // distance byte holds the distance minus one. A code at or above the escape is stored one
  // higher, so no code after an escape ever equals the escape itself.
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
    // With no output buffer and zero capacity, the checked call returns the decoded size for each
    // valid stream here.
    EXPECT_EQ(ArchiveDecompressChecked(stream.data(), stream.size(), nullptr, 0), c.size) << c.what;
    // The unchecked decoder takes no sizes, so it is given only the valid streams of this table.
    EXPECT_EQ(ArchiveDecompress(stream.data(), out.data()), static_cast<int64_t>(c.size)) << c.what;
  }
}

TEST(LzDecode, MalformedStreamsAreRefusedWithinTheirBuffers) {
  struct Case {
    const char* what;
    std::vector<uint8_t> stream;
    size_t capacity;
  };
  // good decodes 11 bytes; its two copies change only the whole-size field at offset 4.
  std::vector<uint8_t> good = Stream(11, 0x80, {'x', 0x80, 6 << 3, 0x00});
  std::vector<uint8_t> wholePastEnd = good;
  file_test::SetU32(wholePastEnd, 4, 100);
  std::vector<uint8_t> wholeTooSmall = good;
  file_test::SetU32(wholeTooSmall, 4, 3);
  // Each stream is refused with -1 for one reason. In "distance before the start", byte 1 means 2
  // back with only one byte out. Code 0x00 in "first match with no output" is a length-4,
  // distance-1 match at the very start. Code 0x01 asks for a two-byte distance but gets one byte.
  // Code 0x04 sets the extended-length flag with no length byte after it.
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
  // Only the result is checked, not the buffer's contents after a refusal.
  for (const Case& c : cases) {
    int64_t result = 0;
    Decode(c.stream, c.capacity, &result);
    EXPECT_EQ(result, -1) << c.what;
  }
}

// Streams of random tokens (short and long periods, every distance mode,
// extended lengths, escaped escapes) decode as the byte-by-byte rule says,
// far from the buffers' ends as near them; a distance reaching before the
// start in the middle of a long output is refused.
TEST(LzDecode, RandomTokensDecodeAsTheByteRuleSays) {
  // A fixed seed makes every trial's stream the same from run to run.
  std::mt19937 random(11);
  for (int trial = 0; trial < 20; ++trial) {
    const uint8_t escape = static_cast<uint8_t>(random());
    std::vector<uint8_t> tokens;
    std::vector<uint8_t> expected;
    uint64_t last = 0;
    // The expected output grows byte by byte alongside the tokens and stops just past 60,000
    // bytes, well inside a 24-bit distance.
    while (expected.size() < 60000) {
      const unsigned kind = random() % 8;
      // Three tokens in eight are literals, and the first token always is one, since a match needs
      // output behind it; a literal equal to the escape is doubled.
      if (kind < 3 || expected.empty()) {
        const uint8_t b = static_cast<uint8_t>(random());
        tokens.push_back(b);
        if (b == escape) tokens.push_back(escape);
        expected.push_back(b);
        continue;
      }
      // A match: mode 3 now and then, else a distance up to 40 (or far).
      unsigned mode = random() % 4;
      // Mode 3 takes the previous match's distance plus one, which can reach before the start;
      // that case falls back to distance 1 in mode 0 below.
      uint64_t distance = mode == 3 ? last + 1
                          : random() % 4 == 0 ? 1 + random() % expected.size()
                                              : 1 + random() % std::min<size_t>(40, expected.size());
      if (distance > expected.size()) {
        mode = 0;
        distance = 1;
      }
      // The other modes follow the width that distance - 1 needs: 255 fits one byte (mode 0), 256
      // needs two (mode 1), 65,536 needs three (mode 2).
      if (mode != 3) mode = distance - 1 < 0x100 ? 0 : distance - 1 < 0x10000 ? 1 : 2;
      // Lengths are 4 to 31, with a five-bit field, or 36 to 435, whose fields 32 to 431 need the
      // extended byte carrying field >> 5.
      const size_t length = random() % 3 == 0 ? 36 + random() % 400 : 4 + random() % 28;
      const size_t field = length - kLzMinMatch;
      unsigned code = static_cast<unsigned>(((field & 31) << 3) | (field > 31 ? 4 : 0) | mode);
      code += code >= escape ? 1 : 0;
      // A code of 0xFF is always at or above the escape, so it would become 0x100; that match is
      // dropped before any token is pushed, and last keeps its value.
      if (code > 0xFF) continue;  // no such code above the escape
      tokens.push_back(escape);
      tokens.push_back(static_cast<uint8_t>(code));
      if (field > 31) tokens.push_back(static_cast<uint8_t>(field >> 5));
      // Modes 0 to 2 write mode + 1 bytes of distance - 1, low byte first; mode 3 writes none.
      for (unsigned i = 0; i < (mode == 3 ? 0u : mode + 1); ++i) {
        tokens.push_back(static_cast<uint8_t>((distance - 1) >> (8 * i)));
      }
      last = distance;
      // Copying one byte at a time from distance back lets a match longer than its distance repeat
      // its period, as the one-byte runs do.
      for (size_t i = 0; i < length; ++i) expected.push_back(expected[expected.size() - distance]);
    }
    std::vector<uint8_t> stream = Stream(static_cast<uint32_t>(expected.size()), escape, tokens);
    int64_t result = 0;
    std::vector<uint8_t> out = Decode(stream, expected.size(), &result);
    ASSERT_EQ(result, static_cast<int64_t>(expected.size())) << "trial " << trial;
    EXPECT_EQ(out, expected) << "trial " << trial;
  }
  // 40,000 literals, then a match 50,000 back.
  std::vector<uint8_t> tokens(40000, 'a');
  // The announced 60,004 bytes are the 40,000 and 20,000 literals plus the match's length; the
  // match is refused because only 40,000 bytes come before it.
  const std::vector<uint8_t> far = {0x80, 0x02, 0x4F, 0xC3, 0x00};
  tokens.insert(tokens.end(), far.begin(), far.end());
  tokens.insert(tokens.end(), 20000, 'b');
  int64_t result = 0;
  Decode(Stream(60004, 0x80, tokens), 60004, &result);
  EXPECT_EQ(result, -1);
}

TEST(LzDecode, WriterStreamsRoundTrip) {
  // Every byte value appears in the fourth input, so the escape the encoder picks must also be
  // coded as a literal there.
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
  // The capacity passed is data.size(), one byte short of out, so the decoder has no room beyond
  // the exact output; even for the empty input, out has a valid pointer.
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
  // A long run must code as a few long matches: under 100 bytes for 50,000 input bytes.
  EXPECT_LT(archiver::LzEncode(run.data(), run.size()).size(), 100u);
}

}  // namespace
