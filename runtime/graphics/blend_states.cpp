/*
 * Turns the drawing state kept in StateCache into Direct3D 9 alpha-test, blend and texture-stage
 * states, or applies a caller's own stage description instead. Stage setups come from a table
 * built once from kStageRows and indexed by group, blend kind, colour and alpha modulation and
 * transparency. ApplyBlendStates picks an entry, adjusts it for border wipes, cross fades and
 * ignored texture colour, and chooses a base pixel shader when those are in use. It then hands the
 * resulting BlendWork to WriteWork, which writes everything through the cached state setters.
 * SetUserBlendDescription stores a description in gBlend that later calls with no description
 * reuse, and StateCache's dirty flags decide whether ApplyBlendStates rebuilds everything, only
 * rebinds textures or does nothing.
 */
#include "runtime/graphics/blend_states.h"

#include <cstring>

#include "runtime/graphics/builtin_pictures.h"
#include "runtime/graphics/device_caps.h"
#include "runtime/graphics/device_layer.h"
#include "runtime/graphics/draw_settings.h"
#include "runtime/graphics/graph_handle.h"
#include "runtime/graphics/graph_load.h"
#include "runtime/graphics/programmable_stage.h"
#include "runtime/graphics/shader_constant_cache.h"
#include "runtime/graphics/state_cache.h"
#include "runtime/graphics/vertex_batch.h"

