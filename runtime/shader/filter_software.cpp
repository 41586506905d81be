/*
 * Software roads of the filters over 32-bit images stored blue, green, red, alpha, read and
 * written through FILTERPIXELS rows. Every rule covers the destination's width and height, and
 * most go through EachPixel, which copies each source pixel before the rule writes, so source and
 * destination may be the same memory. Brightness is a 12-bit fixed-point luminance, and threshold
 * constants are scaled to match it. Gaussian weights are cached in gGauss between calls; level and
 * gradient tables are built once by the caller and passed to the per-pixel rules.
 */
#include "runtime/shader/filter_software.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Byte offsets of the channels within a pixel, blue first.
constexpr int kBlue = 0;
constexpr int kGreen = 1;
constexpr int kRed = 2;
constexpr int kAlpha = 3;
// 255 x 4096: a level in units of 1 made a 12-bit fixed-point brightness.
constexpr float kBrightnessScale = 1044480.0f;
constexpr float kMinGaussStrength = 0.0000001f;
// A strength that moves by less than this from the cached one reuses the cached weights.
constexpr float kGaussStrengthStep = 0.0002f;

// The weights 1224, 2404 and 466 sum to 4094, so white gives 255 × 4094 = 1043970, just under
// kBrightnessScale; divided by 4096 that is 254.
int Brightness(const uint8_t* p) { return p[kRed] * 1224 + p[kGreen] * 2404 + p[kBlue] * 466; }

int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Four bytes per pixel; the row comes from FILTERPIXELS::Row, so a row pitch wider than the width
// is allowed.
uint8_t* At(const FILTERPIXELS& image, int x, int y) { return image.Row(y) + x * 4; }

// 0xAARRGGBB into the blue, green, red, alpha bytes; GetColour is its inverse.
void PutColour(uint8_t* p, uint32_t argb) {
  p[kBlue] = static_cast<uint8_t>(argb);
  p[kGreen] = static_cast<uint8_t>(argb >> 8);
  p[kRed] = static_cast<uint8_t>(argb >> 16);
  p[kAlpha] = static_cast<uint8_t>(argb >> 24);
}

uint32_t GetColour(const uint8_t* p) {
  return static_cast<uint32_t>(p[kBlue]) | (static_cast<uint32_t>(p[kGreen]) << 8) |
         (static_cast<uint32_t>(p[kRed]) << 16) | (static_cast<uint32_t>(p[kAlpha]) << 24);
}

// Walks the destination size, so the source must be at least that large; the pixel is copied into
// in first, so dest may alias src.
template <typename Rule>
void EachPixel(const FILTERPIXELS& src, const FILTERPIXELS& dest, Rule rule) {
  for (int y = 0; y < dest.height; ++y) {
    for (int x = 0; x < dest.width; ++x) {
      uint8_t in[4];
      std::memcpy(in, At(src, x, y), 4);
      rule(in, At(dest, x, y));
    }
  }
}

// Kernel 0 and strength -1 match no real call, so the first call computes.
struct GaussCache {
  int kernel = 0;
  float strength = -1.0f;
  float weights[16] = {};
};

GaussCache gGauss;

// The brightness-then-hue rule of the HSB filter, as the shader runs it.
void Bright(int* c, int bright) {
  for (int i = 0; i < 3; ++i) c[i] = bright < 1 ? c[i] * (256 + bright) / 256 : c[i] + (255 - c[i]) * bright / 256;
}

