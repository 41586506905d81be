/*
 * Masks drawing with a byte buffer holding one byte per screen pixel. While the mask is active,
 * drawing goes to a mask screen. MaskDrawBegin copies the draw screen's pixels into it.
 * MaskDrawEnd copies the drawn pixels back only where the mask byte is zero, or non-zero under the
 * reverse flag. In hardware mode the buffer reaches an alpha texture through
 * SendMaskBufferToImage, and the copy back is a two-stage, alpha-tested quad. In software mode a
 * memory image is the mask screen and the copy reads the buffer directly. InitMask comes first and
 * CreateMaskScreen before enabling; ReleaseMaskScreen and RestoreMask drop and rebuild the screen
 * objects while the buffer stays.
 */
#include "runtime/graphics/mask.h"

#include <cstring>

#include "runtime/core/core_api.h"
#include "runtime/core/debug_alloc.h"
#include "runtime/core/text_encoding.h"
#include "runtime/graphics/blend_states.h"
#include "runtime/graphics/device_caps.h"
#include "runtime/graphics/device_layer.h"
#include "runtime/graphics/device_resources.h"
#include "runtime/graphics/device_wrappers.h"
#include "runtime/graphics/draw_area.h"
#include "runtime/graphics/draw_screen.h"
#include "runtime/graphics/draw_states.h"
#include "runtime/graphics/screen_mode.h"
#include "runtime/graphics/state_cache.h"
#include "runtime/graphics/vertex_batch.h"
#include "runtime/softrender/memimg.h"

HANDLEMANAGE MaskHandleManage;

