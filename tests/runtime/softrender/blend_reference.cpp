/*
 * Reference blending for the software renderer, computed pixel by pixel in plain integer
 * arithmetic. Each draw form (plain at a position or as runs, stretched between two corners,
 * centred without turning, and mapped texel by texel) first asks LoopMode which mode runs. It then
 * applies either GeneralRule, the shared per-field formula, or one of the shortcut forms whose
 * rounding and carries differ from it. Cells are split into three fields: for 32 bits these are
 * bytes 0..2 (blue, green, red), and for 16 bits a 5-6-5 layout with blue at bit 0.
 */
#include "tests/runtime/softrender/blend_reference.h"

#include <optional>

namespace reference {

namespace {

// Field i of a 32-bit cell is byte i. In a 16-bit cell, blue is bits 0..4, green bits 5..10 and
// red bits 11..15, so Field(16, 0xF800, 2) = 31.
int FieldWidth(int bits, int i) { return bits == 32 ? 8 : (i == 1 ? 6 : 5); }
int FieldShift(int bits, int i) { return bits == 32 ? 8 * i : (i == 0 ? 0 : (i == 1 ? 5 : 11)); }
uint32_t FieldMax(int bits, int i) { return (1u << FieldWidth(bits, i)) - 1; }
uint32_t Field(int bits, uint32_t v, int i) { return (v >> FieldShift(bits, i)) & FieldMax(bits, i); }

struct Fields {
  uint32_t v[3];
};

Fields Split(int bits, uint32_t cell) { return {{Field(bits, cell, 0), Field(bits, cell, 1), Field(bits, cell, 2)}}; }

uint32_t Join(int bits, const Fields& f) {
  return (f.v[0] << FieldShift(bits, 0)) | (f.v[1] << FieldShift(bits, 1)) | (f.v[2] << FieldShift(bits, 2));
}

// Rounds towards minus infinity for a positive divisor: FloorDiv(-7, 2) gives -3 from the
// division, then -4 because the remainder is non-zero and a is negative.
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if (a % b != 0 && a < 0) --q;
  return q;
}

bool FullBright(const State& st) { return (st.bright & 0xFFFFFF) == 0xFFFFFF; }

// Scales a field by byte i of bright out of 255, truncating: byte 128 on 200 gives 25600 / 255 =
// 100. A 16-bit field is scaled by the same bytes.
uint32_t Bright(const State& st, int i, uint32_t v) {
  if (FullBright(st)) return v;
  return v * ((st.bright >> (8 * i)) & 0xFF) / 255;
}

// Moves d towards t: with p the only factor, a 16-bit field moves by
// trunc((t - d) x p / 255); otherwise by floor((t - d) x W / 256^m).
uint32_t Lerp(int bits, int t, int d, const std::vector<int64_t>& factors, bool paramAlone) {
  // For a 32-bit field with t 200, d 100 and factors {128}, the result is 100 + floor(100 x 128 /
  // 256) = 150. With {128, 255} the divisor is 65536 and the move is floor(3264000 / 65536) = 49.
  // For a 16-bit field with param 128 alone, t 0 and d 31, trunc(-3968 / 255) = -15 gives 16,
  // where floor would give 15.
  int64_t weight = 1;
  for (int64_t f : factors) weight *= f;
  if (paramAlone && bits == 16) return static_cast<uint32_t>(d + (t - d) * factors[0] / 255);
  const int64_t divisor = int64_t{1} << (8 * factors.size());
  return static_cast<uint32_t>(d + FloorDiv((t - d) * weight, divisor));
}

// The packed saturating add as it behaves channel by channel: blue on all
// its bits, green and red on their upper bits with the carry from below in
// their lowest bit (and, in the full form, the two lowest bits OR-ed).
uint32_t Add32(const Fields& d, const Fields& c, bool orLowest) {
  // For example, blue 200 + 100 saturates to 255 and carries. Green 10 + 20 adds its upper halves,
  // 5 + 10 = 15, giving 30, and the carry in its lowest bit makes it 31. Byte 3 is set only when
  // red saturates.
  uint32_t b = d.v[0] + c.v[0];
  const bool carryB = b > 255;
  if (carryB) b = 255;
  const uint32_t gUp = (d.v[1] >> 1) + (c.v[1] >> 1);
  const bool carryG = gUp > 127;
  const uint32_t lowG = (carryB ? 1 : 0) | (orLowest ? (d.v[1] | c.v[1]) & 1 : 0);
  const uint32_t g = carryG ? 255 : (gUp << 1) | lowG;
  const uint32_t rUp = (d.v[2] >> 1) + (c.v[2] >> 1);
  const bool carryR = rUp > 127;
  const uint32_t lowR = (carryG ? 1 : 0) | (orLowest ? (d.v[2] | c.v[2]) & 1 : 0);
  const uint32_t r = carryR ? 255 : (rUp << 1) | lowR;
  return (carryR ? 0x1000000u : 0) | (r << 16) | (g << 8) | b;
}

// Channels stop at 0; the lowest bit of green reads 1 when blue did not go
// below 0, the lowest bit of red when green did not; byte 3 becomes 0.
uint32_t Sub32(const Fields& d, const Fields& c) {
  // For example, blue 10 - 20 goes below 0 and clamps to 0. Green 100 - 50 becomes (50 - 25) << 1
  // = 50, and its lowest bit stays 0 because blue borrowed.
  const bool borrowB = d.v[0] < c.v[0];
  const uint32_t b = borrowB ? 0 : d.v[0] - c.v[0];
  const bool borrowG = (d.v[1] >> 1) < (c.v[1] >> 1);
  const uint32_t g = borrowG ? 0 : (((d.v[1] >> 1) - (c.v[1] >> 1)) << 1) | (borrowB ? 0 : 1);
  const bool borrowR = (d.v[2] >> 1) < (c.v[2] >> 1);
  const uint32_t r = borrowR ? 0 : (((d.v[2] >> 1) - (c.v[2] >> 1)) << 1) | (borrowG ? 0 : 1);
  return (r << 16) | (g << 8) | b;
}

// 16-bit: green saturates at 62 or 63, its lowest bit being the carry out of
// blue (and in the full form the OR of the two lowest bits).
uint32_t Add16(const Fields& d, const Fields& c, bool orLowest, bool* carryOut) {
  uint32_t b = d.v[0] + c.v[0];
  const bool carryB = b > 31;
  if (carryB) b = 31;
  const uint32_t gUp = (d.v[1] >> 1) + (c.v[1] >> 1);
  const bool carryG = gUp > 31;
  const uint32_t lowG = (carryB ? 1 : 0) | (orLowest ? (d.v[1] | c.v[1]) & 1 : 0);
  // Green saturates to 0x3E with the blue carry in its lowest bit, so 62 or 63; red saturates to
  // 31.
  const uint32_t g = carryG ? (0x3E | lowG) : (gUp << 1) | lowG;
  const uint32_t rUp = (d.v[2] >> 1) + (c.v[2] >> 1);
  const bool carryR = rUp > 15;
  const uint32_t lowR = (carryG ? 1 : 0) | (orLowest ? (d.v[2] | c.v[2]) & 1 : 0);
  const uint32_t r = carryR ? 31 : (rUp << 1) | lowR;
  // The red carry is handed out for the second cell of a 16-bit pair.
  if (carryOut != nullptr) *carryOut = carryR;
  return (r << 11) | (g << 5) | b;
}

// 16-bit subtract: green's lowest bit always comes out 0.
uint32_t Sub16(const Fields& d, const Fields& c, bool* borrowOut) {
  const bool borrowB = d.v[0] < c.v[0];
  const uint32_t b = borrowB ? 0 : d.v[0] - c.v[0];
  const bool borrowG = (d.v[1] >> 1) < (c.v[1] >> 1);
  const uint32_t g = borrowG ? 0 : ((d.v[1] >> 1) - (c.v[1] >> 1)) << 1;
  const bool borrowR = (d.v[2] >> 1) < (c.v[2] >> 1);
  const uint32_t r = borrowR ? 0 : (((d.v[2] >> 1) - (c.v[2] >> 1)) << 1) | (borrowG ? 0 : 1);
  if (borrowOut != nullptr) *borrowOut = borrowR;
  return (r << 11) | (g << 5) | b;
}

// The second cell of a 16-bit pair: its blue's lowest bit carries the first
// cell's red carry (add) or reads 1 when the first red did not go below 0
// (subtract).
uint32_t PairHighAdd(const Fields& d, const Fields& c, bool firstCarry) {
  // Blue is added on its upper four bits like green and red, and the lowest bit of each field
  // takes the carry from the field below.
  const uint32_t bUp = (d.v[0] >> 1) + (c.v[0] >> 1);
  const bool carryB = bUp > 15;
  const uint32_t b = carryB ? 31 : (bUp << 1) | (firstCarry ? 1 : 0);
  const uint32_t gUp = (d.v[1] >> 1) + (c.v[1] >> 1);
  const bool carryG = gUp > 31;
  const uint32_t g = carryG ? (0x3E | (carryB ? 1 : 0)) : (gUp << 1) | (carryB ? 1 : 0);
  const uint32_t rUp = (d.v[2] >> 1) + (c.v[2] >> 1);
  const uint32_t r = rUp > 15 ? 31 : (rUp << 1) | (carryG ? 1 : 0);
  return (r << 11) | (g << 5) | b;
}

uint32_t PairHighSub(const Fields& d, const Fields& c, bool firstBorrow) {
  const bool borrowB = (d.v[0] >> 1) < (c.v[0] >> 1);
  // Blue's lowest bit reads 1 when the first cell's red did not borrow. Green's lowest bit stays
  // 0, and red's reads 1 when green did not borrow.
  const uint32_t b = borrowB ? 0 : (((d.v[0] >> 1) - (c.v[0] >> 1)) << 1) | (firstBorrow ? 0 : 1);
  const bool borrowG = (d.v[1] >> 1) < (c.v[1] >> 1);
  const uint32_t g = borrowG ? 0 : ((d.v[1] >> 1) - (c.v[1] >> 1)) << 1;
  const bool borrowR = (d.v[2] >> 1) < (c.v[2] >> 1);
  const uint32_t r = borrowR ? 0 : (((d.v[2] >> 1) - (c.v[2] >> 1)) << 1) | (borrowG ? 0 : 1);
  return (r << 11) | (g << 5) | b;
}

// All four bytes, byte 3 included, clamp to 0..255 independently: 0xF0 + 0x20 gives 0xFF, and 0x10
// - 0x20 gives 0.
uint32_t BytesSaturated(uint32_t d, uint32_t s, bool add) {
  uint32_t out = 0;
  for (int i = 0; i < 4; ++i) {
    const int dv = static_cast<int>((d >> (8 * i)) & 0xFF);
    const int sv = static_cast<int>((s >> (8 * i)) & 0xFF);
    int v = add ? dv + sv : dv - sv;
    v = v < 0 ? 0 : (v > 255 ? 255 : v);
    out |= static_cast<uint32_t>(v) << (8 * i);
  }
  return out;
}

// The mode the loops run, or -1 when nothing is drawn.
int LoopMode(const State& st, bool palette) {
  // Modes 5..9 and those outside 0..11 draw nothing. Mode 1 and mode 2 with param 0 draw nothing,
  // and mode 3 with param 0 draws only from a palette source. Mode 1 at param 255 runs as mode 0.
  const int m = st.mode;
  if (m < 0 || m > 11 || (m >= 5 && m <= 9)) return -1;
  if (m == 1 && st.param == 0) return -1;
  if (m == 1 && st.param == 255) return 0;
  if (m == 2 && st.param == 0) return -1;
  if (m == 3 && st.param == 0 && !palette) return -1;
  return m;
}

uint32_t Colour(const Source& src, uint32_t cell) {
  // A palette source gives the palette entry for the cell; a 16-bit alpha source drops the alpha
  // held above bit 15.
  if (src.kind == Kind::kPalette) return src.palette[cell];
  if (src.bits == 16 && src.kind == Kind::kAlpha) return cell & 0xFFFF;
  return cell;
}

// Alpha sits in byte 3 of a 32-bit cell and in bits 16..23 of a 16-bit one.
uint32_t AlphaOf(const Source& src, uint32_t cell) { return src.bits == 32 ? cell >> 24 : (cell >> 16) & 0xFF; }

// One pixel by the general rules after the transparency step.
std::optional<uint32_t> GeneralPixel(bool runs, const State& st, const Source& src, uint32_t cell, int w,
                                     uint32_t d, int trans) {
  const uint32_t s = Colour(src, cell);
  if (src.kind != Kind::kAlpha) {
    // The colour key is tested only in runs or with trans set; nullopt leaves the destination
    // untouched.
    if ((runs || trans != 0) && cell == src.key) return std::nullopt;
    return GeneralRule(st, src.bits, s, d, w, -1);
  }
  const int a = static_cast<int>(AlphaOf(src, cell));
  // Only in runs or with trans does alpha 0 skip and alpha 255 count as no alpha. Otherwise the
  // alpha always weights the result, even at 0 or 255.
  if (runs || trans != 0) {
    if (a == 0) return std::nullopt;
    if (a == 255) return GeneralRule(st, src.bits, s, d, w, -1);
  }
  return GeneralRule(st, src.bits, s, d, w, a);
}

bool InArea(const int area[4], int x, int y) { return x >= area[0] && x < area[2] && y >= area[1] && y < area[3]; }

}  // namespace