// Hue runs 0..1535, 256 per sextant, and saturation runs 0..256. For example pure red (255, 0, 0)
// gives l = 127, s = 255 × 256 / 255 = 256 and h = 0.
void TurnHue(int* c, bool lock, int hueValue, int saturationValue) {
  const int r = c[0], g = c[1], b = c[2];
  const int mx = std::max(r, std::max(g, b));
  const int mn = std::min(r, std::min(g, b));
  const int l = (mx + mn) / 2;
  int h = 0;
  int s = 0;
  if (mx != mn) {
    s = l > 128 ? (mx - mn) * 256 / (512 - mx - mn) : (mx - mn) * 256 / (mx + mn);
    if (r == mx) {
      h = (g - b) * 256 / (mx - mn);
    } else if (g == mx) {
      h = (b - r) * 256 / (mx - mn) + 512;
    } else {
      h = (r - g) * 256 / (mx - mn) + 1024;
    }
    if (h < 0) h += 1536;
  }
  // Lock replaces the hue, otherwise it is added. hueValue is within ±768 unlocked and 0..1536
  // locked, so one wrap each way brings h into range.
  h = lock ? hueValue : h + hueValue;
  if (h < 0) h += 1536;
  if (h >= 1536) h -= 1536;
  // Saturation is scaled by (256 + value) / 256 and capped at 256; a value of -256 gives s = 0, a
  // grey.
  s = std::min((256 + saturationValue) * s / 256, 256);
  const int sector = h / 256;
  const int f = h % 256;
  int p[3];
  // The fully saturated colour at fraction f of its sextant.
  switch (sector) {
    case 0: p[0] = 255; p[1] = f; p[2] = 0; break;
    case 1: p[0] = 255 - f; p[1] = 255; p[2] = 0; break;
    case 2: p[0] = 0; p[1] = 255; p[2] = f; break;
    case 3: p[0] = 0; p[1] = 255 - f; p[2] = 255; break;
    case 4: p[0] = f; p[1] = 0; p[2] = 255; break;
    default: p[0] = 255; p[1] = 0; p[2] = 255 - f; break;
  }
  // Each channel moves from grey 128 toward the pure colour by s, then is darkened toward black
  // when l is 128 or less, or lightened toward white above it.
  for (int i = 0; i < 3; ++i) {
    int v = 128 + (p[i] - 128) * s / 256;
    c[i] = l <= 128 ? v * 2 * l / 256 : v + (l - 128) * 2 * (255 - v) / 256;
  }
}

}  // namespace

// Rounds up to 8, 16 or 32; for example 12 gives 16, 40 gives 32, and 0 or less gives 8.
int GaussKernelSize(int pixelWidth) { return pixelWidth <= 8 ? 8 : (pixelWidth <= 16 ? 16 : 32); }

void GetGaussWeights(int kernel, float strength, float weights[16]) {
  // Recomputes when the kernel changes or the strength moves by the step or more; under the
  // minimum strength the cache is untouched and its last weights are returned.
  if (strength >= kMinGaussStrength &&
      (kernel != gGauss.kernel || std::fabs(strength - gGauss.strength) >= kGaussStrengthStep)) {
    float w[16] = {};
    float total = 0.0f;
    for (int i = 0; i < kernel / 2; ++i) {
      // exp(-i² / (2 × strength)): strength acts as the variance. Only kernel / 2 one-sided
      // weights are made, and total counts each non-centre one twice, so centre + 2 × rest = 1.
      w[i] = std::exp(-0.5f * static_cast<float>(i * i) / strength);
      total += i == 0 ? w[i] : 2.0f * w[i];
    }
    for (int i = 0; i < kernel / 2; ++i) gGauss.weights[i] = w[i] / total;
    for (int i = kernel / 2; i < 16; ++i) gGauss.weights[i] = 0.0f;
    gGauss.kernel = kernel;
    gGauss.strength = strength;
  }
  std::memcpy(weights, gGauss.weights, sizeof(gGauss.weights));
}

void SoftMono(const FILTERPIXELS& src, const FILTERPIXELS& dest, float cb, float cr) {
  // The offsets are in Brightness's fixed point; for example cr 0.5 gives a red offset of 0.701 ×
  // 1044480 ≈ 732180, or +178.75 levels after dividing by 4096.
  const int offset[3] = {static_cast<int>(1.402f * cr * kBrightnessScale),
                         static_cast<int>((0.34414f * cb - 0.71414f * cr) * kBrightnessScale),
                         static_cast<int>(1.772f * cb * kBrightnessScale)};
  EachPixel(src, dest, [&](const uint8_t* in, uint8_t* out) {
    const int y = Brightness(in);
    out[kRed] = static_cast<uint8_t>(Clamp255((y + offset[0]) / 4096));
    out[kGreen] = static_cast<uint8_t>(Clamp255((y + offset[1]) / 4096));
    out[kBlue] = static_cast<uint8_t>(Clamp255((y + offset[2]) / 4096));
    out[kAlpha] = in[kAlpha];
  });
}

