// The filter framework: argument checks and clipping, the pass loop over
// drawable work textures with the shader pass, and the software road's
// images.
#include "runtime/shader/filter.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "runtime/core/log.h"
#include "runtime/core/text_encoding.h"
#include "runtime/graphics/blend_states.h"
#include "runtime/graphics/device_layer.h"
#include "runtime/graphics/device_resources.h"
#include "runtime/graphics/device_wrappers.h"
#include "runtime/graphics/draw_screen.h"
#include "runtime/graphics/draw_settings.h"
#include "runtime/graphics/draw_states.h"
#include "runtime/graphics/graphics_api.h"
#include "runtime/graphics/graph_handle.h"
#include "runtime/graphics/graph_transfer.h"
#include "runtime/graphics/mask.h"
#include "runtime/graphics/screen_mode.h"
#include "runtime/graphics/shader_constant_cache.h"
#include "runtime/graphics/state_cache.h"
#include "runtime/graphics/vertex_batch.h"
#include "runtime/shader/filter_internal.h"
#include "runtime/shader/shader_state.h"

namespace {

// Work textures come in sizes 2^n for n in 0..20, with two variants per size kept at index 2*n +
// variant, so one pass can read one variant while it writes the other.
constexpr int kWorkTextureSizes = 21;  // 2^0 .. 2^20
constexpr int kWorkTextureSlots = kWorkTextureSizes * 2 + 1;
constexpr DWORD kFilterVertexFormat = 0x2C4;  // XYZRHW, diffuse, specular, two coordinate sets
constexpr int kBilinear = 1;

// Both tables are indexed by filter kind, in the order of the constants in filter.h. ReadArguments
// pulls exactly this many ints from the variable arguments. Gauss and HSB take two shader passes,
// and HSB drops to one when its type argument is 1.
constexpr int kFilterArgumentCounts[kFilterKinds] = {2, 2, 1, 5, 4, 0, 5, 5, 2, 0};
constexpr int kFilterPassCounts[kFilterKinds] = {1, 2, 1, 1, 2, 1, 1, 1, 1, 1};

using FilterFunction = int (*)(FilterSaveBlock*);
// Indexed by kind, so the order here must match the kFilter constants; a blend filter instead uses
// BlendFilterRGBAMix or BlendFilterBasic.
constexpr FilterFunction kFilterFunctions[kFilterKinds] = {
    FilterMono,  FilterGauss, FilterDownScale,   FilterBrightClip,  FilterHSB,
    FilterInvert, FilterLevel, FilterTwoColor, FilterGradientMap, FilterPremultipliedAlpha};

// Laid out to match kFilterVertexFormat: a pre-transformed position, two colours, then the source
// coordinates for stage 0 and the second graphic's coordinates for stage 1.
struct FilterVertex {
  float x, y, z, rhw;
  uint32_t diffuse, specular;
  float u0, v0, u1, v1;
};
static_assert(sizeof(FilterVertex) == 40, "the filter quad's vertices are 40 bytes");

// Graph handles of the work textures, 0 for none; WorkTexture fills them on demand and
// ReleaseFilterState zeroes them.
int gWorkTextures[kWorkTextureSlots];
int gSoftwareRoadForTest = 0;

// The settings a filter call changes and puts back.
struct FilterPassSave {
  IDirect3DSurface9* target;
  IDirect3DSurface9* depthStencil;
  D3DVIEWPORT9 viewport;
};

// Null unless the record has an orig that is not a software request and holds exactly one texture.
// Every shader-road step needs that single texture.
GRAPHTEXTURE* SingleTexture(GRAPHHANDLEDATA* record) {
  if (record == nullptr || record->orig == nullptr || record->orig->request.software ||
      record->orig->textureCount != 1) {
    return nullptr;
  }
  return &record->orig->textures[0];
}

// The surface draws currently go to, tried in this order: the mask screen surface, then the draw
// screen's single texture (its multisample surface when it has one), then the draw screen surface.
// EndFilterPass restores this surface as the target.
IDirect3DSurface9* CurrentTargetSurface() {
  IDirect3DSurface9* target = GetMaskScreenSurface();
  if (target != nullptr) return target;
  GRAPHHANDLEDATA* record = GetDrawScreen() >= 0 ? GetGraphRecord(GetDrawScreen(), 0) : nullptr;
  if (GRAPHTEXTURE* t = SingleTexture(record)) return t->multiSampleSurface != nullptr ? t->multiSampleSurface : t->surface;
  return GetDrawScreenSurface();
}

// The flush makes batched vertices draw to the old target with the old state before any pass
// changes them. GetDepthStencilSurface adds a reference to the surface it returns, and
// EndFilterPass releases it. The passes then run with no depth surface attached.
void BeginFilterPass(FilterPassSave* save) {
  RenderVertexBuffer(0);
  save->target = CurrentTargetSurface();
  save->viewport = StateCache.viewport;
  save->depthStencil = nullptr;
  Direct3DDevice9_GetDepthStencilSurface(&save->depthStencil);
  Direct3DDevice9_SetDepthStencilSurface(nullptr);
}

// The flush comes first, so batched filter work draws before the target changes back. The release
// balances the reference taken in BeginFilterPass, and is skipped when no depth surface was
// attached.
void EndFilterPass(const FilterPassSave* save) {
  RenderVertexBuffer(0);
  SetPixelShaderCached(nullptr, 0);
  if (save->target != nullptr) SetRenderTargetCached(save->target, 0);
  SetViewportCached(&save->viewport);
  Direct3DDevice9_SetDepthStencilSurface(save->depthStencil);
  if (save->depthStencil != nullptr) ComRelease(save->depthStencil);
  // Beyond the target, viewport and depth surface above, nothing is saved
  // and put back around the passes: they change only the device's states
  // through the state cache, never the caller's draw settings (blend mode,
  // filtering, Z buffer, fog, lighting), and every draw's state step writes
  // from those settings each state it needs where the cache differs.
  // Marking the cache dirty makes the next draw write its blend and texture
  // states whole, so it draws as if no filter had run, without a read-back
  // of every state a pass touches.
  FlagDrawStatesDirty();
  StateCache.blendStatesDirty = 1;
  StateCache.texturesDirty = 1;
}

// A square drawable work texture with alpha, made on first use and kept.
int WorkTexture(int side, int variant) {
  // n becomes the smallest exponent with 2^n >= side. For example, side 300 gives n = 9, a 512x512
  // texture, and side 0 or 1 gives n = 0. A side above 2^20 yields -1. A cached slot is reused
  // only while its handle still has a record; otherwise a new drawable is made, and on failure the
  // slot is reset to 0 and the size is logged.
  int n = 0;
  while ((1 << n) < side) ++n;
  if (n >= kWorkTextureSizes) return -1;
  int& slot = gWorkTextures[2 * n + variant];
  if (slot > 0 && GetGraphRecord(slot, 0) != nullptr) return slot;
  const int graph = MakeFilterDrawable(1 << n, 1 << n);
  if (graph < 0) {
    ErrorLogFmtAdd(SJIS("作業用描画可能テクスチャの作成に失敗しました Size:%dx%d"), 1 << n, 1 << n);
    slot = 0;
    return -1;
  }
  slot = graph;
  return graph;
}

// True only for a single-texture graphic that was requested as drawable, the only kind a pass can
// render into.
int Drawable(GRAPHHANDLEDATA* record) { return SingleTexture(record) != nullptr && record->orig->request.drawable; }

// A graphic the shader can read straight: one texture with the graphic at
// texel (0, 0).
int ReadableAsIs(GRAPHHANDLEDATA* record) {
  // The shader reads the source through its texture coordinates from the texture origin, so a
  // graphic placed at a nonzero offset inside its texture must first be copied into a work
  // texture.
  return SingleTexture(record) != nullptr && record->imageX == 0 && record->imageY == 0;
}

}  // namespace

