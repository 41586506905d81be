// The software roads of the filters: each rule over 32-bit pixels (bytes
// blue, green, red, alpha), in the integer arithmetic the filter shaders
// repeat. They work on plain pixel views, so they run without graphics.
#pragma once

#include <cstdint>

// A view of 32-bit pixels.
struct FILTERPIXELS {
  int width;
  int height;
  int pitch;  // bytes
  uint8_t* pixels;
  uint8_t* Row(int y) const { return pixels + static_cast<int64_t>(y) * pitch; }
};

// The Gaussian weights of a kernel size (8, 16, 32) and strength, kept
// between calls: recomputed only when the size differs or the strength
// moves by 0.0002 or more. weights gets size / 2 entries (the rest 0).
void GetGaussWeights(int kernel, float strength, float weights[16]);
// 8, 16 or 32 from a pixel width.
int GaussKernelSize(int pixelWidth);

// Each rule reads src and writes dest of the same size (dest may be src
// where the rule reads only the pixel it writes).
void SoftMono(const FILTERPIXELS& src, const FILTERPIXELS& dest, float cb, float cr);
// One direction (0 across, 1 down); a strength below 1e-7 copies.
void SoftGauss(const FILTERPIXELS& src, const FILTERPIXELS& dest, int kernel, float strength, int vertical);
// dest is src's size divided by the divisor.
void SoftDownScale(const FILTERPIXELS& src, const FILTERPIXELS& dest, int divisor);
// greater: clip the pixels brighter than the threshold, else the darker
// ones; a clipped pixel takes fill (0xAARRGGBB) when fill is set, else
// dest keeps it.
void SoftBrightClip(const FILTERPIXELS& src, const FILTERPIXELS& dest, int greater, float threshold, int fill,
                    uint32_t fillColour);
// hue in sixths of the circle (0..6 locked, -3..3 relative), saturation
// -1..1, bright -1..1.
void SoftHsb(const FILTERPIXELS& src, const FILTERPIXELS& dest, int hueLock, float hue, float saturation,
             float bright);
void SoftInvert(const FILTERPIXELS& src, const FILTERPIXELS& dest);
// Levels 0..255; table the 256 gamma entries.
void SoftLevel(const FILTERPIXELS& src, const FILTERPIXELS& dest, int low, int high, int outLow, int outHigh,
               const uint8_t table[256]);
void MakeLevelTable(float gamma, uint8_t table[256]);
void SoftTwoColor(const FILTERPIXELS& src, const FILTERPIXELS& dest, float threshold, uint32_t first,
                  uint32_t second);
// table: 256 colours 0xAARRGGBB.
void SoftGradientMap(const FILTERPIXELS& src, const FILTERPIXELS& dest, const uint32_t table[256]);
void MakeGradientTable(const FILTERPIXELS& gradient, int reverse, uint32_t table[256]);
void SoftPremultipliedAlpha(const FILTERPIXELS& src, const FILTERPIXELS& dest);
// Blend kinds 0 and 2..16 of blend over src into dest, ratio in units of 1.
void SoftBlend(const FILTERPIXELS& src, const FILTERPIXELS& blend, const FILTERPIXELS& dest, int kind, float ratio);
// Channel selectors 0..3 source, 4..7 blend, above 7 zero.
void SoftRGBAMix(const FILTERPIXELS& src, const FILTERPIXELS& blend, const FILTERPIXELS& dest, const int select[4]);
// One blend-kind rule on channel values (kinds 0, 2..13).
int BlendChannel(int kind, int s, int b);