void SoftGauss(const FILTERPIXELS& src, const FILTERPIXELS& dest, int kernel, float strength, int vertical) {
  if (strength < kMinGaussStrength) {
    // memmove, since the down pass passes the same image as source and destination.
    for (int y = 0; y < dest.height; ++y) std::memmove(dest.Row(y), src.Row(y), static_cast<size_t>(dest.width) * 4);
    return;
  }
  float weights[16];
  GetGaussWeights(kernel, strength, weights);
  int64_t w[16];
  // Weights in 16.16 fixed point.
  for (int i = 0; i < 16; ++i) w[i] = static_cast<int64_t>(weights[i] * 65536.0f);
  const int length = vertical ? src.height : src.width;
  const int lines = vertical ? src.height == 0 ? 0 : src.width : src.height;
  // Each line is copied out before its outputs are written, so a pass may read and write the same
  // image.
  std::vector<uint8_t> line(static_cast<size_t>(length) * 4);
  for (int l = 0; l < lines; ++l) {
    for (int i = 0; i < length; ++i) std::memcpy(&line[static_cast<size_t>(i) * 4], vertical ? At(src, l, i) : At(src, i, l), 4);
    auto pixel = [&](int i, int channel) {
      // Indices are clamped, so edge pixels repeat past the border.
      return static_cast<int64_t>(line[static_cast<size_t>(std::clamp(i, 0, length - 1)) * 4 + channel]);
    };
    for (int i = 0; i < length; ++i) {
      uint8_t* out = vertical ? At(dest, l, i) : At(dest, i, l);
      for (int c = 0; c < 4; ++c) {
        int64_t pairs = 0;
        // Weight k covers the two adjacent taps 2k - 1 and 2k on each side; for kernel 8, k = 1
        // reads i ± 1 and i ± 2, and k = 3 reaches i ± 6.
        for (int k = 1; k < kernel / 2; ++k) {
          pairs += w[k] * (pixel(i - 2 * k + 1, c) + pixel(i - 2 * k, c) + pixel(i + 2 * k - 1, c) + pixel(i + 2 * k, c));
        }
        // Centre plus half the pair sum, from 16.16 back to 0..255.
        out[c] = static_cast<uint8_t>(Clamp255(static_cast<int>((w[0] * pixel(i, c) + pairs / 2) / 65536)));
      }
    }
  }
}

// Box average of divisor × divisor source pixels, rounded by adding half the area; for example 10,
// 11, 12, 13 give (46 + 2) / 4 = 12.
void SoftDownScale(const FILTERPIXELS& src, const FILTERPIXELS& dest, int divisor) {
  const int area = divisor * divisor;
  for (int y = 0; y < dest.height; ++y) {
    for (int x = 0; x < dest.width; ++x) {
      int sum[4] = {};
      for (int j = 0; j < divisor; ++j) {
        for (int i = 0; i < divisor; ++i) {
          const uint8_t* p = At(src, x * divisor + i, y * divisor + j);
          for (int c = 0; c < 4; ++c) sum[c] += p[c];
        }
      }
      uint8_t* out = At(dest, x, y);
      for (int c = 0; c < 4; ++c) out[c] = static_cast<uint8_t>((sum[c] + area / 2) / area);
    }
  }
}

void SoftBrightClip(const FILTERPIXELS& src, const FILTERPIXELS& dest, int greater, float threshold, int fill,
                    uint32_t fillColour) {
  // The limit in Brightness's scale. A pixel that is not clipped is copied whole; a clipped one
  // without fill is left untouched, keeping the destination's pixel.
  const float limit = threshold * kBrightnessScale;
  EachPixel(src, dest, [&](const uint8_t* in, uint8_t* out) {
    const float y = static_cast<float>(Brightness(in));
    const bool clipped = greater ? y > limit : y < limit;
    if (!clipped) {
      std::memcpy(out, in, 4);
    } else if (fill) {
      PutColour(out, fillColour);
    }
  });
}

void SoftHsb(const FILTERPIXELS& src, const FILTERPIXELS& dest, int hueLock, float hue, float saturation,
             float bright) {
  // Hue already counts 6 per turn, so times 256 gives 1536 per turn, the unit TurnHue uses.
  const int hueValue = static_cast<int>(hue * 256.0f);
  const int saturationValue = static_cast<int>(saturation * 256.0f);
  const int brightValue = static_cast<int>(bright * 256.0f);
  EachPixel(src, dest, [&](const uint8_t* in, uint8_t* out) {
    int c[3] = {in[kRed], in[kGreen], in[kBlue]};
    Bright(c, brightValue);
    TurnHue(c, hueLock != 0, hueValue, saturationValue);
    out[kRed] = static_cast<uint8_t>(Clamp255(c[0]));
    out[kGreen] = static_cast<uint8_t>(Clamp255(c[1]));
    out[kBlue] = static_cast<uint8_t>(Clamp255(c[2]));
    out[kAlpha] = in[kAlpha];
  });
}

