/*
 * Compresses a byte buffer with an LZ scheme. LzEncode picks the least frequent byte as the
 * escape, reserves a 9-byte header, runs an Encoder over the input and then fills the header in.
 * The Encoder walks the input once and keeps hash chains of 4-byte prefixes: head_ holds the
 * newest position for each hash, and prev_ links each position to the earlier one with the same
 * hash. At each position it weighs a literal against a match by their byte costs, with one lazy
 * step. last_ carries the previous match distance from EmitMatch to Mode, so TokenCost and
 * EmitMatch price distances alike.
 */
#include "tools/archiver/lz_encode.h"

#include <algorithm>
#include <array>

namespace archiver {

namespace {

constexpr size_t kMinMatch = 4;
// The length field is the length minus kMinMatch and has 13 bits: 5 in the code byte and 8 in the
// extra byte, so 8191 is its largest value.
constexpr size_t kMaxMatch = 8191 + kMinMatch;
constexpr size_t kWindowBits = 20;  // a 1 MB window keeps packing quick
constexpr size_t kWindow = size_t{1} << kWindowBits;
constexpr size_t kHashBits = 16;
constexpr int kMaxChain = 48;
// A match this long is taken at once: in long runs of a repeated pattern
// (clear rows of a glyph page) every candidate matches nearly as far, and
// walking the whole chain would cost that length again for each of them.
constexpr size_t kGoodMatch = 256;
constexpr uint32_t kNone = 0xFFFFFFFF;

// Reads four bytes little-endian and keeps the top kHashBits bits of a multiplicative hash, giving
// a head_ index below 65536.
uint32_t Hash4(const uint8_t* p) {
  uint32_t v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
               static_cast<uint32_t>(p[3]) << 24;
  return (v * 2654435761u) >> (32 - kHashBits);
}

void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

class Encoder {
 public:
  Encoder(const uint8_t* data, size_t size, uint8_t escape) : data_(data), size_(size), escape_(escape) {}

  void Run(std::vector<uint8_t>& out) {
    // prev_ is a ring indexed by position modulo the window; when the input is smaller than the
    // window, it is only as long as the input.
    head_.assign(size_t{1} << kHashBits, kNone);
    prev_.assign(std::min(size_, kWindow), kNone);
    size_t pos = 0;
    while (pos < size_) {
      Match match = FindMatch(pos);
      if (!Worth(pos, match)) {
        EmitLiteral(out, data_[pos]);
        Insert(pos);
        ++pos;
        continue;
      }
      // One step of lazy matching: a longer match at the next byte wins over
      // this one, which also keeps the tokens few for the decoder.
      Insert(pos);
      if (pos + 1 < size_) {
        Match next = FindMatch(pos + 1);
        // Example: a 5-byte match here and a 7-byte one at pos + 1 give one literal, then the
        // 7-byte match; a 6-byte one there does not beat it.
        if (next.length > match.length + 1 && Worth(pos + 1, next)) {
          EmitLiteral(out, data_[pos]);
          ++pos;
          continue;
        }
      }
      EmitMatch(out, match.length, match.distance);
      // pos itself was inserted above, so only the rest of the match is added.
      for (size_t i = 1; i < match.length; ++i) Insert(pos + i);
      pos += match.length;
    }
  }

 private:
  struct Match {
    size_t length = 0;
    size_t distance = 0;
  };

  void Insert(size_t p) {
    // The last three positions have no full 4-byte prefix to hash and are never entered.
    if (p + kMinMatch > size_) return;
    uint32_t h = Hash4(data_ + p);
    prev_[p & (kWindow - 1)] = head_[h];
    head_[h] = static_cast<uint32_t>(p);
  }

  Match FindMatch(size_t pos) const {
    Match best;
    if (pos + kMinMatch > size_) return best;
    uint32_t candidate = head_[Hash4(data_ + pos)];
    size_t limit = std::min(kMaxMatch, size_ - pos);
    for (int chain = 0; chain < kMaxChain && candidate != kNone; ++chain) {
      // A position not behind pos, or more than a window back, cannot be referenced, and older
      // links only go farther back, so the walk ends here.
      if (candidate >= pos) break;
      size_t distance = pos - candidate;
      if (distance > kWindow - 1) break;
      const uint8_t* a = data_ + candidate;
      const uint8_t* b = data_ + pos;
      size_t length = 0;
      while (length < limit && a[length] == b[length]) ++length;
      // Among equal lengths the cheaper token wins, e.g. a nearer distance that needs one distance
      // byte instead of two, or the distance one above last_.
      if (length > best.length ||
          (length == best.length && length > 0 && TokenCost(length, distance) < TokenCost(best.length, best.distance))) {
        best = {length, distance};
        if (length == limit || length >= kGoodMatch) break;
      }
      uint32_t next = prev_[candidate & (kWindow - 1)];
      // A ring slot reused by a later position can hold a link that does not lead backwards; the
      // walk stops at any such link.
      if (next == kNone || next >= candidate) break;
      candidate = next;
    }
    return best;
  }

