// Blend states: the abstract drawing settings (blend mode and parameter,
// the texture of the draw and its transparency kind, the blend graphic and
// its mode, the ignore-texture-colour switch, the user's alpha test) turned
// into the fixed-function pixel pipeline: alpha test, alpha blending, blend
// factors and operation, texture factor and the colour and alpha operations
// of up to eight texture stages. Every device write goes through the state
// cache, and the whole step is skipped while nothing it reads has changed.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3d9.h"
#include "runtime/graphics/graphics_api.h"

constexpr int kBlendModeCount = 17;
constexpr int kMaxTextureStages = 8;
constexpr int kStageSetupCount = 192;
// "leave this state as it is" in a stage record or a blend-state row.
constexpr int kStateLeave = -1;

// Blend modes with a meaning of their own in the appliers, besides the
// public four (graphics_api.h).
constexpr int kBlendModeAddForSubtract = 5;
constexpr int kBlendModeNoneToo = 6;
constexpr int kBlendModeKeepFactors = 7;
constexpr int kBlendModeDestKept = 8;

// Blend-graphic modes.
constexpr int kBlendGraphCrossFade = 0;
constexpr int kBlendGraphBorderWipe = 1;
constexpr int kBlendGraphAlphaMask = 2;

// One row per blend mode.
struct BLENDSTATEROW {
  int32_t destBlend;  // D3DBLEND, or -1
  int32_t srcBlend;
  int32_t stageKind;  // 0 plain, 1 weighted by alpha, 2 inverted colour, 3 colour x 4
  int32_t blendOp;    // D3DBLENDOP
};

extern const BLENDSTATEROW BlendStateTable[kBlendModeCount];

// One texture stage. In a caller's description `texture` may hold a graphic
// handle instead of a texture.
struct TEXTURESTAGERECORD {
  uintptr_t texture;
  int32_t texCoordIndex;  // -1 leave
  int32_t resultTemp;     // -1 leave; non-zero D3DTA_TEMP, zero D3DTA_CURRENT
  int16_t alphaArg1, alphaArg2, alphaOp;
  int16_t colorArg1, colorArg2, colorOp;
};

struct TEXTURESTAGESETUP {
  int32_t count;  // 1..8
  TEXTURESTAGERECORD stages[kMaxTextureStages];
};

// A complete description brought by a caller (image filters, masks).
struct USERBLENDDESCRIPTION {
  int32_t alphaTestEnable;
  int32_t alphaRef;
  int32_t alphaFunc;
  int32_t alphaBlendEnable;
  uint32_t textureFactor;
  int32_t srcBlend;
  int32_t destBlend;
  int32_t blendOp;
  int32_t stageCount;
  TEXTURESTAGERECORD stages[kMaxTextureStages];
};

// The constant description for (stage kind, blend kind, colour-modulate,
// alpha-modulate, transparency 0 opaque / 1 alpha channel / 2 colour key).
const TEXTURESTAGESETUP* GetStageSetup(int group, int blendKind, int colorModulate, int alphaModulate,
                                       int transparency);

// 0; -1 without a device, or with nothing dirty and no description.
int ApplyBlendStates(int convertHandles, const USERBLENDDESCRIPTION* description, int shaderInUse);
// Null switches a stored description off; otherwise it is stored and
// applied at once; 0.
int SetUserBlendDescription(const USERBLENDDESCRIPTION* description, int shaderInUse);

// The 8 x 8 white graphic stage kind 3 draws shapes with (-1 until made).
int GetWhiteGraph();
// Forgets the white graphic at graphics end.
void ReleaseWhiteGraph();