// Builds an ARGB8 image the size of rect. In hardware mode a graphic of several pieces is locked
// piece by piece. For example, rect (100,0)-(300,50) and a piece at destX 256, 256 wide, give part
// (256,0)-(300,50), which is blitted at x 156. Pieces outside rect are skipped. A failed lock
// releases the image and returns -1.
int ReadFilterGraphImage(int graph, const RECT& rect, BASEIMAGE* image) {
  GRAPHHANDLEDATA* record = GetGraphRecord(graph, 0);
  if (record == nullptr) return -1;
  if (CreateARGB8ColorBaseImage(rect.right - rect.left, rect.bottom - rect.top, image) != 0) return -1;
  const int pieces = IsHardwareMode() && record->pieceCount > 1 ? record->pieceCount : 1;
  for (int i = 0; i < pieces; ++i) {
    RECT part = rect;
    if (pieces > 1) {
      const GRAPHDRAWPIECE& piece = record->pieces[i];
      part.left = std::max(rect.left, piece.destX);
      part.top = std::max(rect.top, piece.destY);
      part.right = std::min(rect.right, piece.destX + piece.width);
      part.bottom = std::min(rect.bottom, piece.destY + piece.height);
      if (part.right <= part.left || part.bottom <= part.top) continue;
    }
    BASEIMAGE locked = {};
    if (CreateBackBufferLockSurfaces(&part, &locked, graph, 1, i) != 0) {
      ReleaseBaseImage(image);
      return -1;
    }
    BltBaseImage(part.left - rect.left, part.top - rect.top, &locked, image);
    ReleaseBackBufferLockSurface();
  }
  return 0;
}

