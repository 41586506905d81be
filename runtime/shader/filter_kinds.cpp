// The filter functions: each converts its arguments, then runs its shader
// road (a pass with its constants) or its software road (the rule of
// filter_software over the images of the call).
#include <cmath>
#include <cstdio>
#include <cstring>

#include "runtime/core/log.h"
#include "runtime/core/text_encoding.h"
#include "runtime/graphics/device_layer.h"
#include "runtime/graphics/device_resources.h"
#include "runtime/graphics/draw_settings.h"
#include "runtime/graphics/graph_handle.h"
#include "runtime/graphics/graph_transfer.h"
#include "runtime/graphics/graphics_api.h"
#include "runtime/graphics/screen_mode.h"
#include "runtime/shader/filter.h"
#include "runtime/shader/filter_internal.h"
#include "runtime/shader/shader_pack.h"
#include "runtime/shader/shader_state.h"

namespace {

// A strength under this counts as no blur: the shader road then sends the centre weight 1 alone,
// and the software road copies the source.
constexpr float kMinGaussStrength = 0.0000001f;
constexpr float kMinGamma = 0.001f;
// A gamma within this of the one a table was built for reuses that table.
constexpr float kGammaStep = 0.0001f;
constexpr int kLevelTableSize = 256;
// 4 to the power 4: one shader for each choice of four channels taken from a single graphic.
constexpr int kMixTableShaders = 256;

// Handle slots of the filter shaders, filled on first use by FilterShaderSlot or by the mix table
// code below; as a global it starts at zero, and ReleaseFilterGraphs puts it back to zero.
struct FilterShaders {
  int mono, invert, level, twoColor, premultiplied;
  // Indexed by pass direction (0 across, 1 down), then by kernel 8, 16 or 32.
  int gauss[2][3];  // across, down; by kernel
  int downScale[3];
  // Indexed by fill + 2 × greater.
  int brightClip[4];
  int hsb[3];
  int gradientMap[2];
  int blend[kBlendFilterKinds];
  int mixTable[kMixTableShaders];
  // Indexed by blend channel + 4 × source channel.
  int mixOne[16];
  int mixColour[4];
  int mixBase;
};

FilterShaders gShaders;

// The Level filter's gamma tables: a 256 x 1 graphic for the shader road,
// 256 bytes for the software road, each rebuilt only when the gamma moves.
struct LevelTables {
  // -1 means no graphic yet; graphLost starts at 1 so the first call makes one.
  int graph = -1;
  int graphLost = 1;
  // A gamma far below the floor, so the first call never matches and always builds the table.
  float graphGamma = -10000000.0f;
  uint8_t soft[kLevelTableSize] = {};
  float softGamma = -10000000.0f;
};

LevelTables gLevel;

// The choice of road for every filter: nonzero takes the shader pass, zero the software rule.
bool Shaders() { return IsFilterShaderRoad() != 0; }

float Clamp(float v, float low, float high) { return v < low ? low : (v > high ? high : v); }

// A colour value and an alpha 0..255 as (red, green, blue, alpha) / 255, and
// as 0xAARRGGBB.
void ColourArgument(int colour, int alpha, float* out, uint32_t* packed) {
  // Alpha is clamped before both outputs; for example alpha 300 gives out[3] = 1.0 and a top byte
  // of 0xFF. Red goes to bits 16..23, where PutColour reads it into the red byte.
  int r = 0, g = 0, b = 0;
  GetColorRGB(static_cast<uint32_t>(colour), &r, &g, &b);
  alpha = alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha);
  out[0] = static_cast<float>(r) / 255.0f;
  out[1] = static_cast<float>(g) / 255.0f;
  out[2] = static_cast<float>(b) / 255.0f;
  out[3] = static_cast<float>(alpha) / 255.0f;
  *packed = (static_cast<uint32_t>(alpha) << 24) | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) |
            static_cast<uint32_t>(b);
}