  bool Worth(size_t pos, const Match& match) const {
    // Example: length 4 at distance 300 costs 2 + 2 distance bytes = 4, no less than four plain
    // literals, so it is not taken; length 5 there (4 < 5) is.
    return match.length >= kMinMatch && TokenCost(match.length, match.distance) < LiteralCost(pos, match.length);
  }

  int Mode(size_t distance) const {
    // Mode 3 spends no distance bytes: the distance is one more than that of the previous match.
    // last_ starts at 0, so a first match at distance 1 uses it. Modes 0 to 2 store distance − 1
    // in 1, 2 or 3 bytes.
    if (distance == last_ + 1) return 3;
    if (distance - 1 <= 0xFF) return 0;
    if (distance - 1 <= 0xFFFF) return 1;
    return 2;
  }

  static size_t DistanceBytes(int mode) { return mode == 3 ? 0 : static_cast<size_t>(mode) + 1; }

  size_t TokenCost(size_t length, size_t distance) const {
    // The escape and code byte, one length byte when the field reaches 32, then the distance
    // bytes; e.g. length 40 at distance 70000 gives 2 + 1 + 3 = 6.
    return 2 + (length - kMinMatch >= 32 ? 1 : 0) + DistanceBytes(Mode(distance));
  }

  size_t LiteralCost(size_t pos, size_t length) const {
    size_t cost = 0;
    // A literal escape byte is written twice, so it costs two.
    for (size_t i = 0; i < length; ++i) cost += data_[pos + i] == escape_ ? 2 : 1;
    return cost;
  }

  void EmitLiteral(std::vector<uint8_t>& out, uint8_t b) {
    out.push_back(b);
    // The doubled escape marks a literal: the byte after the escape in a match never equals the
    // escape.
    if (b == escape_) out.push_back(b);
  }

  void EmitMatch(std::vector<uint8_t>& out, size_t length, size_t distance) {
    size_t field = length - kMinMatch;
    bool extended = field >= 32;
    int mode = Mode(distance);
    unsigned code = static_cast<unsigned>((field & 31) << 3 | (extended ? 4 : 0) | mode);
    if (code == 255) {
      // Code 255 cannot be stored (codes at or above the escape are stored one
      // higher); give the distance explicitly instead.
      mode = distance - 1 <= 0xFF ? 0 : distance - 1 <= 0xFFFF ? 1 : 2;
      code = static_cast<unsigned>((field & 31) << 3 | 4 | mode);
    }
    out.push_back(escape_);
    // Codes at or above the escape are shifted up by one, so the byte after an escape equals the
    // escape only for a literal; with escape 0x10, code 0x10 is stored as 0x11 and code 0x0F as
    // 0x0F.
    out.push_back(static_cast<uint8_t>(code >= escape_ ? code + 1 : code));
    // Example: length 100 gives field 96, so the code's low bits are 0 with the extended flag, and
    // this byte is 3.
    if (extended) out.push_back(static_cast<uint8_t>(field >> 5));
    size_t stored = distance - 1;
    // distance − 1, little-endian; e.g. distance 300 in mode 1 gives 0x2B 0x01.
    for (size_t i = 0; i < DistanceBytes(mode); ++i) out.push_back(static_cast<uint8_t>(stored >> (8 * i)));
    last_ = distance;
  }

  const uint8_t* data_;
  size_t size_;
  uint8_t escape_;
  size_t last_ = 0;
  std::vector<uint32_t> head_;
  std::vector<uint32_t> prev_;
};

}  // namespace

std::vector<uint8_t> LzEncode(const uint8_t* data, size_t size) {
  std::array<size_t, 256> counts{};
  for (size_t i = 0; i < size; ++i) ++counts[data[i]];
  // min_element returns the first minimum, so among equally rare bytes the lowest value becomes
  // the escape; a byte that never occurs is chosen when there is one.
  uint8_t escape = static_cast<uint8_t>(std::min_element(counts.begin(), counts.end()) - counts.begin());

  // The header is reserved first and filled once the tokens are written: uncompressed size, total
  // size including these 9 bytes, then the escape byte.
  std::vector<uint8_t> out(9, 0);
  out.reserve(size / 2 + 16);
  Encoder(data, size, escape).Run(out);
  PutU32(out, 0, static_cast<uint32_t>(size));
  PutU32(out, 4, static_cast<uint32_t>(out.size()));
  out[8] = escape;
  return out;
}

}  // namespace archiver