// Writes the whole image at (x, y) through the general blit, using the graphic's own blendImage
// request.
int WriteFilterGraphImage(int graph, const BASEIMAGE& image, int x, int y) {
  GRAPHHANDLEDATA* record = GetGraphRecord(graph, 0);
  if (record == nullptr) return -1;
  const RECT whole = {0, 0, image.Width, image.Height};
  return BltBaseImageToGraphCore(graph, nullptr, nullptr, nullptr, &whole, x, y, 0, &image, nullptr,
                                 record->orig->request.blendImage, 0, 0, 0);
}

namespace {

// A graphic that the shader reads on stage 1 must be one texture: one of
// several textures is copied into a drawable graphic of its own for the
// call. The graphic itself, or the copy (which the caller deletes), or -1.
int OneTextureGraph(int graph) {
  // The caller compares the result with the handle it passed: a different handle is a copy it must
  // delete, as GraphFilterBltV does after its passes.
  GRAPHHANDLEDATA* record = GetGraphRecord(graph, 0);
  if (record == nullptr) return -1;
  if (SingleTexture(record) != nullptr) return graph;
  const RECT whole = {0, 0, record->width, record->height};
  BASEIMAGE image = {};
  if (ReadFilterGraphImage(graph, whole, &image) != 0) return -1;
  int copy = MakeFilterDrawable(record->width, record->height);
  if (copy >= 0 && WriteFilterGraphImage(copy, image, 0, 0) != 0) {
    DeleteGraph(copy, 0);
    copy = -1;
  }
  ReleaseBaseImage(&image);
  return copy;
}

// The source rectangle copied into a work texture at (0, 0): the source is
// not one texture from texel (0, 0).
int CopySourceToWork(FilterSaveBlock* block, int variant) {
  // The work texture is square, with side max(width, height). After the copy the block's rectangle
  // is moved to the origin of the work texture, and passSource names that texture, so the first
  // pass reads it instead of the original.
  const int width = block->right - block->left;
  const int height = block->bottom - block->top;
  const int work = WorkTexture(width > height ? width : height, variant);
  if (work < 0) return -1;
  BASEIMAGE image = {};
  const RECT rect = {block->left, block->top, block->right, block->bottom};
  if (ReadFilterGraphImage(block->passSource, rect, &image) != 0) return -1;
  const int result = WriteFilterGraphImage(work, image, 0, 0);
  ReleaseBaseImage(&image);
  if (result != 0) return -1;
  block->passSource = work;
  block->right -= block->left;
  block->bottom -= block->top;
  block->left = 0;
  block->top = 0;
  return 0;
}

// Chooses the output of a pass: the destination when it can take the pass
// and may, else a work texture; alternating so that a separate-result call
// ends in the destination.
int GetFilterWorkTexture(int separate, FilterSaveBlock* block) {
  // The destination can take a pass when it is a drawable single texture, is not also the source
  // of a separate-result call, and is not read during the call. With separate set, mayLand holds
  // only when an odd number of passes remain. So for a two-pass Gauss, pass 0 writes work variant
  // 0 and pass 1 writes the destination, or work variant 1. On pass 0, a source that is not
  // readable as is goes into the opposite variant to the one the output would take, so a pass
  // never reads and writes one texture.
  GRAPHHANDLEDATA* dest = GetGraphRecord(block->dest, 0);
  const int remaining = block->passCount - block->pass;
  const bool destCanTake = Drawable(dest) && (!separate || block->dest != block->source) && !block->destRead;
  const bool mayLand = !separate || remaining % 2 == 1;
  if (block->pass == 0 && !ReadableAsIs(GetGraphRecord(block->passSource, 0))) {
    if (CopySourceToWork(block, mayLand ? 0 : 1) != 0) return -1;
  }
  if (destCanTake && mayLand) {
    block->passOutput = block->dest;
    // The output position is in texels of the destination's texture, so its imageX/imageY offset
    // is added; CopyFilterResult adds the same offset for the destination.
    block->outX = dest->imageX + block->destX;
    block->outY = dest->imageY + block->destY;
    return 0;
  }
  const int width = block->right - block->left;
  const int height = block->bottom - block->top;
  const int work = WorkTexture(width > height ? width : height, !mayLand ? 0 : 1);
  if (work < 0) return -1;
  block->passOutput = work;
  block->outX = 0;
  block->outY = 0;
  return 0;
}

// The last pass's output into the destination, when it is not already
// there.
int CopyFilterResult(FilterSaveBlock* block) {
  // A drawable destination takes a same-size StretchRect with no filtering. Any other destination
  // gets the output locked and written through the general blit at (destX, destY).
  if (block->passOutput == block->dest) return 0;
  GRAPHHANDLEDATA* out = GetGraphRecord(block->passOutput, 0);
  GRAPHHANDLEDATA* dest = GetGraphRecord(block->dest, 0);
  if (SingleTexture(out) == nullptr || dest == nullptr) return -1;
  const RECT from = {block->outX, block->outY, block->outX + block->resultWidth, block->outY + block->resultHeight};
  if (Drawable(dest)) {
    const RECT to = {dest->imageX + block->destX, dest->imageY + block->destY,
                     dest->imageX + block->destX + block->resultWidth, dest->imageY + block->destY + block->resultHeight};
    return FAILED(Direct3DDevice9_StretchRect(out->orig->textures[0].surface, &from, dest->orig->textures[0].surface,
                                              &to, D3DTEXF_NONE))
               ? -1
               : 0;
  }
  BASEIMAGE locked = {};
  if (CreateBackBufferLockSurfaces(&from, &locked, block->passOutput, 1, 0) != 0) return -1;
  const int result = WriteFilterGraphImage(block->dest, locked, block->destX, block->destY);
  ReleaseBackBufferLockSurface();
  return result;
}

// A blend filter reads four selectors for RGBAMix and nothing otherwise; out must hold the count
// returned.
int ReadArguments(int blendFlag, int kind, va_list args, int* out) {
  const int count = blendFlag ? (kind == kBlendFilterRGBAMix ? 4 : 0) : kFilterArgumentCounts[kind];
  for (int i = 0; i < count; ++i) out[i] = va_arg(args, int);
  return count;
}

// Validates, clips and fills the FilterSaveBlock. It then either calls the filter function once on
// the software road, or runs passCount shader passes between BeginFilterPass and EndFilterPass and
// copies the result into the destination.
int GraphFilterBltV(int blendFlag, int source, int blendGraph, int dest, int ratio, int kind, int left, int top,
                    int right, int bottom, int blendX, int blendY, int useBlendPosition, int destX, int destY,
                    va_list args) {
  GRAPHHANDLEDATA* src = GetGraphRecord(source, 0);
  GRAPHHANDLEDATA* dst = GetGraphRecord(dest, 0);
  if (src == nullptr || dst == nullptr) return -1;
  if (right <= left || bottom <= top) return -1;
  if (blendFlag) {
    if (kind < 0 || kind >= kBlendFilterKinds || GetGraphRecord(blendGraph, 0) == nullptr) return -1;
  } else if (kind < 0 || kind >= kFilterKinds) {
    return -1;
  }
  FilterSaveBlock block = {};
  block.blendFlag = blendFlag ? 1 : 0;
  block.kind = kind;
  block.source = source;
  block.dest = dest;
  block.passSource = source;
  block.blendGraph = blendFlag ? blendGraph : -1;
  // The ratio is clamped to 0..255 and stored as a fraction: 300 becomes 1.0, and 128 becomes
  // about 0.502.
  ratio = ratio < 0 ? 0 : (ratio > 255 ? 255 : ratio);
  block.ratio = static_cast<float>(ratio) / 255.0f;
  ReadArguments(block.blendFlag, kind, args, block.arguments);
  if (!blendFlag && kind == kFilterBrightClip && block.arguments[0] != kFilterCompareLess &&
      block.arguments[0] != kFilterCompareGreater) {
    return -1;
  }

  // Clipping: what falls off one side moves the other side with it.
  if (left < 0) {
    // For example, left -5 with destX 10 becomes left 0, destX 15 and blendX + 5, so source, blend
    // and destination stay aligned.
    destX -= left;
    blendX -= left;
    left = 0;
  }
  if (top < 0) {
    destY -= top;
    blendY -= top;
    top = 0;
  }
  // destX -3 moves left and blendX 3 to the right and sets destX to 0.
  if (destX < 0) {
    left -= destX;
    blendX -= destX;
    destX = 0;
  }
  if (destY < 0) {
    top -= destY;
    blendY -= destY;
    destY = 0;
  }
  if (right > src->width) right = src->width;
  if (bottom > src->height) bottom = src->height;
  int divisor = 1;
  if (!blendFlag && kind == kFilterDownScale) {
    // The DownScale argument is rounded up to 2, 4 or 8: 3 becomes 4, 9 or more becomes 8, and
    // anything up to 2 becomes 2. The rounded value is written back for the filter to read.
    divisor = block.arguments[0] <= 2 ? 2 : (block.arguments[0] <= 4 ? 4 : 8);
    block.arguments[0] = divisor;
  }
  // width and height are output sizes, clipped to the destination. The source rectangle is then
  // cut to a whole multiple of the divisor: left 0, right 103 and divisor 4 give width 25 and
  // right 100.
  int width = right > left ? (right - left) / divisor : 0;
  int height = bottom > top ? (bottom - top) / divisor : 0;
  if (width > dst->width - destX) width = dst->width - destX;
  if (height > dst->height - destY) height = dst->height - destY;
  // Nothing left after clipping still counts as success, matching filter.h.
  if (width <= 0 || height <= 0) return 0;
  right = left + width * divisor;
  bottom = top + height * divisor;
  block.left = left;
  block.top = top;
  block.right = right;
  block.bottom = bottom;
  block.blendX = blendX;
  block.blendY = blendY;
  block.useBlendPosition = useBlendPosition;
  block.destX = destX;
  block.destY = destY;
  block.resultWidth = width;
  block.resultHeight = height;

  // Drawing batched for a graphic that takes part goes first.
  const int screen = GetDrawScreen();
  // Batched drawing for the current draw screen must reach its texture before a filter reads or
  // writes it. A multisampled draw screen is also resolved, so its texture holds what was drawn.
  if (screen == source || screen == dest || (blendFlag && screen == blendGraph) ||
      (!blendFlag && kind == kFilterGradientMap && screen == block.arguments[0])) {
    RenderVertexBuffer(0);
    if (GRAPHTEXTURE* t = SingleTexture(GetGraphRecord(screen, 0))) {
      if (t->multiSampleSurface != nullptr) ResolveMultiSampleSurface(t);
    }
  }

  const bool shaders = IsFilterShaderRoad() != 0;
  int passCount = blendFlag ? 1 : kFilterPassCounts[kind];
  if (!blendFlag && kind == kFilterHsb && block.arguments[0] == 1) passCount = 1;
  // The software road always makes a single call to the filter function, whatever the kind's pass
  // count.
  if (!shaders) passCount = 1;
  block.passCount = passCount;
  // A separate result is forced for Gauss, for a rectangle that lands at a different position than
  // it was read from, and whenever ScreenMode.shaderSelfTest is zero.
  const int separate = (!blendFlag && kind == kFilterGauss) || left != destX || top != destY ||
                       !ScreenMode.shaderSelfTest;
  // The channel mix may swap its two graphics, reading the source as the
  // blend graphic.
  block.destRead = (blendFlag && (dest == blendGraph || (kind == kBlendFilterRGBAMix && dest == source))) ||
                   (!blendFlag && kind == kFilterGradientMap && dest == block.arguments[0]) ||
                   (!blendFlag && kind == kFilterDownScale && dest == source);

  // On the software road the function runs without pass setup; it works on base images through
  // PrepareFilterSourceImages and WriteFilterResultImage.
  FilterFunction function = blendFlag ? (kind == kBlendFilterRGBAMix ? BlendFilterRGBAMix : BlendFilterBasic)
                                      : kFilterFunctions[kind];
  if (!shaders) return function(&block);

  // The graphic read on stage 1 stands in as one texture.
  int* second = blendFlag ? &block.blendGraph : (kind == kFilterGradientMap ? &block.arguments[0] : nullptr);
  const int secondGiven = second != nullptr ? *second : -1;
  if (second != nullptr && (*second = OneTextureGraph(secondGiven)) < 0) return -1;

  FilterPassSave save;
  BeginFilterPass(&save);
  int result = 0;
  // The loop stops at the first failing pass. GetFilterWorkTexture runs before each pass, so each
  // output is chosen knowing how many passes remain.
  for (int pass = 0; pass < passCount && result == 0; ++pass) {
    block.pass = pass;
    if (GetFilterWorkTexture(separate, &block) != 0) {
      result = -1;
      break;
    }
    result = function(&block);
    // The output is the next pass's source, its result at the output place.
    block.passSource = block.passOutput;
    block.left = block.outX;
    block.top = block.outY;
    block.right = block.outX + block.resultWidth;
    block.bottom = block.outY + block.resultHeight;
  }
  // Device state is put back even after a failed pass; only a successful run is copied into the
  // destination.
  EndFilterPass(&save);
  if (result == 0) result = CopyFilterResult(&block);
  if (second != nullptr && *second != secondGiven) DeleteGraph(*second, 0);
  return result;
}

}  // namespace