// w and a are -1 when absent; each one present adds another factor and another 256 to the divisor.
uint32_t GeneralRule(const State& st, int bits, uint32_t s, uint32_t d, int w, int a) {
  const Fields sf = Split(bits, s);
  const Fields df = Split(bits, d);
  const int mode = st.mode;
  const int64_t p = st.param;
  std::vector<int64_t> weights;  // w and a, those present
  if (w >= 0) weights.push_back(w);
  if (a >= 0) weights.push_back(a);
  std::vector<int64_t> withParam = {p};
  withParam.insert(withParam.end(), weights.begin(), weights.end());
  // A 32-bit result keeps the destination's byte 3, except in modes 2 and 3, whose add and
  // subtract set it themselves.
  const uint32_t keep = bits == 32 ? d & 0xFF000000u : 0;
  Fields out{};
  Fields share{};
  for (int i = 0; i < 3; ++i) {
    const uint32_t max = FieldMax(bits, i);
    const uint32_t lit = Bright(st, i, sf.v[i]);
    const int dv = static_cast<int>(df.v[i]);
    switch (mode) {
      case 0:
        // Mode 0 moves towards the source by the weights alone. Modes 1, 10 and 11 put param first
        // among the factors, which the 16-bit truncating path uses when param is alone.
        out.v[i] = weights.empty() ? lit : Lerp(bits, static_cast<int>(lit), dv, weights, false);
        break;
      case 1:
        out.v[i] = Lerp(bits, static_cast<int>(lit), dv, withParam, weights.empty());
        break;
      case 10:
        // Mode 10 moves towards the inverted source; for example, 255 - 55 = 200 before
        // brightness.
        out.v[i] = Lerp(bits, static_cast<int>(Bright(st, i, max - sf.v[i])), dv, withParam, weights.empty());
        break;
      case 11:
        // Mode 11's target is the source times the destination over 2^width; for example, 128 x
        // 200 >> 8 = 100 for a 32-bit field.
        out.v[i] = Lerp(bits, static_cast<int>((lit * df.v[i]) >> FieldWidth(bits, i)), dv, withParam,
                        weights.empty());
        break;
      case 2:
      case 3: {
        int64_t product = lit;
        for (int64_t f : weights) product *= f;
        if (bits == 16) {
          // Modes 2 and 3 compute the share to add or subtract. A 16-bit field divides by the
          // weights first and then takes p / 255. A 32-bit field without weights takes lit x p /
          // 255 (200 x 128 / 255 = 100). With weights, one floor over 256 per weight plus 256 for
          // p applies (200 x 128 x 128 >> 16 = 50).
          share.v[i] = static_cast<uint32_t>(FloorDiv(product, int64_t{1} << (8 * weights.size())) * p / 255);
        } else if (weights.empty()) {
          share.v[i] = static_cast<uint32_t>(lit * p / 255);
        } else {
          share.v[i] = static_cast<uint32_t>(FloorDiv(product * p, int64_t{1} << (8 * (weights.size() + 1))));
        }
        break;
      }
      case 4: {
        // Mode 4 multiplies source by destination over 2^width and the weights; for example,
        // 16-bit red 16 x 16 >> 5 = 8.
        int64_t product = static_cast<int64_t>(lit) * df.v[i];
        for (int64_t f : weights) product *= f;
        out.v[i] = static_cast<uint32_t>(FloorDiv(product, int64_t{1} << (FieldWidth(bits, i) + 8 * weights.size())));
        break;
      }
      default:
        break;
    }
  }
  // Mode 0 without weights at full brightness returns the source unchanged, with a 16-bit source
  // cut to its low 16 bits.
  if (mode == 0 && weights.empty() && FullBright(st)) return bits == 32 ? s : s & 0xFFFF;
  if (mode == 2) return bits == 32 ? Add32(df, share, true) : Add16(df, share, true, nullptr);
  if (mode == 3) return bits == 32 ? Sub32(df, share) : Sub16(df, share, nullptr);
  return keep | Join(bits, out);
}