// Software road frame: images in, rule, image out.
template <typename Rule>
int Software(FilterSaveBlock* block, int fresh, Rule rule) {
  // On failure the images are already freed, so the filter returns without cleanup; on success the
  // rule fills the destination image and the write frees all three.
  if (PrepareFilterSourceImages(block, fresh) != 0) return -1;
  rule(FilterPixelsOf(block->sourceImage), FilterPixelsOf(block->blendImage), FilterPixelsOf(block->destImage));
  return WriteFilterResultImage(block);
}

int Pass(FilterSaveBlock* block, int* slot, const char* name, const float* constants, int registers,
         int lookup = -1, int divisor = 1) {
  // The slot keeps the shader after its first load; -1 when it cannot be made, and no pass runs.
  const int shader = FilterShaderSlot(slot, name);
  if (shader < 0) return -1;
  return RunFilterPass(block, shader, constants, registers, lookup, divisor);
}

// The gamma table graphic: made on first use, watched for loss, rebuilt when
// the gamma moved.
int LevelTableGraph(float gamma) {
  // Fast path: the graphic exists, was not lost, still has a record, and the gamma is close
  // enough.
  if (gLevel.graph >= 0 && !gLevel.graphLost && GetGraphRecord(gLevel.graph, 0) != nullptr &&
      std::fabs(gamma - gLevel.graphGamma) < kGammaStep) {
    return gLevel.graph;
  }
  // A new graphic only when it is missing or lost; a live graphic with a new gamma keeps its
  // handle and only gets new pixels. The lost flag is bound to gLevel.graphLost, which the fast
  // path checks.
  if (gLevel.graph < 0 || gLevel.graphLost || GetGraphRecord(gLevel.graph, 0) == nullptr) {
    gLevel.graph = MakeFilterDrawable(kLevelTableSize, 1);
    if (gLevel.graph < 0) return -1;
    SetGraphLostFlag(gLevel.graph, &gLevel.graphLost);
  }
  uint8_t table[kLevelTableSize];
  MakeLevelTable(gamma, table);
  BASEIMAGE image = {};
  // The table as a 256 × 1 grey image: each texel's three colour bytes hold the same entry, with
  // alpha opaque.
  if (CreateARGB8ColorBaseImage(kLevelTableSize, 1, &image) != 0) return -1;
  uint8_t* row = static_cast<uint8_t*>(image.Pixels);
  for (int i = 0; i < kLevelTableSize; ++i) {
    row[i * 4] = row[i * 4 + 1] = row[i * 4 + 2] = table[i];
    row[i * 4 + 3] = 255;
  }
  const int result = BltBaseImageToGraph(nullptr, nullptr, nullptr, 0, &image, nullptr, 0, 0, gLevel.graph);
  ReleaseBaseImage(&image);
  if (result != 0) return -1;
  // The gamma is recorded only after a good write, so a failed write is tried again on the next
  // call.
  gLevel.graphGamma = gamma;
  return gLevel.graph;
}

const uint8_t* LevelSoftTable(float gamma) {
  // Rebuilt in place when the gamma moved by kGammaStep or more; the returned pointer is the
  // global array, so it stays valid across calls.
  if (std::fabs(gamma - gLevel.softGamma) >= kGammaStep) {
    MakeLevelTable(gamma, gLevel.soft);
    gLevel.softGamma = gamma;
  }
  return gLevel.soft;
}

// Channel index 0..3 to its letter in shader file names; blend picks 4..7 use the index minus 4.
const char kChannelLetters[] = "RGBA";

}  // namespace

int FilterMono(FilterSaveBlock* block) {
  // Arguments 0 and 1 are divided by 510 and clamped to ±0.5; for example 255 gives 0.5. The
  // shader gets the luminance weights in c0 and the red, green and blue offsets in c1.
  const float cb = Clamp(static_cast<float>(block->arguments[0]) / 510.0f, -0.5f, 0.5f);
  const float cr = Clamp(static_cast<float>(block->arguments[1]) / 510.0f, -0.5f, 0.5f);
  if (!Shaders()) {
    return Software(block, 1, [&](const FILTERPIXELS& s, const FILTERPIXELS&, const FILTERPIXELS& d) {
      SoftMono(s, d, cb, cr);
    });
  }
  const float constants[8] = {0.299f, 0.587f, 0.114f, 0.0f, 1.402f * cr, 0.34414f * cb - 0.71414f * cr,
                              1.772f * cb, 0.0f};
  return Pass(block, &gShaders.mono, "Mono.pso", constants, 2);
}