void SoftInvert(const FILTERPIXELS& src, const FILTERPIXELS& dest) {
  EachPixel(src, dest, [](const uint8_t* in, uint8_t* out) {
    // Bytes 0..2 are the colours; alpha is copied.
    for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(255 - in[c]);
    out[kAlpha] = in[kAlpha];
  });
}

void MakeLevelTable(float gamma, uint8_t table[256]) {
  for (int i = 0; i < 256; ++i) {
    // table[i] = 255 × (i / 255)^(1 / gamma), truncated; gamma 1 is the identity, and gamma 2 at i
    // = 64 gives 127.75, so 127.
    const double v = 255.0 * std::pow(i / 255.0, 1.0 / gamma);
    table[i] = static_cast<uint8_t>(v < 0.0 ? 0 : (v > 255.0 ? 255 : static_cast<int>(v)));
  }
}

void SoftLevel(const FILTERPIXELS& src, const FILTERPIXELS& dest, int low, int high, int outLow, int outHigh,
               const uint8_t table[256]) {
  const int range = high - low;
  EachPixel(src, dest, [&](const uint8_t* in, uint8_t* out) {
    for (int c = 0; c < 3; ++c) {
      // Maximum equal to minimum is a step at the minimum.
      const int index = range == 0 ? (in[c] < low ? 0 : 255) : std::clamp((in[c] - low) * 256 / range, 0, 255);
      out[c] = static_cast<uint8_t>(Clamp255(outLow + table[index] * (outHigh - outLow) / 256));
    }
    out[kAlpha] = in[kAlpha];
  });
}

void SoftTwoColor(const FILTERPIXELS& src, const FILTERPIXELS& dest, float threshold, uint32_t first,
                  uint32_t second) {
  const float limit = threshold * kBrightnessScale;
  EachPixel(src, dest, [&](const uint8_t* in, uint8_t* out) {
    // Brightness at or above the threshold takes the second colour, below it the first; alpha
    // comes from the colour too.
    PutColour(out, static_cast<float>(Brightness(in)) >= limit ? second : first);
  });
}

void MakeGradientTable(const FILTERPIXELS& gradient, int reverse, uint32_t table[256]) {
  for (int i = 0; i < 256; ++i) {
    // Entry i samples x = i × width / 256 of row 0; for example width 100 and i 128 give x 50.
    // Reverse stores it at 255 - i.
    const uint32_t colour = GetColour(At(gradient, i * gradient.width / 256, 0));
    table[reverse ? 255 - i : i] = colour;
  }
}

void SoftGradientMap(const FILTERPIXELS& src, const FILTERPIXELS& dest, const uint32_t table[256]) {
  // Brightness divided by 4096 gives the table index.
  EachPixel(src, dest, [&](const uint8_t* in, uint8_t* out) { PutColour(out, table[Brightness(in) / 4096]); });
}

void SoftPremultipliedAlpha(const FILTERPIXELS& src, const FILTERPIXELS& dest) {
  EachPixel(src, dest, [](const uint8_t* in, uint8_t* out) {
    // Multiplied by alpha, then shifted by 8; for example 255 × 255 >> 8 gives 254.
    for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(in[c] * in[kAlpha] >> 8);
    out[kAlpha] = in[kAlpha];
  });
}