void DrawPlain(Path path, const State& stIn, Image* dst, const Source& src, int x, int y, int trans,
               const Blend* blend, const int area[4]) {
  State st = stIn;
  st.mode = LoopMode(stIn, src.kind == Kind::kPalette);
  if (st.mode < 0) return;
  const bool runs = path == Path::kRuns;
  // Shortcut forms apply only to the plain loop with no blend picture and full brightness; runs
  // and every other case go through GeneralPixel.
  const bool plain = blend == nullptr && FullBright(st);
  const bool direct = src.kind != Kind::kAlpha;
  const int bits = src.bits;
  enum class Form { kGeneral, kCopyAll, kHalve, kLerpTable, kBytes, kShortAdd, kPairs } form = Form::kGeneral;
  if (!runs && plain) {
    if (st.mode == 0 && trans == 0) {
      // Copying everything ignores both the colour key and alpha, so with mode 0 and trans 0 every
      // cell lands as it is.
      form = Form::kCopyAll;
    } else if (direct && st.mode == 1 && st.param == 128) {
      // Halving drops each field's lowest bit before adding, so 255 and 255 give 127 + 127 = 254.
      form = Form::kHalve;
    } else if (direct && st.mode == 1 && bits == 16) {
      form = Form::kLerpTable;
    } else if (direct && (st.mode == 2 || st.mode == 3) && st.param == 255) {
      if (bits == 16) {
        // A 16-bit add or subtract at 255 handles two cells at a time. A 32-bit one takes the
        // byte-saturating form in MMX state and the short add otherwise; a 32-bit subtract without
        // MMX stays general.
        form = Form::kPairs;
      } else if (st.mmx) {
        form = Form::kBytes;
      } else if (st.mode == 2) {
        form = Form::kShortAdd;
      }
    }
  }
  for (int j = 0; j < src.height; ++j) {
    // The first drawn pixel of the row starts the pairs.
    int pairStart = -1;
    for (int i = 0; i < src.width; ++i) {
      const int dx = x + i;
      const int dy = y + j;
      if (!InArea(area, dx, dy)) continue;
      // Pairs start from the first pixel inside the area, so clipping the left edge shifts which
      // cells pair up.
      if (pairStart < 0) pairStart = i;
      const uint32_t cell = src.Cell(i, j);
      uint32_t& d = dst->At(dx, dy);
      const bool transparent = trans != 0 && cell == src.key;
      const uint32_t s = Colour(src, cell);
      switch (form) {
        case Form::kGeneral: {
          const int w = blend != nullptr ? st.curve[blend->At(i, j)] : -1;
          const std::optional<uint32_t> out = GeneralPixel(runs, st, src, cell, w, d, trans);
          if (out) d = *out;
          break;
        }
        case Form::kCopyAll:
          d = bits == 32 ? s : s & 0xFFFF;
          break;
        case Form::kHalve:
          if (!transparent) {
            Fields h{};
            const Fields sf = Split(bits, s);
            const Fields df = Split(bits, d);
            for (int k = 0; k < 3; ++k) h.v[k] = (sf.v[k] >> 1) + (df.v[k] >> 1);
            d = Join(bits, h);
          }
          break;
        case Form::kLerpTable:
          if (!transparent) {
            // The 16-bit table works in 63 levels of param / 4: param 200 gives level 50, so each
            // field becomes (50 x s + 13 x d) / 63, truncated.
            const int level = st.param / 4;
            Fields out{};
            const Fields sf = Split(16, s);
            const Fields df = Split(16, d);
            for (int k = 0; k < 3; ++k) {
              out.v[k] = static_cast<uint32_t>((level * static_cast<int>(sf.v[k]) + (63 - level) * static_cast<int>(df.v[k])) / 63);
            }
            d = Join(16, out);
          }
          break;
        case Form::kBytes:
          if (!transparent) d = BytesSaturated(d, s, st.mode == 2);
          break;
        case Form::kShortAdd:
          if (!transparent) d = Add32(Split(32, d), Split(32, s), false);
          break;
        case Form::kPairs: {
          const int k = i - pairStart;
          if (k % 2 == 1) break;  // drawn with the first of its pair
          // The second cell of the pair is absent at the end of the row or outside the area; an
          // absent or transparent second cell is left as it is.
          const bool haveSecond = i + 1 < src.width && InArea(area, dx + 1, dy);
          const uint32_t cell2 = haveSecond ? src.Cell(i + 1, j) : 0;
          const bool transparent2 = !haveSecond || (trans != 0 && cell2 == src.key);
          const bool add = st.mode == 2;
          bool carry = false;
          // A transparent first cell leaves the carry false, and the second cell then takes the
          // plain 16-bit add or subtract instead of the pair form.
          if (!transparent) {
            const uint32_t before = d;
            d = add ? Add16(Split(16, before), Split(16, s), false, &carry) : Sub16(Split(16, before), Split(16, s), &carry);
          }
          if (haveSecond && !transparent2) {
            uint32_t& d2 = dst->At(dx + 1, dy);
            const Fields s2 = Split(16, Colour(src, cell2));
            if (!transparent) {
              d2 = add ? PairHighAdd(Split(16, d2), s2, carry) : PairHighSub(Split(16, d2), s2, carry);
            } else {
              d2 = add ? Add16(Split(16, d2), s2, false, nullptr) : Sub16(Split(16, d2), s2, nullptr);
            }
          }
          break;
        }
      }
    }
  }
}