// Starts from the current graph-creation settings and forces drawable with alpha and no
// multisampling. A failed setup deletes the new handle.
int MakeFilterDrawable(int width, int height) {
  CREATEGRAPHPARAMS settings;
  GetCreateGraphParams(&settings);
  settings.drawable = 1;
  settings.drawableAlpha = 1;
  settings.alphaChannel = 1;
  settings.multiSampleType = 0;
  // One texture whatever the limit set for the application's graphics: the
  // shader pass draws into a single texture.
  settings.maxTextureSize = 0;
  const int graph = NewHandle(&GraphHandleManage, -1);
  if (graph < 0) return -1;
  if (SetupGraphImage(&settings, graph, width, height, 1, 0, 0, -1, 0) != 0) {
    DeleteGraph(graph, 0);
    return -1;
  }
  return graph;
}

void ReleaseFilterState() {
  // The graphics end deleted the graphics; a handle kept here could name a
  // graphic of the next start.
  for (int& slot : gWorkTextures) slot = 0;
  ReleaseFilterGraphs();
}

void SetFilterSoftwareRoadForTest(int flag) { gSoftwareRoadForTest = flag ? 1 : 0; }

int IsFilterShaderRoad() {
  // The shader road needs all four: no test override, programmable shaders in use, hardware mode
  // and a valid device.
  return !gSoftwareRoadForTest && IsProgrammableShaderInUse() && IsHardwareMode() && IsD3DDeviceValid() ? 1 : 0;
}