int FilterGauss(FilterSaveBlock* block) {
  // The kernel is rounded up to 8, 16 or 32, and strength is argument 1 divided by 100.
  const int kernel = GaussKernelSize(block->arguments[0]);
  const float strength = static_cast<float>(block->arguments[1]) / 100.0f;
  if (!Shaders()) {
    return Software(block, 1, [&](const FILTERPIXELS& s, const FILTERPIXELS&, const FILTERPIXELS& d) {
      SoftGauss(s, d, kernel, strength, 0);
      // The down pass reads and writes the same image; SoftGauss copies each column before writing
      // it.
      SoftGauss(d, d, kernel, strength, 1);
    });
  }
  static const char* const kNames[2][3] = {
      {"Gauss_08Pixel_PS.pso", "Gauss_16Pixel_PS.pso", "Gauss_32Pixel_PS.pso"},
      {"Gauss_08Pixel_V_PS.pso", "Gauss_16Pixel_V_PS.pso", "Gauss_32Pixel_V_PS.pso"}};
  const int which = kernel == 8 ? 0 : (kernel == 16 ? 1 : 2);
  // Pass 0 blurs across; any later pass blurs down.
  const int vertical = block->pass == 0 ? 0 : 1;
  // c0: the first and last texel of the rectangle read; c1..c4: the
  // weights, halved past the centre (each pair's pixels share one); c5.zw:
  // the texture size.
  float constants[6 * 4] = {};
  // The graphic's offset within its texture moves the clamp rectangle into texel coordinates; for
  // example left 0, right 100 and imageX 16 give c0.x = 16 and c0.z = 115. Without a record the
  // offset is 0.
  GRAPHHANDLEDATA* source = GetGraphRecord(block->passSource, 0);
  const int imageX = source != nullptr ? source->imageX : 0;
  const int imageY = source != nullptr ? source->imageY : 0;
  constants[0] = static_cast<float>(imageX + block->left);
  constants[1] = static_cast<float>(imageY + block->top);
  constants[2] = static_cast<float>(imageX + block->right - 1);
  constants[3] = static_cast<float>(imageY + block->bottom - 1);
  float weights[16] = {1.0f};
  if (strength >= kMinGaussStrength) {
    GetGaussWeights(kernel, strength, weights);
  } else {
    // No blur: the centre alone.
    std::memset(weights, 0, sizeof(weights));
    weights[0] = 1.0f;
  }
  constants[4] = weights[0];
  // Registers c1..c4 take the 16 weights in order, the centre one unhalved.
  for (int i = 1; i < 16; ++i) constants[4 + i] = weights[i] * 0.5f;
  int tw = 1, th = 1;
  // c5.xy stay zero; only the texture size goes into c5.zw.
  GetFilterTextureSize(block->passSource, &tw, &th);
  constants[5 * 4 + 2] = static_cast<float>(tw);
  constants[5 * 4 + 3] = static_cast<float>(th);
  return Pass(block, &gShaders.gauss[vertical][which], kNames[vertical][which], constants, 6);
}