namespace {

// The header and the mask picture's fields (64 bytes with 32-bit pointers).
constexpr int kMaskRecordSize = static_cast<int>(sizeof(MASKHANDLEDATA));

// enabled is what the caller asked for; active is enabled with the mask screen made. nesting
// counts open MaskDrawBegin calls, and realSurface is the draw screen saved by the outermost one.
struct MaskState {
  int initialized;
  uint8_t* buffer;
  int pitch;
  int width, height;
  int screenMade;
  int enabled;
  int active;
  int reverse;
  int nesting;
  int pending;
  RECT pendingRect;
  IDirect3DTexture9* imageTexture;
  IDirect3DTexture9* screenTexture;
  IDirect3DSurface9* screenSurface;
  int textureWidth, textureHeight;
  IDirect3DSurface9* realSurface;
  MEMIMG screenImage;
};

MaskState gMask;

// Texture sizes are rounded up to powers of two: 640 gives 1024 and 480 gives 512. An n of 1 or
// less gives 1.
int PowerOfTwoAtLeast(int n) {
  int p = 1;
  while (p < n) p <<= 1;
  return p;
}

// Frees a mask handle's pixels when the handle manager deletes the handle.
int DeleteMaskCallback(HANDLEINFO* info) {
  auto* record = reinterpret_cast<MASKHANDLEDATA*>(info);
  if (record->pixels != nullptr) MemFree(record->pixels);
  record->pixels = nullptr;
  return 0;
}

// The rectangle clipped into the draw area; false when nothing is left.
bool ClipToArea(RECT* r) {
  ClipRect(r, &DrawArea.area);
  return r->left < r->right && r->top < r->bottom;
}

// The depth-stencil follows the new target. The viewport over the draw area is set with the force
// flag raised around it, so it is set again for the new target.
void BindTarget(IDirect3DSurface9* surface) {
  SetRenderTargetCached(surface, 0);
  ApplyDepthStencilForDrawScreen();
  SetStateForceFlag(1);
  SetViewportFromRect(DrawArea.area.left, DrawArea.area.top, DrawArea.area.right, DrawArea.area.bottom);
  SetStateForceFlag(0);
}

// A missing texture format or a failed creation ends the program.
void CreateHardwareScreen() {
  D3DFORMAT colorFormat = DeviceCaps.slotFormat[DeviceCaps.screenDrawableSlot];
  D3DFORMAT alphaFormat = DeviceCaps.slotFormat[kTexFormatAlpha32];
  if (colorFormat == D3DFMT_UNKNOWN) ErrorExit(SJIS("マスク描画用カラーバッファで使用できるテクスチャフォーマットがありませんでした"));
  if (alphaFormat == D3DFMT_UNKNOWN) {
    ErrorExit(SJIS("マスク描画用アルファチャンネルバッファで使用できるテクスチャフォーマットがありませんでした"));
  }
  // Both textures cover the screen rounded up to powers of two; only the top-left, screen-sized
  // part is used.
  gMask.textureWidth = PowerOfTwoAtLeast(gMask.width);
  gMask.textureHeight = PowerOfTwoAtLeast(gMask.height);
  if (FAILED(Direct3DDevice9_CreateTexture(gMask.textureWidth, gMask.textureHeight, 1, D3DUSAGE_DYNAMIC, alphaFormat,
                                           D3DPOOL_DEFAULT, &gMask.imageTexture, nullptr))) {
    ErrorExit(SJIS("マスク用イメージテクスチャの作成に失敗しました"));
  }
  // The mask image starts cleared to zero over the screen's rows, which lets every pixel through
  // until a buffer is sent. The row width uses 4 bytes per pixel when the format is unknown.
  D3DLOCKED_RECT locked = {};
  if (SUCCEEDED(Direct3DTexture9_LockRect(gMask.imageTexture, 0, &locked, nullptr, 0))) {
    const COLORDATA* format = GetD3DFormatColorData(alphaFormat);
    const int rowBytes = gMask.width * (format != nullptr ? format->PixelByte : 4);
    for (int y = 0; y < gMask.height; ++y) std::memset(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, 0, rowBytes);
    Direct3DTexture9_UnlockRect(gMask.imageTexture, 0);
  }
  if (FAILED(Direct3DDevice9_CreateTexture(gMask.textureWidth, gMask.textureHeight, 1, D3DUSAGE_RENDERTARGET,
                                           colorFormat, D3DPOOL_DEFAULT, &gMask.screenTexture, nullptr)) ||
      FAILED(Direct3DTexture9_GetSurfaceLevel(gMask.screenTexture, 0, &gMask.screenSurface))) {
    ErrorExit(SJIS("マスク用スクリーンテクスチャの作成に失敗しました"));
  }
}

// Copies the mask screen back into the draw screen where the mask allows.
void EndSoftware(const RECT& r) {
  // Rows are addressed with 64-bit offsets, so a large y times the pitch cannot overflow an int.
  MEMIMG* dest = GetSoftDrawScreenImage();
  MEMIMG* src = &gMask.screenImage;
  if (dest == nullptr || !CheckValidMemImg(src)) return;
  const int bytes = dest->Base->ColorData->PixelByte;
  for (int y = r.top; y < r.bottom; ++y) {
    const uint8_t* mask = gMask.buffer + static_cast<int64_t>(y) * gMask.pitch;
    uint8_t* d = dest->Pixels + static_cast<int64_t>(y) * dest->Base->Pitch;
    const uint8_t* s = src->Pixels + static_cast<int64_t>(y) * src->Base->Pitch;
    for (int x = r.left; x < r.right; ++x) {
      if ((mask[x] != 0) != (gMask.reverse != 0)) continue;
      std::memcpy(d + x * bytes, s + x * bytes, bytes);
    }
  }
}

// The real draw screen is bound again before the quad so the mask screen's pixels land on it. Z is
// turned off meanwhile so depth cannot reject the copy.
void EndHardware(const RECT& r) {
  BindTarget(gMask.realSurface);
  RenderVertexBuffer(0);
  const DWORD zEnable = StateCache.zEnable;
  SetZEnableCached(0);
  SetDrawTexture(nullptr);
  // Stage 0 brings the drawn pixels, stage 1 the mask as alpha; the alpha
  // test keeps the pixels the mask allows.
  USERBLENDDESCRIPTION d = {};
  d.alphaTestEnable = 1;
  d.alphaRef = 0;
  // Alpha less than or equal to 0 passes, so a zero mask byte lets the pixel through; reversed,
  // only non-zero bytes pass.
  d.alphaFunc = gMask.reverse ? D3DCMP_GREATER : D3DCMP_LESSEQUAL;
  d.alphaBlendEnable = 0;
  d.textureFactor = 0xFFFFFFFFu;
  d.srcBlend = kStateLeave;
  d.destBlend = kStateLeave;
  d.blendOp = kStateLeave;
  d.stageCount = 2;
  d.stages[0] = TEXTURESTAGERECORD{reinterpret_cast<uintptr_t>(gMask.screenTexture), 0, 0, D3DTA_DIFFUSE,
                                   kStateLeave, D3DTOP_SELECTARG1, D3DTA_TEXTURE, kStateLeave, D3DTOP_SELECTARG1};
  d.stages[1] = TEXTURESTAGERECORD{reinterpret_cast<uintptr_t>(gMask.imageTexture), 0, 0, D3DTA_TEXTURE,
                                   kStateLeave, D3DTOP_SELECTARG1, D3DTA_CURRENT, kStateLeave, D3DTOP_SELECTARG1};
  ApplyBlendStates(0, &d, 0);
  // Texture coordinates divide by the power-of-two size: x 320 on a 1024-wide texture is u 0.3125.
  // The half-pixel shift lines Direct3D 9 texels up with pixels.
  const float tw = static_cast<float>(gMask.textureWidth);
  const float th = static_cast<float>(gMask.textureHeight);
  const float xs[2] = {static_cast<float>(r.left), static_cast<float>(r.right)};
  const float ys[2] = {static_cast<float>(r.top), static_cast<float>(r.bottom)};
  VERTEX2DTEX v[4];
  for (int c = 0; c < 4; ++c) {
    const float x = xs[c & 1];
    const float y = ys[c >> 1];
    v[c] = VERTEX2DTEX{x - 0.5f, y - 0.5f, 0.0f, 1.0f, 0xFFFFFFFFu, x / tw, y / th};
  }
  BeginSceneIfNeeded();
  DrawQuadPrepared(v);
  // Flagged dirty so the next normal draw sets its own states again over the mask's.
  FlagDrawStatesDirty();
  // Z comes back on only when the saved value was 1; any other saved value turns it off.
  SetZEnableCached(static_cast<int>(zEnable == 1 ? 1 : 0));
  // Drawing continues into the mask screen afterwards.
  BindTarget(gMask.screenSurface);
}

}  // namespace