// Falls back to 1x1 when the graphic is not a single texture.
void GetFilterTextureSize(int graph, int* width, int* height) {
  *width = 1;
  *height = 1;
  GRAPHTEXTURE* t = SingleTexture(GetGraphRecord(graph, 0));
  if (t != nullptr) {
    *width = t->textureWidth;
    *height = t->textureHeight;
  }
}

// A slot is reused while its handle is still valid. After a failed load it is set back to 0, so
// the next call tries again; the failure is logged with the shader's name.
int FilterShaderSlot(int* slot, const char* name) {
  if (*slot > 0 && GetHandleInfo(&ShaderHandleManage, *slot) != nullptr) return *slot;
  *slot = LoadFilterShader(name, 0);
  if (*slot < 0) {
    ErrorLogFmtAdd(SJIS("フィルター用シェーダーの作成に失敗しました %s"), name);
    *slot = 0;
    return -1;
  }
  return *slot;
}

// Draws one quad from passSource into passOutput with the given pixel shader. A lookupGraph or
// blendGraph of -1 leaves stage 1 empty. constants fills `registers` float pixel-shader registers,
// reset after the draw. Dividing by divisor shrinks the drawn quad for DownScale.
int RunFilterPass(FilterSaveBlock* block, int shader, const float* constants, int registers, int lookupGraph,
                  int divisor) {
  GRAPHTEXTURE* source = SingleTexture(GetGraphRecord(block->passSource, 0));
  GRAPHTEXTURE* output = SingleTexture(GetGraphRecord(block->passOutput, 0));
  if (source == nullptr || output == nullptr) return -1;
  int second = block->blendFlag ? block->blendGraph : lookupGraph;
  GRAPHHANDLEDATA* secondRecord = second >= 0 ? GetGraphRecord(second, 0) : nullptr;
  GRAPHTEXTURE* secondTexture = SingleTexture(secondRecord);
  if (second >= 0 && secondTexture == nullptr) return -1;

  USERSHADERSAVE saved;
  // The user shader state is saved before the constants, shader and stage-1 texture change, and
  // RestoreUserShaderState puts it back after the draw.
  SaveUserShaderState(&saved, 2);
  ShaderConstantCache* cache = GetShaderConstantCache();
  if (registers > 0) SetShaderConstantRange(cache, kShaderConstantPixelFloat, 1, 0, constants, registers, 0);
  SetUsePixelShader(shader);
  if (lookupGraph >= 0) SetUseTextureToShader(1, lookupGraph);

  RenderVertexBuffer(0);
  SetRenderTargetCached(output->surface, 0);
  USERBLENDDESCRIPTION d = {};
  d.alphaTestEnable = 0;
  d.alphaRef = kStateLeave;
  d.alphaFunc = kStateLeave;
  // No alpha test and ONE/ZERO blending without alpha blending: the pass replaces the target's
  // pixels, alpha included, instead of mixing with them.
  d.alphaBlendEnable = 0;
  d.textureFactor = 0xFFFFFFFFu;
  d.srcBlend = D3DBLEND_ONE;
  d.destBlend = D3DBLEND_ZERO;
  d.blendOp = D3DBLENDOP_ADD;
  d.stageCount = 2;
  // Both stages start with every setting left as it is; only their textures are filled in below.
  for (int i = 0; i < 2; ++i) {
    TEXTURESTAGERECORD& s = d.stages[i];
    s = TEXTURESTAGERECORD{0, i, kStateLeave, kStateLeave, kStateLeave, kStateLeave,
                           kStateLeave, kStateLeave, kStateLeave};
  }
  d.stages[0].texture = reinterpret_cast<uintptr_t>(static_cast<IDirect3DBaseTexture9*>(source->texture));
  d.stages[1].texture =
      secondTexture != nullptr ? reinterpret_cast<uintptr_t>(static_cast<IDirect3DBaseTexture9*>(secondTexture->texture)) : 0;
  ApplyBlendStates(0, &d, 1);
  SetZEnableCached(0);
  SetFogEnableCached(0);
  SetSpecularCached(0);
  SetLightingCached(0);
  // Bilinear sampling with clamped addressing keeps reads at the rectangle's edge from wrapping to
  // the far side of the texture.
  SetSamplerFilterState(kBilinear);
  for (int s = 0; s < 2; ++s) {
    SetTextureAddressModeU(s, D3DTADDRESS_CLAMP);
    SetTextureAddressModeV(s, D3DTADDRESS_CLAMP);
  }
  SetVertexShaderCached(nullptr);
  SetFvfCached(kFilterVertexFormat);
  int result = ApplyPixelShader(shader);

  const float tw = static_cast<float>(source->textureWidth);
  const float th = static_cast<float>(source->textureHeight);
  GRAPHHANDLEDATA* sourceRecord = GetGraphRecord(block->passSource, 0);
  // Coordinates are texels over the texture size: for example, imageX 0, left 10 and a 256-wide
  // texture give u0 = 10/256, about 0.039.
  const float u0 = static_cast<float>(sourceRecord->imageX + block->left) / tw;
  const float v0 = static_cast<float>(sourceRecord->imageY + block->top) / th;
  const float u1 = static_cast<float>(sourceRecord->imageX + block->right) / tw;
  const float v1 = static_cast<float>(sourceRecord->imageY + block->bottom) / th;
  float bu0 = 0.0f, bv0 = 0.0f, bu1 = 1.0f, bv1 = 1.0f;
  if (secondTexture != nullptr) {
    const float bw = static_cast<float>(secondTexture->textureWidth);
    const float bh = static_cast<float>(secondTexture->textureHeight);
    // With a blend position, stage 1 reads a result-sized rectangle at (blendX, blendY); otherwise
    // the whole second graphic is stretched over the quad.
    if (block->blendFlag && block->useBlendPosition) {
      bu0 = static_cast<float>(secondRecord->imageX + block->blendX) / bw;
      bv0 = static_cast<float>(secondRecord->imageY + block->blendY) / bh;
      bu1 = static_cast<float>(secondRecord->imageX + block->blendX + block->resultWidth) / bw;
      bv1 = static_cast<float>(secondRecord->imageY + block->blendY + block->resultHeight) / bh;
    } else {
      bu0 = static_cast<float>(secondRecord->imageX) / bw;
      bv0 = static_cast<float>(secondRecord->imageY) / bh;
      bu1 = static_cast<float>(secondRecord->imageX + secondRecord->width) / bw;
      bv1 = static_cast<float>(secondRecord->imageY + secondRecord->height) / bh;
    }
  }
  // The half-texel shift lines Direct3D 9 pixel centres up with texel centres, so each output
  // pixel samples one source texel. With DownScale, a 400-texel source and divisor 4 give a
  // 100-pixel quad.
  const float x0 = static_cast<float>(block->outX) - 0.5f;
  const float y0 = static_cast<float>(block->outY) - 0.5f;
  const float x1 = static_cast<float>(block->outX + (block->right - block->left) / divisor) - 0.5f;
  const float y1 = static_cast<float>(block->outY + (block->bottom - block->top) / divisor) - 0.5f;
  // Triangle-strip order: top left, top right, bottom left, bottom right.
  const FilterVertex quad[4] = {{x0, y0, 0, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, u0, v0, bu0, bv0},
                                {x1, y0, 0, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, u1, v0, bu1, bv0},
                                {x0, y1, 0, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, u0, v1, bu0, bv1},
                                {x1, y1, 0, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, u1, v1, bu1, bv1}};
  // The draw happens only when the pixel shader was applied; the saved shader state and the
  // constants are restored in every case.
  if (result == 0) {
    BeginSceneIfNeeded();
    if (FAILED(Direct3DDevice9_DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(FilterVertex)))) result = -1;
  }
  RestoreUserShaderState(&saved);
  if (registers > 0) ResetShaderConstantRange(cache, kShaderConstantPixelFloat, 1, 0, registers);
  return result;
}