int FilterDownScale(FilterSaveBlock* block) {
  // Argument 0 is the divisor; the software road uses it as it is.
  const int divisor = block->arguments[0];
  if (!Shaders()) {
    return Software(block, 1, [&](const FILTERPIXELS& s, const FILTERPIXELS&, const FILTERPIXELS& d) {
      SoftDownScale(s, d, divisor);
    });
  }
  int tw = 1, th = 1;
  GetFilterTextureSize(block->passSource, &tw, &th);
  float constants[16 * 4] = {};
  // Divisor 2 takes no offsets, and its one register stays zero. Divisor 4 gives side 2 and
  // offsets of -1 and 1 texel in 4 registers; 8 gives side 4, offsets -3, -1, 1, 3 and 16
  // registers. For example, with divisor 4 and tw 256, i = 0 gives -1/256.
  if (divisor > 2) {
    const int side = divisor / 2;
    for (int j = 0; j < side; ++j) {
      for (int i = 0; i < side; ++i) {
        // Offsets of -1, 1 (or -3 .. 3) texels: each sample averages a 2 x 2
        // group around it.
        constants[(j * side + i) * 4] = static_cast<float>(2 * i - (side - 1)) / static_cast<float>(tw);
        constants[(j * side + i) * 4 + 1] = static_cast<float>(2 * j - (side - 1)) / static_cast<float>(th);
      }
    }
  }
  static const char* const kNames[3] = {"DownScaleX2.pso", "DownScaleX4.pso", "DownScaleX8.pso"};
  // Any divisor other than 2 or 4 takes the x8 shader.
  const int which = divisor == 2 ? 0 : (divisor == 4 ? 1 : 2);
  const int registers = divisor == 2 ? 1 : (divisor == 4 ? 4 : 16);
  return Pass(block, &gShaders.downScale[which], kNames[which], constants, registers, -1, divisor);
}

int FilterBrightClip(FilterSaveBlock* block) {
  const int greater = block->arguments[0] == kFilterCompareGreater ? 1 : 0;
  // Only the two compare kinds are accepted; anything else fails before images or shaders are
  // touched.
  if (!greater && block->arguments[0] != kFilterCompareLess) return -1;
  const float threshold = Clamp(static_cast<float>(block->arguments[1]) / 255.0f, 0.0f, 1.0f);
  // Fill only when argument 2 is exactly 1; its colour and alpha come from arguments 3 and 4.
  const int fill = block->arguments[2] == 1 ? 1 : 0;
  float fillColour[4] = {};
  uint32_t packed = 0;
  if (fill) ColourArgument(block->arguments[3], block->arguments[4], fillColour, &packed);
  if (!Shaders()) {
    // A clipped pixel without fill keeps what the destination has there.
    return Software(block, 0, [&](const FILTERPIXELS& s, const FILTERPIXELS&, const FILTERPIXELS& d) {
      SoftBrightClip(s, d, greater, threshold, fill, packed);
    });
  }
  const float constants[12] = {threshold, threshold, threshold, threshold, 0.299f, 0.587f, 0.114f, 0.0f,
                               fillColour[0], fillColour[1], fillColour[2], fillColour[3]};
  static const char* const kNames[4] = {"BrightClipLess.pso", "BrightClipFillLess.pso", "BrightClipGreater.pso",
                                        "BrightClipFillGreater.pso"};
  // For example greater with fill gives 1 + 2 = 3, BrightClipFillGreater.
  const int which = fill + 2 * greater;
  return Pass(block, &gShaders.brightClip[which], kNames[which], constants, 3);
}

int FilterHSB(FilterSaveBlock* block) {
  // Lock only when argument 0 is exactly 1. The hue in degrees is divided by 360 and clamped to
  // 0..1 when locked or ±0.5 otherwise, then times 6 in sextants; for example 90 unlocked gives
  // 0.25 × 6 = 1.5.
  const int lock = block->arguments[0] == 1 ? 1 : 0;
  float hue = static_cast<float>(block->arguments[1]) / 360.0f;
  hue = (lock ? Clamp(hue, 0.0f, 1.0f) : Clamp(hue, -0.5f, 0.5f)) * 6.0f;
  const float saturation = Clamp(static_cast<float>(block->arguments[2]) / 255.0f, -1.0f, 1.0f);
  const float bright = Clamp(static_cast<float>(block->arguments[3]) / 255.0f, -1.0f, 1.0f);
  if (!Shaders()) {
    return Software(block, 1, [&](const FILTERPIXELS& s, const FILTERPIXELS&, const FILTERPIXELS& d) {
      SoftHsb(s, d, lock, hue, saturation, bright);
    });
  }
  // c0.y holds a positive saturation times 5 (a negative one as it is) and c0.w the raw
  // saturation; c1 is all 0.5, c2 all 1.
  const float constants[12] = {hue, saturation > 0.0f ? saturation * 5.0f : saturation, bright, saturation,
                               0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f};
  // Locked hue takes one shader; otherwise pass 0 converts to HSB and any later pass converts back
  // to RGB.
  if (lock) return Pass(block, &gShaders.hsb[2], "Hsb_HSB_HLOCK.pso", constants, 3);
  return block->pass == 0 ? Pass(block, &gShaders.hsb[0], "Hsb_RGB_TO_HSB.pso", constants, 3)
                          : Pass(block, &gShaders.hsb[1], "Hsb_HSB_TO_RGB.pso", constants, 3);
}