// Returns -1 when already initialised.
int InitMask() {
  if (gMask.initialized) return -1;
  InitHandleManager(&MaskHandleManage, kHandleKindMask, kMaskRecordSize, kMaxMaskHandles, nullptr, DeleteMaskCallback,
                    SJIS("マスク"));
  gMask.initialized = 1;
  return 0;
}

// The mask is disabled first, so in hardware mode the draw screen is bound again before the mask
// screen is released. Returns -1 when not initialised.
int EndMask() {
  if (!gMask.initialized) return -1;
  SetMaskEnable(0);
  ReleaseMaskScreen();
  if (gMask.buffer != nullptr) MemFree(gMask.buffer);
  gMask.buffer = nullptr;
  DeleteAllHandles(&MaskHandleManage, nullptr);
  TermHandleManager(&MaskHandleManage);
  gMask.initialized = 0;
  return 0;
}

// A flag of 0 does nothing. The buffer is made once at the screen size of that call and kept by
// later calls. Its pitch rounds the width up to a multiple of 4, so 638 becomes 640. Returns -1
// only when the buffer cannot be allocated; failures of the screen objects end the program.
int CreateMaskScreen(int flag) {
  if (!flag) return 0;
  GetScreenState(&gMask.width, &gMask.height, nullptr);
  if (gMask.buffer == nullptr) {
    gMask.pitch = (gMask.width + 3) & ~3;
    gMask.buffer = static_cast<uint8_t*>(MemCalloc(static_cast<size_t>(gMask.pitch) * gMask.height));
    if (gMask.buffer == nullptr) return -1;
  }
  // Screen objects already there are kept, so a rebuild after ReleaseMaskScreen makes only what is
  // missing.
  if (IsHardwareMode()) {
    if (gMask.screenTexture == nullptr) CreateHardwareScreen();
  } else if (!CheckValidMemImg(&gMask.screenImage)) {
    if (InitMemImg(&gMask.screenImage, gMask.width, gMask.height, -1) != 0) {
      ErrorExit(SJIS("マスク用 MEMIMG の作成に失敗しました"));
    }
  }
  gMask.screenMade = 1;
  return 0;
}