void DrawExtend(const State& stIn, Image* dst, const Source& src, const int corners[4], int trans,
                const Blend* blend, const int area[4]) {
  State st = stIn;
  st.mode = LoopMode(stIn, src.kind == Kind::kPalette);
  if (st.mode < 0) return;
  const int x1 = corners[0];
  const int y1 = corners[1];
  const int x2 = corners[2];
  const int y2 = corners[3];
  // The corners may come in either order: x1 > x2 or y1 > y2 mirrors the picture on that axis, and
  // a zero width or height draws nothing.
  const int left = x1 < x2 ? x1 : x2;
  const int top = y1 < y2 ? y1 : y2;
  const int width = x1 < x2 ? x2 - x1 : x1 - x2;
  const int height = y1 < y2 ? y2 - y1 : y1 - y2;
  if (width == 0 || height == 0) return;
  // Scales are destination pixels per source pixel in units of 1/65536: 10 pixels from a 4-wide
  // source give 163840.
  const int64_t scaleX = int64_t{width} * 65536 / src.width;
  const int64_t scaleY = int64_t{height} * 65536 / src.height;
  const bool plain = blend == nullptr && FullBright(st) && src.kind != Kind::kAlpha;
  // The fast loops run only for plain non-alpha sources in mode 0, or in subtract at 255, and they
  // step the source column with a counter.
  const bool fast = plain && (st.mode == 0 || (st.mode == 3 && st.param == 255));
  // Which source column the n-th destination pixel of the rectangle takes:
  // floor(n x 65536 / scale) in the general loops; the fast loops step a
  // counter and stop advancing once it reaches 0.
  auto pick = [fast](int n, int64_t scale, int64_t clipOffset) -> int64_t {
    if (!fast) return n * int64_t{65536} / scale;
    // For example, with scale 163840 and nothing clipped, the counter starts at 163840 and falls
    // to 98304, 32768, then -32768. That adds one scale and advances to column 1, so pixel 3 takes
    // column 1 both ways.
    const int64_t skip = clipOffset * 65536 / scale;
    int64_t counter = scale - clipOffset * 65536 % scale;
    int64_t col = skip;
    for (int64_t k = clipOffset; k < n; ++k) {
      counter -= 65536;
      if (counter <= 0) {
        do {
          counter += scale;
          ++col;
        } while (counter < 0);
      }
    }
    return col;
  };
  // clipX and clipY are how many destination pixels the area cuts off the left and top edges; the
  // fast counter starts from there.
  const int clipX = area[0] > left ? area[0] - left : 0;
  const int clipY = area[1] > top ? area[1] - top : 0;
  for (int n = 0; n < height; ++n) {
    const int dy = top + n;
    if (dy < area[1] || dy >= area[3]) continue;
    int64_t sy = pick(n, scaleY, clipY);
    if (y1 > y2) sy = src.height - 1 - sy;
    for (int m = 0; m < width; ++m) {
      const int dx = left + m;
      if (dx < area[0] || dx >= area[2]) continue;
      int64_t sx = pick(m, scaleX, clipX);
      if (x1 > x2) sx = src.width - 1 - sx;
      const uint32_t cell = src.Cell(static_cast<int>(sx), static_cast<int>(sy));
      uint32_t& d = dst->At(dx, dy);
      if (fast) {
        if (trans != 0 && cell == src.key) continue;
        const uint32_t s = Colour(src, cell);
        if (st.mode == 0) {
          d = s;
        } else if (src.bits == 32 && st.mmx) {
          d = BytesSaturated(d, s, false);
        } else {
          d = GeneralRule(st, src.bits, s, d, -1, -1);
        }
        continue;
      }
      // The blend picture is read at the source position the pixel maps to.
      const int w = blend != nullptr ? st.curve[blend->At(static_cast<int>(sx), static_cast<int>(sy))] : -1;
      const std::optional<uint32_t> out = GeneralPixel(false, st, src, cell, w, d, trans);
      if (out) d = *out;
    }
  }
}