FILTERPIXELS FilterPixelsOf(const BASEIMAGE& image) {
  return FILTERPIXELS{image.Width, image.Height, image.Pitch, static_cast<uint8_t*>(image.Pixels)};
}

namespace {

void ReleaseImages(FilterSaveBlock* block) {
  ReleaseBaseImage(&block->sourceImage);
  ReleaseBaseImage(&block->blendImage);
  ReleaseBaseImage(&block->destImage);
}

}  // namespace

// Software-road inputs: the source rectangle; the blend image, positioned or stretched, for blend
// filters; and the destination image. With fresh set, that image is a new result-sized one,
// otherwise it is read from the destination rectangle so the filter can combine with it. Any
// failure releases all three images.
int PrepareFilterSourceImages(FilterSaveBlock* block, int fresh) {
  const RECT source = {block->left, block->top, block->right, block->bottom};
  int result = ReadFilterGraphImage(block->source, source, &block->sourceImage);
  if (result == 0 && block->blendFlag) {
    GRAPHHANDLEDATA* blend = GetGraphRecord(block->blendGraph, 0);
    const int w = source.right - source.left;
    const int h = source.bottom - source.top;
    if (block->useBlendPosition) {
      // The part of the rectangle the blend graphic does not reach reads as
      // transparent black.
      result = CreateARGB8ColorBaseImage(w, h, &block->blendImage);
      // The blend rectangle is clamped to the blend graphic. With blendX -10, inside.left is 0 and
      // the part is blitted at x 10.
      const RECT inside = {block->blendX < 0 ? 0 : block->blendX, block->blendY < 0 ? 0 : block->blendY,
                           block->blendX + w > blend->width ? blend->width : block->blendX + w,
                           block->blendY + h > blend->height ? blend->height : block->blendY + h};
      BASEIMAGE part = {};
      if (result == 0 && inside.right > inside.left && inside.bottom > inside.top &&
          ReadFilterGraphImage(block->blendGraph, inside, &part) == 0) {
        BltBaseImage(inside.left - block->blendX, inside.top - block->blendY, &part, &block->blendImage);
        ReleaseBaseImage(&part);
      }
    } else {
      // Stretched over the rectangle, nearest texel.
      BASEIMAGE whole = {};
      const RECT all = {0, 0, blend->width, blend->height};
      result = ReadFilterGraphImage(block->blendGraph, all, &whole);
      if (result == 0) result = CreateARGB8ColorBaseImage(w, h, &block->blendImage);
      if (result == 0) {
        const FILTERPIXELS from = FilterPixelsOf(whole);
        const FILTERPIXELS to = FilterPixelsOf(block->blendImage);
        for (int y = 0; y < h; ++y) {
          for (int x = 0; x < w; ++x) {
            // Nearest-texel stretch: for a 64-wide blend graphic and w 128, output columns 0 and 1
            // read column 0, and column 127 reads 63.
            std::memcpy(to.Row(y) + x * 4, from.Row(y * blend->height / h) + (x * blend->width / w) * 4, 4);
          }
        }
      }
      ReleaseBaseImage(&whole);
    }
  }
  if (result == 0) {
    if (fresh) {
      result = CreateARGB8ColorBaseImage(block->resultWidth, block->resultHeight, &block->destImage);
    } else {
      const RECT at = {block->destX, block->destY, block->destX + block->resultWidth,
                       block->destY + block->resultHeight};
      result = ReadFilterGraphImage(block->dest, at, &block->destImage);
    }
  }
  if (result != 0) ReleaseImages(block);
  return result;
}