namespace {

constexpr DWORD kWhite = 0xFFFFFFFFu;
// Alpha reference for colour-keyed textures: with D3DCMP_GREATER, texels whose alpha is 16 or less
// are discarded.
constexpr DWORD kAlphaTestColorKeyRef = 16;
// Pixel-shader float register that receives the texture factor as four floats; the base shaders'
// switches start at the next register and take two.
constexpr int kTextureFactorRegister = 5;
constexpr int kBaseFlagsRegister = 6;
// Dimensions of the stage table: three transparency kinds times four modulate combinations give
// twelve entries per group and blend kind, and there are four groups and four blend kinds.
constexpr int kTransparencyKinds = 3;
constexpr int kModulateCombos = 4;
constexpr int kBlendKinds = 4;
constexpr int kGroups = 4;
// Border-wipe ranges below 2 use a hard alpha-test edge; a param of 255 makes the vertex batch
// skip drawing.
constexpr int kBorderHardEdgeRange = 2;
constexpr int kBorderSkipParam = 255;

// Stage arguments and operations as the tables write them.
constexpr int16_t kTex = D3DTA_TEXTURE;
constexpr int16_t kDif = D3DTA_DIFFUSE;
constexpr int16_t kCur = D3DTA_CURRENT;
constexpr int16_t kTfa = D3DTA_TFACTOR;
constexpr int16_t kSpe = D3DTA_SPECULAR;
constexpr int16_t kNot = D3DTA_COMPLEMENT;
// Fields holding kLeave are not written to the device by WriteStage.
constexpr int16_t kLeave = static_cast<int16_t>(kStateLeave);

// One operation with its two arguments, for either colour or alpha; Sel leaves arg2 as kLeave so
// that argument is not written.
struct StageOp {
  int16_t op, arg1, arg2;
};

constexpr StageOp Sel(int16_t a) { return {D3DTOP_SELECTARG1, a, kLeave}; }
constexpr StageOp Mod(int16_t a, int16_t b) { return {D3DTOP_MODULATE, a, b}; }
constexpr StageOp Mod4(int16_t a, int16_t b) { return {D3DTOP_MODULATE4X, a, b}; }
constexpr StageOp Add(int16_t a, int16_t b) { return {D3DTOP_ADD, a, b}; }
constexpr StageOp Sub(int16_t a, int16_t b) { return {D3DTOP_SUBTRACT, a, b}; }
constexpr StageOp BlendFactor(int16_t a, int16_t b) { return {D3DTOP_BLENDFACTORALPHA, a, b}; }
constexpr StageOp BlendCurrent(int16_t a, int16_t b) { return {D3DTOP_BLENDCURRENTALPHA, a, b}; }

// One stage with its texture-coordinate set; every used stage writes to
// the current register.
constexpr TEXTURESTAGERECORD St(int set, StageOp colour, StageOp alpha) {
  // The set and two zeros fill the record's leading members; the alpha triple comes before the
  // colour triple, each as arg1, arg2, op.
  return TEXTURESTAGERECORD{0, set, 0, alpha.arg1, alpha.arg2, alpha.op, colour.arg1, colour.arg2, colour.op};
}

// The twelve (colour-modulate, alpha-modulate, transparency) combinations
// a row covers, as bits.
constexpr int kOpaque = 0;
constexpr int kAlphaCh = 1;
constexpr int kKey = 2;
// The bit index is (cm * 2 + am) * 3 + t, the same order as the low part of GetStageSetup's index;
// C(1, 0, kKey) is bit 8, 0x100.
constexpr uint16_t C(int cm, int am, int t) { return static_cast<uint16_t>(1u << ((cm * 2 + am) * 3 + t)); }
// Any covers all three transparency kinds; Trans covers only alpha channel and colour key, leaving
// opaque to a separate row.
constexpr uint16_t Any(int cm, int am) { return C(cm, am, kOpaque) | C(cm, am, kAlphaCh) | C(cm, am, kKey); }
constexpr uint16_t Trans(int cm, int am) { return C(cm, am, kAlphaCh) | C(cm, am, kKey); }
constexpr uint16_t kAll = 0xFFF;

// A row of kStageRows: its first count stages apply to every combination whose bit is set in
// combos, for one group and blend kind.
struct StageRow {
  int group;
  int blendKind;
  uint16_t combos;
  int count;
  TEXTURESTAGERECORD stages[5];
};

// The stage before the draw texture in the border wipe: the blend
// texture's alpha plus the texture factor decides the border.
constexpr TEXTURESTAGERECORD kWipe = St(0, Sel(kDif), Add(kTex, kTfa));
// With an alpha channel this stage multiplies the border alpha by the specular alpha before the
// draw texture's stage; the two modulate stages below scale the result's alpha by diffuse alpha,
// on set 0 or 1.
constexpr TEXTURESTAGERECORD kWipeAlpha = St(1, Sel(kCur), Mod(kSpe, kCur));
constexpr TEXTURESTAGERECORD kWipeModulate = St(0, Sel(kCur), Mod(kDif, kCur));
constexpr TEXTURESTAGERECORD kWipeModulate1 = St(1, Sel(kCur), Mod(kDif, kCur));

// The wipe rows of one group differ only in the draw texture's colour (and,
// in the plain colour-modulate-off opaque row, in the order of the two
// factors of the alpha).
#define WIPE_ROWS(g, colour, opaqueAlpha)                                                             \
  StageRow{g, 2, C(0, 0, kOpaque), 2, {kWipe, St(1, colour##0, opaqueAlpha)}},                        \
      StageRow{g, 2, C(0, 0, kAlphaCh), 3, {kWipe, kWipeAlpha, St(1, colour##0, Mod(kTex, kCur))}},   \
      StageRow{g, 2, C(0, 0, kKey), 2, {kWipe, St(1, colour##0, Mod(kTex, kCur))}},                   \
      StageRow{g, 2, C(0, 1, kOpaque), 2, {kWipe, St(1, colour##0, Mod(kDif, kCur))}},                \
      StageRow{g, 2, C(0, 1, kAlphaCh), 4,                                                            \
               {kWipe, kWipeAlpha, St(1, colour##0, Mod(kTex, kCur)), kWipeModulate}},                \
      StageRow{g, 2, C(0, 1, kKey), 3, {kWipe, St(1, colour##0, Mod(kTex, kCur)), kWipeModulate1}},   \
      StageRow{g, 2, C(1, 0, kOpaque), 2, {kWipe, St(1, colour##1, Mod(kCur, kDif))}},                \
      StageRow{g, 2, C(1, 0, kAlphaCh), 3, {kWipe, kWipeAlpha, St(1, colour##1, Mod(kTex, kCur))}},   \
      StageRow{g, 2, C(1, 0, kKey), 2, {kWipe, St(1, colour##1, Mod(kTex, kCur))}},                   \
      StageRow{g, 2, C(1, 1, kOpaque), 2, {kWipe, St(1, colour##1, Mod(kDif, kCur))}},                \
      StageRow{g, 2, C(1, 1, kAlphaCh), 4,                                                            \
               {kWipe, kWipeAlpha, St(1, colour##1, Mod(kTex, kCur)), kWipeModulate}},                \
      StageRow{g, 2, C(1, 1, kKey), 3, {kWipe, St(1, colour##1, Mod(kTex, kCur)), kWipeModulate1}}

// Draw-texture colours per group, without (0) and with (1) colour modulation.
constexpr StageOp kPlain0 = Sel(kTex);
constexpr StageOp kPlain1 = Mod(kTex, kDif);
constexpr StageOp kInverse0 = Sel(kTex | kNot);
constexpr StageOp kInverse1 = Mod(kTex | kNot, kDif);
// Group 3 multiplies by diffuse even without colour modulation, so both bright entries are the
// same operation.
constexpr StageOp kBright0 = Mod4(kTex, kDif);
constexpr StageOp kBright1 = Mod4(kTex, kDif);

// Cross fade: stage 0 takes the blend graphic, and stage 1 mixes it (current) with the drawn
// texture by the factor's alpha; kWeight, for group 1, blends current with the factor by the
// current alpha.
constexpr TEXTURESTAGERECORD kFade0 = St(0, Sel(kTex), Sel(kTex));
constexpr TEXTURESTAGERECORD kFade1 = St(1, BlendFactor(kCur, kTex), BlendFactor(kCur, kTex));
constexpr TEXTURESTAGERECORD kWeight = St(1, BlendCurrent(kCur, kTfa), Sel(kCur));

// The rows of the stage-setup table; the combinations a row lists share
// its stages. Group 1 with a blend graphic never occurs and has no rows.
const StageRow kStageRows[] = {
    // Group 0: plain.
    {0, 0, C(0, 0, kOpaque) | C(0, 1, kOpaque), 1, {St(0, Sel(kTex), Sel(kDif))}},
    {0, 0, Trans(0, 0), 1, {St(0, Sel(kTex), Sel(kTex))}},
    {0, 0, Trans(0, 1), 1, {St(0, Sel(kTex), Mod(kTex, kDif))}},
    {0, 0, C(1, 0, kOpaque) | C(1, 1, kOpaque), 1, {St(0, Mod(kTex, kDif), Sel(kDif))}},
    {0, 0, Trans(1, 0), 1, {St(0, Mod(kTex, kDif), Sel(kTex))}},
    {0, 0, Trans(1, 1), 1, {St(0, Mod(kTex, kDif), Mod(kTex, kDif))}},
    {0, 1, Any(0, 0), 2, {kFade0, kFade1}},
    {0, 1, Any(0, 1) | Any(1, 0) | Any(1, 1), 3, {kFade0, kFade1, St(0, Mod(kCur, kDif), Mod(kCur, kDif))}},
    WIPE_ROWS(0, kPlain, Mod(kCur, kDif)),
    {0, 3, Any(0, 0), 2, {St(1, Sel(kTex), Sel(kTex)), St(0, Sel(kCur), Mod(kCur, kTex))}},
    {0, 3, Any(0, 1) | Any(1, 0) | Any(1, 1), 3,
     {St(1, Sel(kTex), Sel(kTex)), St(0, Sel(kCur), Mod(kCur, kTex)), St(0, Mod(kCur, kDif), Mod(kCur, kDif))}},
    // Group 1: multiplication weighted by alpha.
    {1, 0, C(0, 0, kOpaque) | C(0, 1, kOpaque), 2, {St(0, Sel(kTex), Sel(kDif)), kWeight}},
    {1, 0, Trans(0, 0), 2, {St(0, Sel(kTex), Sel(kTex)), kWeight}},
    {1, 0, Trans(0, 1), 2, {St(0, Sel(kTex), Mod(kTex, kDif)), kWeight}},
    {1, 0, C(1, 0, kOpaque) | C(1, 1, kOpaque), 2, {St(0, Mod(kTex, kDif), Sel(kDif)), kWeight}},
    {1, 0, Trans(1, 0), 2, {St(0, Mod(kTex, kDif), Sel(kTex)), kWeight}},
    {1, 0, Trans(1, 1), 2, {St(0, Mod(kTex, kDif), Mod(kTex, kDif)), kWeight}},
    // Group 2: inverted colour.
    {2, 0, C(0, 0, kOpaque) | C(0, 1, kOpaque), 1, {St(0, Sel(kTex | kNot), Sel(kDif))}},
    {2, 0, Trans(0, 0), 1, {St(0, Sel(kTex | kNot), Sel(kTex))}},
    {2, 0, Trans(0, 1), 1, {St(0, Sel(kTex | kNot), Mod(kTex, kDif))}},
    {2, 0, C(1, 0, kOpaque) | C(1, 1, kOpaque), 1, {St(0, Mod(kTex | kNot, kDif), Sel(kDif))}},
    {2, 0, Trans(1, 0), 1, {St(0, Mod(kTex | kNot, kDif), Sel(kTex))}},
    {2, 0, Trans(1, 1), 1, {St(0, Mod(kTex | kNot, kDif), Mod(kTex, kDif))}},
    {2, 1, kAll, 3, {kFade0, kFade1, St(0, Mod(kCur | kNot, kDif), Mod(kCur, kDif))}},
    WIPE_ROWS(2, kInverse, Mod(kDif, kCur)),
    {2, 3, kAll, 3,
     {St(0, Sel(kTex), Sel(kTex)), St(1, Sel(kCur), Mod(kCur, kTex)), St(0, Mod(kCur | kNot, kDif), Mod(kCur, kDif))}},
    // Group 3: colour times four.
    {3, 0, C(0, 0, kOpaque) | C(0, 1, kOpaque) | C(1, 0, kOpaque) | C(1, 1, kOpaque), 1,
     {St(0, Mod4(kTex, kDif), Sel(kDif))}},
    {3, 0, Trans(0, 0) | Trans(1, 0), 1, {St(0, Mod4(kTex, kDif), Sel(kTex))}},
    {3, 0, Trans(0, 1) | Trans(1, 1), 1, {St(0, Mod4(kTex, kDif), Mod(kTex, kDif))}},
    {3, 1, kAll, 5,
     {St(1, Sel(kTex), Sel(kTex)), St(0, Sub(kCur, kTex), Sub(kCur, kTex)), St(0, Mod(kCur, kTfa), Mod(kCur, kTfa)),
      St(0, Add(kCur, kTex), Add(kCur, kTex)), St(0, Mod4(kCur, kDif), Mod(kCur, kDif))}},
    WIPE_ROWS(3, kBright, Mod(kCur, kDif)),
    {3, 3, Any(0, 0), 2, {St(0, Sel(kTex), Sel(kTex)), St(1, Mod4(kCur, kDif), Mod(kCur, kTex))}},
    {3, 3, Any(0, 1) | Any(1, 0) | Any(1, 1), 3,
     {St(0, Sel(kTex), Sel(kTex)), St(1, Sel(kCur), Mod(kCur, kTex)), St(0, Mod4(kCur, kDif), Mod(kCur, kDif))}},
};

#undef WIPE_ROWS

// Built once and zero-filled, so a combination no row covers gets count 0; the entry index is
// (group * 4 + blendKind) * 12 + combo, so group 2, blend kind 1, combo 5 lands at 113. A
// combination listed by two rows keeps the later row's stages.
struct StageTable {
  TEXTURESTAGESETUP entries[kStageSetupCount];
  StageTable() {
    std::memset(entries, 0, sizeof(entries));
    for (const StageRow& row : kStageRows) {
      for (int combo = 0; combo < kModulateCombos * kTransparencyKinds; ++combo) {
        if (!(row.combos & (1u << combo))) continue;
        TEXTURESTAGESETUP& e = entries[(row.group * kBlendKinds + row.blendKind) * 12 + combo];
        e.count = row.count;
        for (int i = 0; i < row.count; ++i) e.stages[i] = row.stages[i];
      }
    }
  }
};

// Function-local static: the table is built on first use, and C++ makes that happen once even with
// concurrent callers.
const StageTable& Stages() {
  static const StageTable table;
  return table;
}

// A working description: what ApplyBlendStates is about to write.
struct BlendWork {
  // Zero means off; ApplyBlendStates starts from a zeroed BlendWork and sets the ref, func and
  // blend fields to the leave value.
  int alphaTestEnable;
  int alphaRef;   // -1 leave
  int alphaFunc;  // -1 leave
  int blendEnable;
  // Only when set does WriteWork write textureFactor, to the render state (or only the state cache
  // under base shaders) and to pixel register 5.
  int writeFactor;
  DWORD textureFactor;
  int srcBlend, destBlend, blendOp;
  // Number of stages used; WriteWork writes one more as disabled.
  int count;
  TEXTURESTAGERECORD stages[kMaxTextureStages];
  IDirect3DBaseTexture9* textures[kMaxTextureStages];
  // The base pixel shader that stands for the stages, or null.
  IDirect3DPixelShader9* baseShader;
  // Eight switches filling registers 6 and 7; filled only when a base shader is chosen.
  float baseFlags[8];
};

struct BlendStateGlobals {
  // The caller's description kept by SetUserBlendDescription; while storedSet is nonzero,
  // ApplyBlendStates uses it, with storedShaderInUse, whenever it gets no description.
  USERBLENDDESCRIPTION stored;
  int storedSet;
  int storedShaderInUse;

  // Handle of the white picture used by stage kind 3 when nothing is textured; -1 when none has
  // been made.
  int whiteGraph = -1;
};

BlendStateGlobals gBlend;

// Without convert the word already is a texture pointer; with it the word is a graph handle. The
// result is then the first texture of the graph's original, or null when there is no record or
// original, the graph is software or it holds no texture.
IDirect3DBaseTexture9* TextureOfGraph(uintptr_t word, int convert) {
  if (!convert) return reinterpret_cast<IDirect3DBaseTexture9*>(word);
  GRAPHHANDLEDATA* record = GetGraphRecord(static_cast<int>(static_cast<intptr_t>(word)), 0);
  if (record == nullptr || record->orig == nullptr || record->orig->request.software || record->orig->textureCount < 1) {
    return nullptr;
  }
  return record->orig->textures[0].texture;
}

// The textures each stage sees when only the textures changed, or after a
// description from the tables. A base shader reads the drawn texture of a
// border wipe from stage 1 whatever its transparency.
void PlaceTextures(BlendWork* work, int alphaChannel, int baseShader) {
  IDirect3DBaseTexture9* draw = StateCache.drawTexture;
  IDirect3DBaseTexture9* blend = StateCache.blendTexture;
  // Every slot is cleared first, so stages not set below bind no texture.
  for (IDirect3DBaseTexture9*& t : work->textures) t = nullptr;
  // No blend graphic: only stage 0 samples, and it takes the drawn texture.
  if (blend == nullptr) {
    work->textures[0] = draw;
    return;
  }
  switch (StateCache.blendTextureKind) {
    // Cross fade: the blend graphic at stage 0 for kFade0 and the drawn texture at stage 1, where
    // kFade1 mixes it in.
    case kBlendGraphCrossFade:
      work->textures[0] = blend;
      work->textures[1] = draw;
      work->textures[3] = draw;
      break;
    // Border wipe: fixed-function alpha-channel rows put kWipeAlpha at stage 1, so the drawn
    // texture moves to stage 2; a base shader keeps it at 1.
    case kBlendGraphBorderWipe:
      work->textures[0] = blend;
      work->textures[alphaChannel && !baseShader ? 2 : 1] = draw;
      break;
    // Other blend kinds sample the drawn texture first and the blend graphic at stage 1.
    default:
      work->textures[0] = draw;
      work->textures[1] = blend;
      break;
  }
}

// Copies all kMaxTextureStages records, not only count, so stages past count hold the table's
// zeros; setup must not be null.
void CopyDescription(BlendWork* work, const TEXTURESTAGESETUP* setup) {
  work->count = setup->count;
  for (int i = 0; i < kMaxTextureStages; ++i) work->stages[i] = setup->stages[i];
}

// Ignore-texture-colour in the plain path: the first stage takes its colour
// from the texture factor instead of the texture.
void IgnoreColorPlain(BlendWork* work) {
  TEXTURESTAGERECORD& s = work->stages[0];
  // Only a first argument of the texture, plain or complemented, is swapped, and the complement
  // bit is kept, so group 2 inverts the factor. Callers then set the factor to white, so Mod(kTex,
  // kDif) becomes plain diffuse.
  if (s.colorArg1 == kTex) {
    s.colorArg1 = kTfa;
  } else if (s.colorArg1 == (kTex | kNot)) {
    s.colorArg1 = static_cast<int16_t>(kTfa | kNot);
  }
}

// Removes the drawn texture's colour from a border wipe's draw stage: selecting the texture, plain
// or complemented, becomes selecting current (diffuse, from kWipe), and a modulate whose first
// argument is the texture becomes a selection of its second argument.
void IgnoreColorWipeStage(TEXTURESTAGERECORD* s) {
  if (s->colorOp == D3DTOP_SELECTARG1 && s->colorArg1 == kTex) {
    s->colorArg1 = kCur;
  } else if (s->colorOp == D3DTOP_SELECTARG1 && s->colorArg1 == (kTex | kNot)) {
    s->colorArg1 = static_cast<int16_t>(kCur | kNot);
  } else if (s->colorArg1 == kTex && (s->colorOp == D3DTOP_MODULATE || s->colorOp == D3DTOP_MODULATE2X ||
                                      s->colorOp == D3DTOP_MODULATE4X)) {
    s->colorOp = D3DTOP_SELECTARG2;
  }
}

// Border wipe with a soft edge: the factor alpha and stage operations of
// the band the range falls in.
void BorderWipeBands(BlendWork* work, int param, int range) {
  // Each band sets a span s, the stage-1 alpha multiplier and a maximum m for the add case;
  // narrower ranges pair a longer span with a larger multiplier.
  int s;
  int stage1Op;
  int m;
  if (range <= 64) {
    s = 1280;
    stage1Op = D3DTOP_MODULATE4X;
    m = 64;
  } else if (range <= 128) {
    s = 768;
    stage1Op = D3DTOP_MODULATE2X;
    m = 128;
  } else {
    s = 512;
    stage1Op = D3DTOP_MODULATE;
    m = 255;
  }
  // param 0 to 255 is scaled onto 0 to s; once scaled passes 256, stage 0 subtracts the factor
  // alpha from the blend alpha instead of adding it. For range 50 and param 128: s 1280, scaled
  // 642, t 638 < 1024, so SUBTRACT with a = 255 - 638 * 255 / 1024 = 97.
  const int scaled = param * s / 255;
  const int t = s - scaled;
  int a;
  if (t < s - 256) {
    work->stages[0].alphaOp = D3DTOP_SUBTRACT;
    a = 255 - t * 255 / (s - 256);
  } else {
    // For range 200 and param 0: scaled 0 and t 512, not below 256, so ADD with a = 256 * 255 /
    // 256 = 255.
    work->stages[0].alphaOp = D3DTOP_ADD;
    a = (256 - scaled) * m / 256;
  }
  if (a < 0) a = 0;
  if (a > 255) a = 255;
  work->stages[1].alphaOp = static_cast<int16_t>(stage1Op);
  // The factor's colour stays white; only its alpha carries the band value.
  work->textureFactor = (static_cast<DWORD>(a) << 24) | 0xFFFFFFu;
}

// True when set 0 already holds these values in the register: the cache
// is compared, not a copy of our own, so that a cache made anew at a
// graphics start is written again.
bool SetZeroHolds(int reg, const float* values, int registers) {
  const ShaderConstantCache* cache = GetShaderConstantCache();
  // If any register of the range is not marked in use, its value is not known to be on the device
  // and the caller writes it.
  for (int r = reg; r < reg + registers; ++r) {
    if (!cache->useFlags[kShaderConstantPixelFloat][0][r]) return false;
  }
  const ShaderConstantTable& table = cache->tables[kShaderConstantPixelFloat * kShaderConstantSets];
  // Each register is compared as 16 bytes, four floats.
  return std::memcmp(table.data + reg * kShaderConstantMaxRegisterBytes, values, 16 * registers) == 0;
}

void WriteFactorFloats(DWORD factor) {
  // Bytes go lowest first, so a D3DCOLOR factor lands as blue, green, red, alpha; 0x80FFFFFF gives
  // 1, 1, 1 and about 0.502.
  float f[4] = {static_cast<float>(factor & 0xFF) / 255.0f, static_cast<float>((factor >> 8) & 0xFF) / 255.0f,
                static_cast<float>((factor >> 16) & 0xFF) / 255.0f, static_cast<float>((factor >> 24) & 0xFF) / 255.0f};
  if (SetZeroHolds(kTextureFactorRegister, f, 1)) return;
  SetShaderConstantRange(GetShaderConstantCache(), kShaderConstantPixelFloat, 0, kTextureFactorRegister, f, 1, 1);
}

// The per-draw switches of the base shaders, pixel-shader constants 6 and 7
// of the drawing code's set.
void WriteBaseFlags(const float* flags) {
  if (SetZeroHolds(kBaseFlagsRegister, flags, 2)) return;
  SetShaderConstantRange(GetShaderConstantCache(), kShaderConstantPixelFloat, 0, kBaseFlagsRegister, flags, 2, 1);
}

// Chooses the base shader of a table description (none when base shaders
// are not in use) and the switches it reads.
void ChooseBaseShader(BlendWork* work, int blendKind, int type, int ignoreColor, int transparency, int alphaChannel,
                      int colorModulate) {
  const ProgrammableStage& stage = RuntimeProgrammableStage();
  // A null result from basePixelShader leaves the fixed-function stages in charge.
  work->baseShader = stage.baseInUse() ? stage.basePixelShader(blendKind, type, ignoreColor) : nullptr;
  if (work->baseShader == nullptr) return;
  // The shader imitates the stages through switches: f[2] and f[3] copy a border-wipe band's
  // stage-0 subtract and stage-1 multiplier (4, 2 or 1); with one stage the multiplier is 1.
  const int16_t stage1Op = work->count > 1 ? work->stages[1].alphaOp : static_cast<int16_t>(D3DTOP_MODULATE);
  float* f = work->baseFlags;
  // f[0] marks opaque, f[1] an alpha channel, f[4] colour modulation and f[5] specular on; f[6]
  // and f[7] are always zero.
  f[0] = transparency == 0 ? 1.0f : 0.0f;
  f[1] = alphaChannel ? 1.0f : 0.0f;
  f[2] = work->stages[0].alphaOp == D3DTOP_SUBTRACT ? -1.0f : 1.0f;
  f[3] = stage1Op == D3DTOP_MODULATE4X ? 4.0f : (stage1Op == D3DTOP_MODULATE2X ? 2.0f : 1.0f);
  f[4] = colorModulate ? 1.0f : 0.0f;
  f[5] = StateCache.specular == 1 ? 1.0f : 0.0f;
  f[6] = f[7] = 0.0f;
}

void WriteBlendValue(D3DRENDERSTATETYPE state, int value) {
  // A leave value is written only under forceFlag, and then only by sending the cached value again
  // when it exceeds 1.
  if (value != kStateLeave) {
    SetRenderStateCached(state, static_cast<DWORD>(value));
    return;
  }
  if (!StateCache.forceFlag) return;
  const DWORD cached = GetCachedRenderState(state, 0);
  if (cached > 1) SetRenderStateCached(state, cached);
}

void WriteStage(int stage, const TEXTURESTAGERECORD& s, IDirect3DBaseTexture9* texture, int baseShaders,
                int shaderInUse) {
  // The texture is bound in every case; the stage operations below are skipped under a user or
  // base shader.
  SetStageTextureCached(stage, texture);
  // Under base shaders the coordinate sets are fixed by WriteWork instead.
  if (s.texCoordIndex != kStateLeave && !baseShaders) {
    SetTextureStageStateCached(stage, D3DTSS_TEXCOORDINDEX, static_cast<DWORD>(s.texCoordIndex));
  }
  if (shaderInUse || baseShaders) return;
  auto write = [stage](D3DTEXTURESTAGESTATETYPE type, int value) {
    if (value != kStateLeave) SetTextureStageStateCached(stage, type, static_cast<DWORD>(value));
  };
  // RESULTARG is written only when the device has a temp register; a nonzero resultTemp sends the
  // stage result to temp.
  if (DeviceCaps.tempRegister && s.resultTemp != kStateLeave) {
    write(D3DTSS_RESULTARG, s.resultTemp ? D3DTA_TEMP : D3DTA_CURRENT);
  }
  write(D3DTSS_ALPHAOP, s.alphaOp);
  write(D3DTSS_ALPHAARG1, s.alphaArg1);
  write(D3DTSS_ALPHAARG2, s.alphaArg2);
  write(D3DTSS_COLOROP, s.colorOp);
  write(D3DTSS_COLORARG1, s.colorArg1);
  write(D3DTSS_COLORARG2, s.colorArg2);
}

// Resets a stage to no texture, coordinate set 0, result to current, both operations disabled and
// diffuse arguments, ending the stage chain there.
void WriteDisabledStage(int stage) {
  SetStageTextureCached(stage, nullptr);
  SetTextureStageStateCached(stage, D3DTSS_TEXCOORDINDEX, 0);
  if (DeviceCaps.tempRegister) SetTextureStageStateCached(stage, D3DTSS_RESULTARG, D3DTA_CURRENT);
  SetTextureStageStateCached(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  SetTextureStageStateCached(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
  SetTextureStageStateCached(stage, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  SetTextureStageStateCached(stage, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  SetTextureStageStateCached(stage, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  SetTextureStageStateCached(stage, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
}

void WriteWork(BlendWork* work, int shaderInUse) {
  // Base shaders count only when no user shader is in use; a base shader still bound from an
  // earlier draw is removed when this work has none.
  const int baseShaders = work->baseShader != nullptr && !shaderInUse;
  if (!shaderInUse) {
    if (baseShaders) {
      SetPixelShaderCached(work->baseShader, 1);
      WriteBaseFlags(work->baseFlags);
      // The base shaders read the blend graphic's coordinates from set 0 and
      // the drawn texture's from set 1 (or set 0 without a blend graphic).
      SetTextureStageStateCached(0, D3DTSS_TEXCOORDINDEX, 0);
      SetTextureStageStateCached(1, D3DTSS_TEXCOORDINDEX, 1);
    } else if (IsBasePixelShaderSet()) {
      SetPixelShaderCached(nullptr, 0);
    }
  }
  // On a change of stage count, the sampler filter is written again with forceFlag raised so the
  // new number of samplers in use, at least kMinFilterSamplers, receives it; forceFlag is then
  // restored.
  if (work->count != StateCache.stageCount) {
    StateCache.stageCount = work->count;
    StateCache.stagesInUse = work->count > kMinFilterSamplers ? work->count : kMinFilterSamplers;
    const int force = StateCache.forceFlag;
    const int mode = StateCache.filterMode;
    StateCache.forceFlag = 1;
    if (mode >= 0) SetSamplerFilterState(mode);
    StateCache.forceFlag = force;
  }
  // An alpha test set in StateCache overrides whatever the table or the description chose.
  if (StateCache.alphaTestFunc != kStateLeave) {
    work->alphaTestEnable = 1;
    work->alphaFunc = StateCache.alphaTestFunc;
    work->alphaRef = StateCache.alphaTestRef;
  }
  if (work->alphaFunc != kStateLeave) SetRenderStateCached(D3DRS_ALPHAFUNC, static_cast<DWORD>(work->alphaFunc));
  if (work->alphaRef != kStateLeave) SetRenderStateCached(D3DRS_ALPHAREF, static_cast<DWORD>(work->alphaRef));
  SetRenderStateCached(D3DRS_ALPHATESTENABLE, work->alphaTestEnable ? TRUE : FALSE);
  SetRenderStateCached(D3DRS_ALPHABLENDENABLE, work->blendEnable ? TRUE : FALSE);
  if (work->writeFactor) {
    // Under base shaders the render state is only recorded in the cache and not sent; register 5
    // is written either way.
    if (baseShaders) {
      const int i = static_cast<int>(D3DRS_TEXTUREFACTOR);
      StateCache.renderState[i] = work->textureFactor;
      StateCache.renderStateKnown[i] = 1;
    } else {
      SetRenderStateCached(D3DRS_TEXTUREFACTOR, work->textureFactor);
    }
    WriteFactorFloats(work->textureFactor);
  }
  WriteBlendValue(D3DRS_SRCBLEND, work->srcBlend);
  WriteBlendValue(D3DRS_DESTBLEND, work->destBlend);
  WriteBlendValue(D3DRS_BLENDOP, work->blendOp);

  // One stage past count is written as disabled to end the chain, up to the device maximum: count
  // 3 writes stages 0 to 2 and disables stage 3.
  const int writeCount = work->count + 1 < kMaxTextureStages ? work->count + 1 : kMaxTextureStages;
  int stage = 0;
  for (; stage < writeCount; ++stage) {
    // From stage 2 on without a user shader, base shaders stop the loop and fixed function stops
    // after a stage whose alpha op is disabled; a user shader gets every stage up to writeCount,
    // and stages past count are left as they are.
    if (stage >= 2 && !shaderInUse) {
      if (baseShaders) break;
      const int before = stage - 1 < work->count ? work->stages[stage - 1].alphaOp : static_cast<int>(D3DTOP_DISABLE);
      if (before == D3DTOP_DISABLE) break;
    }
    if (stage < work->count) {
      WriteStage(stage, work->stages[stage], work->textures[stage], baseShaders, shaderInUse);
    } else if (!shaderInUse) {
      WriteDisabledStage(stage);
    }
  }
  // Under forceFlag the remaining stages are disabled too, so no stage state from earlier draws
  // survives.
  if (StateCache.forceFlag) {
    for (int s = writeCount; s < kMaxTextureStages; ++s) WriteDisabledStage(s);
  }
}

}  // namespace

// Indexed by the hardware blend mode; each row holds two blend factors, a stage kind and a blend
// operation, and -1 stands for leave, as in BlendWork. The stage kind is the group for
// GetStageSetup and shapes the single stage when nothing is textured.
const BLENDSTATEROW BlendStateTable[kBlendModeCount] = {
    {-1, -1, 0, D3DBLENDOP_ADD},
    {D3DBLEND_INVSRCALPHA, D3DBLEND_SRCALPHA, 0, D3DBLENDOP_ADD},
    {D3DBLEND_ONE, D3DBLEND_SRCALPHA, 0, D3DBLENDOP_ADD},
    {D3DBLEND_ZERO, D3DBLEND_INVDESTCOLOR, 0, D3DBLENDOP_ADD},
    {D3DBLEND_SRCCOLOR, D3DBLEND_ZERO, 0, D3DBLENDOP_ADD},
    {D3DBLEND_ONE, D3DBLEND_SRCALPHA, 0, D3DBLENDOP_ADD},
    {-1, -1, 0, D3DBLENDOP_ADD},
    {-1, -1, 0, D3DBLENDOP_ADD},
    {D3DBLEND_ONE, D3DBLEND_ZERO, 0, D3DBLENDOP_ADD},
    {D3DBLEND_ZERO, D3DBLEND_INVDESTCOLOR, 0, D3DBLENDOP_ADD},
    {D3DBLEND_INVSRCALPHA, D3DBLEND_SRCALPHA, 2, D3DBLENDOP_ADD},
    {D3DBLEND_SRCCOLOR, D3DBLEND_ZERO, 1, D3DBLENDOP_ADD},
    {D3DBLEND_INVSRCALPHA, D3DBLEND_SRCALPHA, 3, D3DBLENDOP_ADD},
    {D3DBLEND_ONE, D3DBLEND_SRCALPHA, 3, D3DBLENDOP_ADD},
    {D3DBLEND_ZERO, D3DBLEND_ONE, 0, D3DBLENDOP_ADD},
    {D3DBLEND_INVSRCALPHA, D3DBLEND_ONE, 0, D3DBLENDOP_ADD},
    {D3DBLEND_ONE, D3DBLEND_SRCALPHA, 0, D3DBLENDOP_REVSUBTRACT},
};

const TEXTURESTAGESETUP* GetStageSetup(int group, int blendKind, int colorModulate, int alphaModulate,
                                       int transparency) {
  // Out-of-range group, blend kind or transparency gives null, and the modulate flags are reduced
  // to 0 or 1. Group 3, blend kind 2, colour modulate, no alpha modulate and an alpha channel give
  // ((14 * 2 + 1) * 2 + 0) * 3 + 1 = 175.
  if (group < 0 || group >= kGroups || blendKind < 0 || blendKind >= kBlendKinds || transparency < 0 ||
      transparency >= kTransparencyKinds) {
    return nullptr;
  }
  const int index =
      (((group * kBlendKinds + blendKind) * 2 + (colorModulate ? 1 : 0)) * 2 + (alphaModulate ? 1 : 0)) *
          kTransparencyKinds +
      transparency;
  return &Stages().entries[index];
}

int GetWhiteGraph() {
  // The cached handle is reused while its graph record exists; otherwise a new graph is made from
  // the embedded picture with the current creation settings and transColor 0xFF00FF.
  if (gBlend.whiteGraph >= 0 && GetGraphRecord(gBlend.whiteGraph, 0) != nullptr) return gBlend.whiteGraph;
  CREATEGRAPHPARAMS settings;
  GetCreateGraphParams(&settings);
  settings.transColor = 0xFF00FF;
  gBlend.whiteGraph = CreateGraphFromMemCore(&settings, kWhitePictureTga, sizeof(kWhitePictureTga), nullptr, 0, 0, 0);
  return gBlend.whiteGraph;
}

// Forgets the handle only; the next GetWhiteGraph makes a new graph.
void ReleaseWhiteGraph() { gBlend.whiteGraph = -1; }

int ApplyBlendStates(int convertHandles, const USERBLENDDESCRIPTION* description, int shaderInUse) {
  // Returns -1 without a valid device.
  if (!IsD3DDeviceValid()) return -1;
  BlendWork work = {};
  // Anything not set below stays off or is left as the device has it.
  work.alphaRef = work.alphaFunc = kStateLeave;
  work.srcBlend = work.destBlend = work.blendOp = kStateLeave;
  // With no description a stored one is used, together with the shader flag stored with it, in
  // place of the caller's.
  if (description == nullptr && gBlend.storedSet) {
    description = &gBlend.stored;
    shaderInUse = gBlend.storedShaderInUse;
  }
  if (description != nullptr) {
    work.alphaTestEnable = description->alphaTestEnable;
    work.alphaRef = description->alphaRef;
    work.alphaFunc = description->alphaFunc;
    work.blendEnable = description->alphaBlendEnable;
    work.writeFactor = 1;
    work.textureFactor = description->textureFactor;
    work.srcBlend = description->srcBlend;
    work.destBlend = description->destBlend;
    work.blendOp = description->blendOp;
    // The caller's stage count is cut to kMaxTextureStages, and each stage's texture word is read
    // as a graph handle when convertHandles is set.
    work.count = description->stageCount < kMaxTextureStages ? description->stageCount : kMaxTextureStages;
    for (int i = 0; i < work.count; ++i) {
      work.stages[i] = description->stages[i];
      work.textures[i] = TextureOfGraph(description->stages[i].texture, convertHandles);
    }
    // A caller's own stages: no base shader stands for them.
    WriteWork(&work, shaderInUse);
    return 0;
  }

  const int alphaChannel = StateCache.hwAlphaChannel == 1;
  const int colorKey = StateCache.hwColorKey == 1;
  // Blend states are clean: only textures may need rebinding, and with neither flag dirty nothing
  // is done and -1 is returned.
  if (!StateCache.blendStatesDirty) {
    if (!StateCache.texturesDirty) return -1;
    PlaceTextures(&work, alphaChannel, IsBasePixelShaderSet());
    for (int i = 0; i < kMaxTextureStages; ++i) {
      // Stage 0 is always bound, even to null; other stages only when they get a texture.
      if (i == 0 || work.textures[i] != nullptr) SetStageTextureCached(i, work.textures[i]);
    }
    StateCache.texturesDirty = 0;
    return 0;
  }

  // A blend mode out of range falls back to row 0.
  const int mode = StateCache.hwBlendMode >= 0 && StateCache.hwBlendMode < kBlendModeCount ? StateCache.hwBlendMode : 0;
  const BLENDSTATEROW& row = BlendStateTable[mode];
  StateCache.blendStatesDirty = 0;
  StateCache.texturesDirty = 0;
  // Only a border wipe at its top skips drawing; every other setting draws
  // again (left set, the flag would swallow every later draw).
  VertexBatch.skipDrawing = 0;
  work.destBlend = row.destBlend;
  work.srcBlend = row.srcBlend;
  work.blendOp = row.blendOp;
  // With native subtract support the subtract mode uses reverse subtraction of
  // source-alpha-weighted colour; without it the row stands and the untextured stage uses kind 0.
  const bool nativeSubtract = mode == kBlendModeSubtract && DeviceCaps.nativeSubtract;
  if (nativeSubtract) {
    work.srcBlend = D3DBLEND_SRCALPHA;
    work.destBlend = D3DBLEND_ONE;
    work.blendOp = D3DBLENDOP_REVSUBTRACT;
  }
  const bool blendingOn = mode != kBlendModeNone && mode != kBlendModeNoneToo;
  const int colorModulate = StateCache.colorModulate == 1;
  const int alphaModulate = StateCache.alphaModulate == 1;
  const int ignoreColor = StateCache.ignoreTextureColor == 1;

  // Nothing textured: a single stage of diffuse colour, shaped by the stage kind.
  if (StateCache.drawTexture == nullptr) {
    TEXTURESTAGERECORD& s = work.stages[0];
    s = St(0, Sel(kDif), Sel(kDif));
    s.texCoordIndex = 0;
    const int kind = mode == kBlendModeSubtract && !nativeSubtract ? 0 : row.stageKind;
    switch (kind) {
      case 1:
        // Kind 1 blends diffuse toward the white factor by the diffuse alpha.
        s.colorOp = D3DTOP_BLENDDIFFUSEALPHA;
        s.colorArg1 = kDif;
        s.colorArg2 = kTfa;
        work.writeFactor = 1;
        work.textureFactor = kWhite;
        break;
      case 2:
        // Kind 2 takes the complement of diffuse.
        s.colorArg1 = static_cast<int16_t>(kDif | kNot);
        break;
      case 3: {
        // Kind 3 multiplies diffuse by a texture four times over, so the white graph is bound to
        // leave diffuse times four; a software white graph leaves stage 0 without a texture.
        s.colorOp = D3DTOP_MODULATE4X;
        s.colorArg1 = kDif;
        s.colorArg2 = kTex;
        GRAPHHANDLEDATA* white = GetGraphRecord(GetWhiteGraph(), 0);
        if (white != nullptr && !white->orig->request.software) work.textures[0] = white->orig->textures[0].texture;
        break;
      }
      default:
        break;
    }
    work.stages[1] = St(0, {D3DTOP_DISABLE, kLeave, kLeave}, {D3DTOP_DISABLE, kLeave, kLeave});
    work.stages[1].texCoordIndex = kStateLeave;
    work.stages[1].resultTemp = kStateLeave;
    work.count = 1;
    work.alphaTestEnable = 0;
    // No alpha test here; blending follows the mode alone.
    work.blendEnable = blendingOn ? 1 : 0;
    SetVertexBatchTextureCount(0);
    // Blend kind -1 asks for the untextured base shader, with no transparency or ignored colour.
    ChooseBaseShader(&work, -1, kind, 0, 0, 0, colorModulate);
    WriteWork(&work, 0);
    return 0;
  }

  // An alpha channel takes precedence over a colour key: 1 for alpha channel, 2 for colour key, 0
  // for opaque.
  const int transparency = alphaChannel ? 1 : (colorKey ? 2 : 0);
  if (StateCache.blendTexture == nullptr) {
    // One texture: the row's stage kind is the group and the blend kind is 0.
    CopyDescription(&work, GetStageSetup(row.stageKind, 0, colorModulate, alphaModulate, transparency));
    if (ignoreColor) IgnoreColorPlain(&work);
    work.writeFactor = 1;
    work.textureFactor = kWhite;
    // Colour-keyed texels must pass an alpha above 16; with blending or an alpha channel, only
    // zero-alpha texels drop.
    if (colorKey) {
      work.alphaTestEnable = 1;
      work.alphaRef = kAlphaTestColorKeyRef;
      work.alphaFunc = D3DCMP_GREATER;
    } else if (blendingOn || alphaChannel) {
      work.alphaTestEnable = 1;
      work.alphaRef = 0;
      work.alphaFunc = D3DCMP_GREATER;
    }
    // An alpha channel under a mode without blending still blends by source alpha.
    if (alphaChannel && !blendingOn) {
      work.srcBlend = D3DBLEND_SRCALPHA;
      work.destBlend = D3DBLEND_INVSRCALPHA;
    }
    work.blendEnable = alphaChannel || blendingOn ? 1 : 0;
    ChooseBaseShader(&work, 0, row.stageKind, ignoreColor, transparency, alphaChannel, colorModulate);
    PlaceTextures(&work, alphaChannel, work.baseShader != nullptr);
    SetVertexBatchTextureCount(1);
    WriteWork(&work, 0);
    return 0;
  }

  const int blendMode = StateCache.blendTextureKind;
  // Modes 12 and 13 use group 3, mode 10 group 2 and all others group 0, so group 1 is never asked
  // for here; the blend kind is the graphic's kind plus one.
  const int group = mode == 12 || mode == 13 ? 3 : (mode == 10 ? 2 : 0);
  CopyDescription(&work, GetStageSetup(group, blendMode + 1, colorModulate, alphaModulate, transparency));
  SetVertexBatchTextureCount(2);
  if (blendMode == kBlendGraphBorderWipe) {
    const int param = StateCache.blendTextureParam[0];
    const int range = StateCache.blendTextureParam[1];
    if (!blendingOn) {
      work.srcBlend = D3DBLEND_SRCALPHA;
      work.destBlend = D3DBLEND_INVSRCALPHA;
    }
    // A param of 255 sets skipDrawing; the next full rebuild clears it.
    VertexBatch.skipDrawing = param == kBorderSkipParam ? 1 : 0;
    work.writeFactor = 1;
    // Hard edge: a factor alpha of 0 leaves the blend graphic's alpha, scaled by later stages, to
    // be tested against param, so param 100 draws where that alpha is at least 100. With
    // transparency, param 0 becomes 1 so zero-alpha texels still drop.
    if (range < kBorderHardEdgeRange) {
      work.alphaTestEnable = 1;
      work.alphaRef = param == 0 && (alphaChannel || colorKey) ? 1 : param;
      work.alphaFunc = D3DCMP_GREATEREQUAL;
      work.blendEnable = 0;
      work.textureFactor = 0x00FFFFFFu;
    } else {
      work.alphaTestEnable = 0;
      work.blendEnable = 1;
      BorderWipeBands(&work, param, range);
    }
    // With an alpha channel the draw stage is stage 2, after kWipeAlpha.
    if (ignoreColor) IgnoreColorWipeStage(&work.stages[alphaChannel ? 2 : 1]);
  } else {
    if (colorKey || blendingOn || alphaChannel) {
      work.alphaTestEnable = 1;
      work.alphaRef = 0;
      work.alphaFunc = D3DCMP_GREATER;
    }
    if ((colorKey || alphaChannel) && !blendingOn) {
      work.srcBlend = D3DBLEND_SRCALPHA;
      work.destBlend = D3DBLEND_INVSRCALPHA;
    }
    work.blendEnable = colorKey || alphaChannel || blendingOn ? 1 : 0;
    work.writeFactor = 1;
    if (blendMode == kBlendGraphCrossFade) {
      // The factor alpha weights the blend graphic in kFade1: param 64 gives it about a quarter
      // and the drawn texture the rest; stage kind 1 uses white.
      work.textureFactor = row.stageKind == 1 ? kWhite : static_cast<DWORD>(StateCache.blendTextureParam[0]) << 24;
      // Ignored colour: stage 0 takes diffuse and stages 1 and 2 pass current on, so no texture
      // colour reaches the result.
      if (ignoreColor) {
        work.stages[0].colorOp = D3DTOP_SELECTARG1;
        work.stages[0].colorArg1 = kDif;
        for (int i = 1; i < work.count && i < 3; ++i) {
          work.stages[i].colorOp = D3DTOP_SELECTARG1;
          work.stages[i].colorArg1 = kCur;
        }
      }
    } else {
      work.textureFactor = kWhite;
    }
  }
  // The stages are final here, so the shader switches see the band operations BorderWipeBands
  // wrote.
  ChooseBaseShader(&work, blendMode + 1, group, ignoreColor, transparency, alphaChannel, colorModulate);
  PlaceTextures(&work, alphaChannel, work.baseShader != nullptr);
  WriteWork(&work, 0);
  return 0;
}

int SetUserBlendDescription(const USERBLENDDESCRIPTION* description, int shaderInUse) {
  // Pending vertices are rendered first, so draws already queued do not pick up the new states.
  RenderVertexBuffer(0);
  // Null drops the stored description and marks states dirty; the next ApplyBlendStates rebuilds
  // them from StateCache.
  if (description == nullptr) {
    gBlend.storedSet = 0;
    StateCache.blendStatesDirty = 1;
    StateCache.texturesDirty = 1;
    return 0;
  }
  // The description is kept by value; applying it reads stage texture words as graph handles, and
  // -1 is returned when applying fails.
  gBlend.stored = *description;
  gBlend.storedSet = 1;
  gBlend.storedShaderInUse = shaderInUse;
  StateCache.blendStatesDirty = 1;
  StateCache.texturesDirty = 1;
  return ApplyBlendStates(1, nullptr, shaderInUse) < 0 ? -1 : 0;
}