int BlendChannel(int kind, int s, int b) {
  switch (kind) {
    // s is the source channel and b the blend channel; any kind not listed returns s.
    case 0: return b;
    case 2: return s * b >> 8;
    case 3: return std::max(s - b, 0);
    case 4: return std::min(s + b, 255);
    case 5: return 255 - ((255 - b) * (255 - s) >> 8);
    case 6: return s < 128 ? s * b >> 7 : std::min((((256 - s) * b + 256 * s) >> 7) - 255, 255);
    case 7: return b == 255 ? 255 : std::min(s * 256 / (255 - b), 255);
    case 8: return std::max(255 - (255 - s) * 256 / (b + 1), 0);
    case 9: return std::min(s, b);
    case 10: return std::max(s, b);
    case 11: {
      // A power curve whose exponent comes from b: below 128 it is 2 × (1 - b/255), otherwise 0.5
      // / (b/255).
      const float e = b < 128 ? 2.0f * (1.0f - static_cast<float>(b) / 255.0f) : 0.5f / (static_cast<float>(b) / 255.0f);
      const float v = 255.0f * std::pow(static_cast<float>(s) / 255.0f, e);
      return static_cast<int>(std::clamp(v, 0.0f, 255.0f));
    }
    case 12: return b < 128 ? s * b >> 7 : std::min((((256 - s) * b + 256 * s) >> 7) - 255, 255);
    case 13: return std::min((128 * s + (128 - s) * b) >> 7, 255);
    default: return s;
  }
}

void SoftBlend(const FILTERPIXELS& src, const FILTERPIXELS& blend, const FILTERPIXELS& dest, int kind, float ratio) {
  // Ratio 0..1 as 0..256.
  const int r = static_cast<int>(ratio * 256.0f);
  for (int y = 0; y < dest.height; ++y) {
    for (int x = 0; x < dest.width; ++x) {
      uint8_t s[4];
      std::memcpy(s, At(src, x, y), 4);
      const uint8_t* b = At(blend, x, y);
      uint8_t* out = At(dest, x, y);
      const int sa = s[kAlpha];
      const int ba = b[kAlpha];
      // k is the blend alpha weighted by the ratio; a is the combined alpha times 256. A pixel
      // with a zero a is skipped.
      if (kind == 14) {
        const int k = ba * r >> 8;
        const int a = sa * (256 - k) + 256 * k;
        if (a == 0) continue;  // not written
        for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(Clamp255((s[c] * sa * (256 - k) + 256 * b[c] * k) / a));
        out[kAlpha] = static_cast<uint8_t>(Clamp255(a >> 8));
      } else if (kind == 15) {
        const int k = ba * r >> 8;
        const int whole = (256 - k) * sa + 256 * k;
        // A whole of 255 or less would make a zero divisor a, so the pixel is skipped.
        if (whole <= 255) continue;  // not written
        const int a = whole / 256;
        for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(std::min((s[c] * sa + b[c] * k) / a, 255));
        out[kAlpha] = static_cast<uint8_t>(Clamp255(a));
      } else if (kind == 16) {
        // Colours come from the source; alpha moves from sa toward sa × ba / 256 by the ratio.
        std::memcpy(out, s, 3);
        out[kAlpha] = static_cast<uint8_t>(Clamp255(sa + ((((sa * ba) >> 8) - sa) * r * 255 >> 16)));
      } else {
        // The blend-ratio step shifts arithmetically: a negative change
        // rounds down, as the shader's shift does.
        const int w = ba * r;
        // w reaches 255 × 256 = 65280; with ratio 1 and opaque blend, m - s is scaled by 65280 /
        // 65536.
        for (int c = 0; c < 3; ++c) {
          const int m = BlendChannel(kind, s[c], b[c]);
          out[c] = static_cast<uint8_t>(Clamp255(s[c] + ((m - s[c]) * w >> 16)));
        }
        out[kAlpha] = static_cast<uint8_t>(sa);
      }
    }
  }
}

void SoftRGBAMix(const FILTERPIXELS& src, const FILTERPIXELS& blend, const FILTERPIXELS& dest, const int select[4]) {
  // Output slot c is red, green, blue, alpha in turn; picks 0..3 read the source, 4..7 the blend
  // graphic, and any other value gives 0.
  static constexpr int kOrder[4] = {kRed, kGreen, kBlue, kAlpha};
  for (int y = 0; y < dest.height; ++y) {
    for (int x = 0; x < dest.width; ++x) {
      uint8_t s[4];
      uint8_t b[4];
      std::memcpy(s, At(src, x, y), 4);
      std::memcpy(b, At(blend, x, y), 4);
      uint8_t* out = At(dest, x, y);
      for (int c = 0; c < 4; ++c) {
        const int pick = select[c];
        out[kOrder[c]] = pick >= 0 && pick < 4 ? s[kOrder[pick]] : (pick >= 4 && pick < 8 ? b[kOrder[pick - 4]] : 0);
      }
    }
  }
}