int FilterInvert(FilterSaveBlock* block) {
  if (!Shaders()) {
    return Software(block, 1, [](const FILTERPIXELS& s, const FILTERPIXELS&, const FILTERPIXELS& d) {
      SoftInvert(s, d);
    });
  }
  return Pass(block, &gShaders.invert, "Invert.pso", nullptr, 0);
}

int FilterLevel(FilterSaveBlock* block) {
  // Input and output limits are clamped to 0..255; gamma is argument 2 divided by 100, so 100 is
  // gamma 1.
  const int low = block->arguments[0] < 0 ? 0 : (block->arguments[0] > 255 ? 255 : block->arguments[0]);
  const int high = block->arguments[1] < 0 ? 0 : (block->arguments[1] > 255 ? 255 : block->arguments[1]);
  float gamma = static_cast<float>(block->arguments[2]) / 100.0f;
  if (gamma < kMinGamma) gamma = kMinGamma;
  const int outLow = block->arguments[3] < 0 ? 0 : (block->arguments[3] > 255 ? 255 : block->arguments[3]);
  const int outHigh = block->arguments[4] < 0 ? 0 : (block->arguments[4] > 255 ? 255 : block->arguments[4]);
  if (!Shaders()) {
    // The table is fetched before the frame runs; the rule reads it through the pointer.
    const uint8_t* table = LevelSoftTable(gamma);
    return Software(block, 1, [&](const FILTERPIXELS& s, const FILTERPIXELS&, const FILTERPIXELS& d) {
      SoftLevel(s, d, low, high, outLow, outHigh, table);
    });
  }
  // The table graphic is bound to stage 1 in place of a blend graphic.
  const int table = LevelTableGraph(gamma);
  if (table < 0) return -1;
  // The second component is 0 when maximum equals minimum: the shader makes
  // that a step at the minimum instead of dividing by zero.
  const float constants[4] = {static_cast<float>(low) / 255.0f,
                              high == low ? 0.0f : 1.0f / (static_cast<float>(high - low) / 255.0f),
                              static_cast<float>(outLow) / 255.0f, static_cast<float>(outHigh) / 255.0f};
  return Pass(block, &gShaders.level, "Level.pso", constants, 1, table);
}

int FilterTwoColor(FilterSaveBlock* block) {
  // Threshold is argument 0 over 255; the colours come from arguments 1 and 2 and from 3 and 4.
  const float threshold = Clamp(static_cast<float>(block->arguments[0]) / 255.0f, 0.0f, 1.0f);
  float first[4], second[4];
  uint32_t firstPacked = 0, secondPacked = 0;
  ColourArgument(block->arguments[1], block->arguments[2], first, &firstPacked);
  ColourArgument(block->arguments[3], block->arguments[4], second, &secondPacked);
  if (!Shaders()) {
    return Software(block, 1, [&](const FILTERPIXELS& s, const FILTERPIXELS&, const FILTERPIXELS& d) {
      SoftTwoColor(s, d, threshold, firstPacked, secondPacked);
    });
  }
  // c0 holds the luminance weights with the threshold in w; c1 and c2 hold the two colours.
  const float constants[12] = {0.299f,   0.587f,   0.114f,    threshold, first[0],  first[1],
                               first[2], first[3], second[0], second[1], second[2], second[3]};
  return Pass(block, &gShaders.twoColor, "TwoColor.pso", constants, 3);
}