// Drops the device objects and the memory image and clears active. The buffer and the enabled flag
// stay for RestoreMask to rebuild from.
int ReleaseMaskScreen() {
  auto release = [](auto** object) {
    if (*object != nullptr) ComRelease(*object);
    *object = nullptr;
  };
  release(&gMask.screenSurface);
  release(&gMask.screenTexture);
  release(&gMask.imageTexture);
  if (CheckValidMemImg(&gMask.screenImage)) ReleaseMemImg(&gMask.screenImage);
  gMask.screenMade = 0;
  gMask.active = 0;
  return 0;
}

// Returns -1 until the buffer exists. A pending mask rectangle is finished first, while the old
// target is still bound.
int SetMaskEnable(int flag) {
  if (!gMask.initialized || gMask.buffer == nullptr) return -1;
  if (gMask.pending && gMask.active) FinishPendingMaskRect();
  gMask.enabled = flag ? 1 : 0;
  // Enabling before CreateMaskScreen only records the request; active stays 0.
  gMask.active = gMask.enabled && gMask.screenMade ? 1 : 0;
  if (IsHardwareMode()) {
    // Queued vertices are drawn first so they reach the target they were queued for.
    RenderVertexBuffer(0);
    if (IsD3DDeviceValid()) BindTarget(gMask.active ? gMask.screenSurface : GetDrawScreenSurface());
    FlagDrawStatesDirty();
  } else {
    // In software mode the software renderer's target is switched instead.
    SetSoftDrawTarget(gMask.active ? &gMask.screenImage : GetSoftDrawScreenImage());
  }
  return 0;
}

int GetMaskEnable() { return gMask.enabled; }

// Read when MaskDrawEnd copies back, so it applies to every rectangle ended after the change.
int SetMaskReverseEffectFlag(int flag) {
  gMask.reverse = flag ? 1 : 0;
  return 0;
}

int IsMaskDrawActive() { return gMask.active; }
int IsMaskScreenMade() { return gMask.screenMade; }

// The caller writes into this buffer directly. In hardware mode the writes reach drawing only
// after SendMaskBufferToImage.
uint8_t* GetMaskBuffer(int* pitch) {
  if (pitch != nullptr) *pitch = gMask.pitch;
  return gMask.buffer;
}