// The source and blend images are released before the write, and the destination image after it,
// whatever the result.
int WriteFilterResultImage(FilterSaveBlock* block) {
  ReleaseBaseImage(&block->sourceImage);
  ReleaseBaseImage(&block->blendImage);
  const int result = WriteFilterGraphImage(block->dest, block->destImage, block->destX, block->destY);
  ReleaseBaseImage(&block->destImage);
  return result;
}

int GraphFilterBlt(int blendFlag, int source, int blendGraph, int dest, int ratio, int kind, int left, int top,
                   int right, int bottom, int blendX, int blendY, int useBlendPosition, int destX, int destY, ...) {
  va_list args;
  va_start(args, destY);
  const int result = GraphFilterBltV(blendFlag, source, blendGraph, dest, ratio, kind, left, top, right, bottom,
                                     blendX, blendY, useBlendPosition, destX, destY, args);
  va_end(args);
  return result;
}

// The whole graphic is filtered onto itself at (0, 0); the ratio of 0 matters only to blend
// filters.
int GraphFilter(int graph, int kind, ...) {
  int width = 0;
  int height = 0;
  if (GetGraphSize(graph, &width, &height) != 0) return -1;
  va_list args;
  va_start(args, kind);
  const int result = GraphFilterBltV(0, graph, -1, graph, 0, kind, 0, 0, width, height, 0, 0, 0, 0, 0, args);
  va_end(args);
  return result;
}

int GraphFilterRectBlt(int source, int dest, int left, int top, int right, int bottom, int destX, int destY, int kind,
                       ...) {
  va_list args;
  va_start(args, kind);
  // A non-blend call, so the blend graphic, ratio and blend position are unused.
  const int result = GraphFilterBltV(0, source, -1, dest, 0, kind, left, top, right, bottom, 0, 0, 0, destX, destY, args);
  va_end(args);
  return result;
}

int GraphBlendRectBlt(int source, int blendGraph, int dest, int left, int top, int right, int bottom, int blendX,
                      int blendY, int destX, int destY, int ratio, int kind, ...) {
  va_list args;
  va_start(args, kind);
  // Always positions the blend graphic at (blendX, blendY); GraphFilterBlt is the only shown form
  // that stretches it.
  const int result = GraphFilterBltV(1, source, blendGraph, dest, ratio, kind, left, top, right, bottom, blendX,
                                     blendY, 1, destX, destY, args);
  va_end(args);
  return result;
}