int FilterGradientMap(FilterSaveBlock* block) {
  const int gradient = block->arguments[0];
  const int reverse = block->arguments[1] != 0 ? 1 : 0;
  GRAPHHANDLEDATA* record = GetGraphRecord(gradient, 0);
  // An unknown gradient graphic fails on either road before any image is read.
  if (record == nullptr) return -1;
  if (!Shaders()) {
    BASEIMAGE row = {};
    // Only the gradient's top row is read; MakeGradientTable samples it into 256 colours.
    const RECT top = {0, 0, record->width, 1};
    if (ReadFilterGraphImage(gradient, top, &row) != 0) return -1;
    // The table lives on this frame until Software returns, and the rule reads it by reference.
    uint32_t table[256];
    MakeGradientTable(FilterPixelsOf(row), reverse, table);
    ReleaseBaseImage(&row);
    return Software(block, 1, [&](const FILTERPIXELS& s, const FILTERPIXELS&, const FILTERPIXELS& d) {
      SoftGradientMap(s, d, table);
    });
  }
  // The fourth component carries the gradient's width, which the shader
  // needs to find its entries along the row.
  const float constants[4] = {0.299f, 0.587f, 0.114f, static_cast<float>(record->width)};
  return reverse ? Pass(block, &gShaders.gradientMap[1], "GradientMapRev.pso", constants, 1, gradient)
                 : Pass(block, &gShaders.gradientMap[0], "GradientMap.pso", constants, 1, gradient);
}

int FilterPremultipliedAlpha(FilterSaveBlock* block) {
  if (!Shaders()) {
    return Software(block, 1, [](const FILTERPIXELS& s, const FILTERPIXELS&, const FILTERPIXELS& d) {
      SoftPremultipliedAlpha(s, d);
    });
  }
  return Pass(block, &gShaders.premultiplied, "PremultipliedAlpha.pso", nullptr, 0);
}

int BlendFilterBasic(FilterSaveBlock* block) {
  const int kind = block->kind;
  if (!Shaders()) {
    // Kinds 14 and 15 leave some pixels unwritten: the destination keeps
    // them.
    return Software(block, kind == kBlendFilterNormalAlphaCh || kind == kBlendFilterAddAlphaCh ? 0 : 1,
                    [&](const FILTERPIXELS& s, const FILTERPIXELS& b, const FILTERPIXELS& d) {
                      SoftBlend(s, b, d, kind, block->ratio);
                    });
  }
  static const char* const kNames[kBlendFilterKinds] = {
      "BasBF_Normal.pso",    "",
      "BasBF_Multiple.pso",  "BasBF_Difference.pso",
      "BasBF_Add.pso",       "BasBF_Screen.pso",
      "BasBF_Overlay.pso",   "BasBF_Dodge.pso",
      "BasBF_Burn.pso",      "BasBF_Darken.pso",
      "BasBF_Lighten.pso",   "BasBF_SoftLight.pso",
      "BasBF_HardLight.pso", "BasBF_Exclusion.pso",
      "BasBF_Normal_AlphaCh.pso", "BasBF_Add_AlphaCh.pso",
      "BasBF_Multiple_AOnly.pso"};
  // The ratio fills c0 and c1 is all ones.
  const float constants[8] = {block->ratio, block->ratio, block->ratio, block->ratio, 1.0f, 1.0f, 1.0f, 1.0f};
  return Pass(block, &gShaders.blend[kind], kNames[kind], constants, 2);
}