void DrawRotateUnturned(const State& stIn, Image* dst, const Source& src, int x, int y, int trans, const Blend* blend,
                        const int area[4]) {
  State st = stIn;
  st.mode = LoopMode(stIn, src.kind == Kind::kPalette);
  if (st.mode < 0) return;
  for (int j = 0; j < src.height; ++j) {
    for (int i = 0; i < src.width; ++i) {
      // The picture is centred on (x, y) using integer halves, so width 5 at x 10 starts at column
      // 8. Only trans, not runs, enables the colour key here.
      const int dx = x - src.width / 2 + i;
      const int dy = y - src.height / 2 + j;
      if (!InArea(area, dx, dy)) continue;
      const int w = blend != nullptr ? st.curve[blend->At(i, j)] : -1;
      uint32_t& d = dst->At(dx, dy);
      const std::optional<uint32_t> out = GeneralPixel(false, st, src, src.Cell(i, j), w, d, trans);
      if (out) d = *out;
    }
  }
}

namespace {

uint32_t TexelRule(const State& st, Kind kind, int bits, uint32_t s, uint32_t d, int w, int a) {
  // A 16-bit alpha texel in add or subtract mode without blend weighs the source by alpha first
  // (31 x 128 >> 8 = 15). It then applies brightness and p / 255, and uses the full-form add or
  // subtract.
  if (bits == 16 && a >= 0 && w < 0 && (st.mode == 2 || st.mode == 3)) {
    const Fields sf = Split(16, s);
    Fields share{};
    for (int i = 0; i < 3; ++i) share.v[i] = Bright(st, i, (sf.v[i] * static_cast<uint32_t>(a)) >> 8) * st.param / 255;
    return st.mode == 2 ? Add16(Split(16, d), share, true, nullptr) : Sub16(Split(16, d), share, nullptr);
  }
  const uint32_t out = GeneralRule(st, bits, s, d, w, a);
  // For a 16-bit alpha source in mode 11 at full brightness, green is replaced by a value computed
  // in units of 2^21: sg 63, dg 32, and param and alpha of 255 give floor(66068464 / 2097152) =
  // 31.
  if (bits == 16 && kind == Kind::kAlpha && st.mode == 11 && w < 0 && a >= 0 && FullBright(st)) {
    const int64_t sg = Field(16, s, 1);
    const int64_t dg = Field(16, d, 1);
    const int64_t g = FloorDiv((dg << 21) + (sg * dg / 2 - 32 * dg) * st.param * a, int64_t{1} << 21);
    return (out & ~0x07E0u) | (static_cast<uint32_t>(g) << 5);
  }
  return out;
}

}  // namespace