// In software mode there is nothing to send, because the buffer is read at MaskDrawEnd. Returns -1
// without a buffer, a texture, a valid device or a known format.
int SendMaskBufferToImage() {
  if (gMask.buffer == nullptr) return -1;
  if (!IsHardwareMode()) return 0;
  if (gMask.imageTexture == nullptr || !IsD3DDeviceValid()) return -1;
  // Queued vertices are drawn before the texture they may use is rewritten.
  RenderVertexBuffer(0);
  const COLORDATA* format = GetD3DFormatColorData(DeviceCaps.slotFormat[kTexFormatAlpha32]);
  D3DLOCKED_RECT locked = {};
  if (format == nullptr || FAILED(Direct3DTexture9_LockRect(gMask.imageTexture, 0, &locked, nullptr, 0))) return -1;
  for (int y = 0; y < gMask.height; ++y) {
    uint8_t* row = static_cast<uint8_t*>(locked.pBits) + static_cast<int64_t>(y) * locked.Pitch;
    const uint8_t* mask = gMask.buffer + static_cast<int64_t>(y) * gMask.pitch;
    for (int x = 0; x < gMask.width; ++x) {
      // Each byte becomes the alpha of a black pixel in the alpha format.
      const uint32_t value = GetColorValue(format, 0, 0, 0, mask[x]);
      std::memcpy(row + x * format->PixelByte, &value, format->PixelByte);
    }
  }
  Direct3DTexture9_UnlockRect(gMask.imageTexture, 0);
  return 0;
}

// Only the outermost of nested calls acts. nesting is counted even when the clipped rectangle is
// empty or the device is invalid, so each call still needs its MaskDrawEnd.
int MaskDrawBegin(int x1, int y1, int x2, int y2) {
  if (++gMask.nesting > 1) return 0;
  RECT r = {x1, y1, x2, y2};
  if (!ClipToArea(&r)) return 0;
  if (!IsHardwareMode()) {
    MEMIMG* screen = GetSoftDrawScreenImage();
    // The mask screen starts with the draw screen's pixels over r, so pixels left undrawn copy
    // back unchanged.
    if (screen != nullptr && CheckValidMemImg(&gMask.screenImage)) BltMemImg(&gMask.screenImage, screen, &r, r.left, r.top);
    return 0;
  }
  if (!IsD3DDeviceValid()) return 0;
  RenderVertexBuffer(0);
  gMask.realSurface = GetDrawScreenSurface();
  // StretchRect runs outside a scene, so a begun scene is ended first.
  EndSceneIfBegun();
  Direct3DDevice9_StretchRect(gMask.realSurface, &r, gMask.screenSurface, &r, D3DTEXF_NONE);
  return 0;
}

// Only the call that brings nesting to 0 copies back. Begin, begin, end leaves nesting at 1 and
// returns; the second end copies. nesting never goes below 0.
int MaskDrawEnd(int x1, int y1, int x2, int y2) {
  if (gMask.nesting > 0 && --gMask.nesting > 0) return 0;
  gMask.pending = 0;
  RECT r = {x1, y1, x2, y2};
  if (!ClipToArea(&r)) return 0;
  if (!IsHardwareMode()) {
    EndSoftware(r);
    return 0;
  }
  if (!IsD3DDeviceValid() || gMask.realSurface == nullptr) return 0;
  EndHardware(r);
  return 0;
}

// nesting is set to 1 so that MaskDrawEnd's decrement reaches 0 and the copy back runs over the
// whole draw area.
int FinishPendingMaskRect() {
  if (!gMask.pending) return 0;
  gMask.pending = 0;
  if (!gMask.active) return 0;
  gMask.nesting = 1;
  return MaskDrawEnd(DrawArea.area.left, DrawArea.area.top, DrawArea.area.right, DrawArea.area.bottom);
}

// Rebuilds only when a buffer was made, and binds the mask screen again when the mask is enabled.
int RestoreMask() {
  if (!gMask.initialized) return -1;
  if (gMask.buffer != nullptr) {
    CreateMaskScreen(1);
    if (gMask.enabled) SetMaskEnable(1);
  }
  return 0;
}

// The mask starts enabled but inactive until SetMaskEnable binds it.
void ResetMaskSettings() {
  gMask.enabled = 1;
  gMask.active = 0;
  gMask.nesting = 0;
  gMask.pending = 0;
}

// Null while the mask is not active.
IDirect3DSurface9* GetMaskScreenSurface() { return gMask.active ? gMask.screenSurface : nullptr; }
MEMIMG* GetMaskScreenImage() { return gMask.active ? &gMask.screenImage : nullptr; }