int BlendFilterRGBAMix(FilterSaveBlock* block) {
  // A copy, so swapping never changes the block's arguments. Picks 0..3 take source red, green,
  // blue or alpha, and 4..7 take those of the blend graphic.
  int select[4] = {block->arguments[0], block->arguments[1], block->arguments[2], block->arguments[3]};
  if (!Shaders()) {
    return Software(block, 1, [&](const FILTERPIXELS& s, const FILTERPIXELS& b, const FILTERPIXELS& d) {
      SoftRGBAMix(s, b, d, select);
    });
  }
  auto all = [&](int low, int high) {
    for (int v : select) {
      if (v < low || v > high) return false;
    }
    return true;
  };
  // Picks from the blend graphic become picks from the source once the two
  // swap places for the pass.
  bool swapped = false;
  // Moves each pick across by 4 and exchanges the pass source and blend graphic; the exchange is
  // undone at the end, whatever the path.
  auto swap = [&] {
    for (int& v : select) v = v >= 4 ? v - 4 : v + 4;
    const int s = block->passSource;
    block->passSource = block->blendGraph;
    block->blendGraph = s;
    swapped = true;
  };
  int shader = -1;
  // All four picks from one graphic: after any swap they are 0..3, read as base-4 digits; for
  // example {2, 1, 0, 3} gives ((2 × 4 + 1) × 4 + 0) × 4 + 3 = 147.
  if (all(0, 3) || all(4, 7)) {
    if (all(4, 7)) swap();
    const int index = ((select[0] * 4 + select[1]) * 4 + select[2]) * 4 + select[3];
    int& slot = gShaders.mixTable[index];
    // Built from the packed code when the slot is empty or its handle is gone; a failure logs,
    // stores 0 so the next call tries again, and leaves the shader at -1.
    if (slot <= 0 || GetHandleInfo(&ShaderHandleManage, slot) == nullptr) {
      size_t size = 0;
      const void* code = GetMixShaderCode(index, &size);
      slot = code != nullptr ? CreateShaderHandleFromMem(0, code, static_cast<int>(size), 0, 0, 0) : -1;
      if (slot < 0) {
        ErrorLogAdd(SJIS("RGBAMixS フィルター用シェーダーの作成に失敗しました\n"));
        slot = 0;
      }
    }
    shader = slot > 0 ? slot : -1;
  } else if (select[0] == select[1] && select[1] == select[2] && (select[0] & 3) != 3 && select[0] < 8 &&
             (select[3] >= 4) != (select[0] >= 4) && select[3] < 8) {
    if (select[0] >= 4) swap();
    char name[48];
    std::snprintf(name, sizeof name, "RGBAMix_S%cS%cS%cB%c.pso", kChannelLetters[select[0]],
                  kChannelLetters[select[0]], kChannelLetters[select[0]], kChannelLetters[select[3] - 4]);
    shader = FilterShaderSlot(&gShaders.mixOne[select[3] - 4 + 4 * select[0]], name);
  } else if (((select[0] == 0 && select[1] == 1 && select[2] == 2 && select[3] >= 4 && select[3] < 8) ||
              (select[0] == 4 && select[1] == 5 && select[2] == 6 && select[3] >= 0 && select[3] < 4))) {
    if (select[0] == 4) swap();
    char name[48];
    std::snprintf(name, sizeof name, "RGBAMix_SRSGSBB%c.pso", kChannelLetters[select[3] - 4]);
    shader = FilterShaderSlot(&gShaders.mixColour[select[3] - 4], name);
  } else {
    // Every other mix: the general shader reads the picks from c1.
    shader = FilterShaderSlot(&gShaders.mixBase, "RGBAMix_Base.pso");
  }
  int result = -1;
  if (shader > 0) {
    // c1 holds the picks after any swap, each with 0.5 added.
    const float constants[8] = {block->ratio, block->ratio, block->ratio, block->ratio,
                                static_cast<float>(select[0]) + 0.5f, static_cast<float>(select[1]) + 0.5f,
                                static_cast<float>(select[2]) + 0.5f, static_cast<float>(select[3]) + 0.5f};
    result = RunFilterPass(block, shader, constants, 2, -1, 1);
  }
  // The graphics go back to their places even when no pass ran.
  if (swapped) {
    const int s = block->passSource;
    block->passSource = block->blendGraph;
    block->blendGraph = s;
  }
  return result;
}

void ReleaseFilterGraphs() {
  // Every shader slot returns to zero, so each loads again on next use; the level graphic is only
  // forgotten and marked lost, and the software table stays since it holds no graphics resource.
  gShaders = FilterShaders{};
  gLevel.graph = -1;
  gLevel.graphLost = 1;
  gLevel.graphGamma = -10000000.0f;
}