void DrawTexels(const State& stIn, Image* dst, const Source& src, const std::vector<int>& texelOfPixel, int trans,
                const Blend* blend) {
  State st = stIn;
  st.mode = LoopMode(stIn, src.kind == Kind::kPalette);
  if (st.mode < 0) return;
  // texelOfPixel gives, for destination cell i, the texel index ty x src.width + tx, or a negative
  // value where nothing is drawn; with width 16, index 35 is texel (3, 2).
  for (size_t i = 0; i < texelOfPixel.size(); ++i) {
    const int t = texelOfPixel[i];
    if (t < 0) continue;
    const int tx = t % src.width;
    const int ty = t / src.width;
    const uint32_t cell = src.Cell(tx, ty);
    const int w = blend != nullptr ? st.curve[blend->At(tx, ty)] : -1;
    uint32_t& d = dst->cells[i];
    const uint32_t s = Colour(src, cell);
    if (src.kind != Kind::kAlpha) {
      if (trans != 0 && cell == src.key) continue;
      d = TexelRule(st, src.kind, src.bits, s, d, w, -1);
      continue;
    }
    const int a = static_cast<int>(AlphaOf(src, cell));
    // With trans set, alpha 0 is skipped except in mode 4, and alpha 255 counts as no alpha;
    // without trans, every alpha weights the result.
    if (trans != 0) {
      if (a == 0 && st.mode != 4) continue;
      if (a == 255) {
        d = TexelRule(st, src.kind, src.bits, s, d, w, -1);
        continue;
      }
    }
    d = TexelRule(st, src.kind, src.bits, s, d, w, a);
  }
}

}  // namespace reference
