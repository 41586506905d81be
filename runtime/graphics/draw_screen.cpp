/*
 * Tracks which screen or graphic receives drawing and routes drawing to it. SetDrawScreen
 * validates the target, retargets either the device render target or the software image, and
 * resets the draw area and camera for the new size. The module-wide gDrawScreen holds the target,
 * the background colour, the software target and blend images, the extra render-target slots and
 * the flip flags. Clearing, flipping and copying from the screen into graphics all read the
 * current target from it. InitDeviceDrawStates and ReapplyDeviceDrawStates write device states
 * from the stored settings.
 */
#include "runtime/graphics/draw_screen.h"

#include "runtime/core/log.h"
#include "runtime/core/main_window.h"
#include "runtime/core/message_pump.h"
#include "runtime/core/startup.h"
#include "runtime/graphics/blend_states.h"
#include "runtime/graphics/camera.h"
#include "runtime/graphics/device_caps.h"
#include "runtime/graphics/device_layer.h"
#include "runtime/graphics/device_resources.h"
#include "runtime/graphics/device_wrappers.h"
#include "runtime/graphics/draw_area.h"
#include "runtime/graphics/draw_settings.h"
#include "runtime/graphics/draw_states.h"
#include "runtime/graphics/graph_handle.h"
#include "runtime/graphics/graph_transfer.h"
#include "runtime/graphics/graphics_api.h"
#include "runtime/graphics/graphics_wait.h"
#include "runtime/graphics/lights.h"
#include "runtime/graphics/mask.h"
#include "runtime/graphics/screen_mode.h"
#include "runtime/graphics/state_cache.h"
#include "runtime/graphics/vertex_batch.h"
#include "runtime/softrender/memimg.h"

namespace {

// renderTargets holds one handle per extra slot, 0 when empty; slot 0 is the draw screen itself.
struct DrawScreenState {
  int screen = kDrawScreenBack;
  int red = 0;
  int green = 0;
  int blue = 0;
  MEMIMG* softTarget = nullptr;
  MEMIMG* softBlend = nullptr;
  int renderTargets[kMaxSimultaneousRenderTargets] = {};
  // flipping is set for the duration of ScreenFlipCore; a non-zero consoleGuard makes a flip
  // return 0 at once.
  int flipping = 0;
  int consoleGuard = 0;
};

DrawScreenState gDrawScreen;

// The four fixed screen values; anything else is checked as a graphic handle.
bool IsScreenValue(int h) {
  return h == kDrawScreenBack || h == kDrawScreenFront || h == kDrawScreenOther1 || h == kDrawScreenOther2;
}

// A non-negative value with a known graphic size gives that size; otherwise the screen size is
// used, so an unknown handle falls back to the screen.
void ScreenSizeOf(int h, int* width, int* height) {
  *width = 0;
  *height = 0;
  if (h >= 0 && GetGraphSize(h, width, height) == 0) return;
  GetScreenState(width, height, nullptr);
}

// A graphic renders into its first texture's multisample surface when it has one, else into its
// plain surface. Software graphics and graphics without textures give null.
IDirect3DSurface9* SurfaceOfGraph(GRAPHHANDLEDATA* record) {
  if (record == nullptr || record->orig->request.software || record->orig->textureCount < 1) return nullptr;
  const GRAPHTEXTURE& t = record->orig->textures[0];
  return t.multiSampleSurface != nullptr ? t.multiSampleSurface : t.surface;
}

// Resolves each multisampled texture of a graphic; negative or unknown handles and software
// graphics do nothing.
void ResolveIfMultiSampled(int h) {
  GRAPHHANDLEDATA* record = h >= 0 ? GetGraphRecord(h, 0) : nullptr;
  if (record == nullptr || record->orig->request.software) return;
  for (int i = 0; i < record->orig->textureCount; ++i) {
    if (record->orig->textures[i].multiSampleSurface != nullptr) ResolveMultiSampleSurface(&record->orig->textures[i]);
  }
}

// The screens' own surface: the sub back buffer once drawing moved there.
IDirect3DSurface9* GetDrawScreenSurfaceOf(int) {
  return GetSubBackBuffer() != nullptr ? GetSubBackBuffer() : GetBackBufferSurface();
}

int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

}  // namespace

int SetDrawScreen(int h) {
  if (!IsGraphicsInitialized()) return -1;
  GraphicsWaitWindowActive();
  GRAPHHANDLEDATA* record = nullptr;
  // A graphic target must be drawable. In software mode without a mask screen, a graphic whose
  // image uses alpha is refused.
  if (!IsScreenValue(h)) {
    record = GetGraphRecord(h, 0);
    if (record == nullptr || !record->orig->request.drawable) return -1;
    if (!IsHardwareMode() && !IsMaskScreenMade() && record->orig->softImage.Base != nullptr &&
        record->orig->softImage.Base->UseAlpha) {
      return -1;
    }
  }
  // The mask is switched off for the switch and re-enabled at the end only if it was on.
  const int maskWasOn = GetMaskEnable();
  SetMaskEnable(0);
  const int previous = gDrawScreen.screen;
  int oldWidth = 0;
  int oldHeight = 0;
  // The sizes of the old and new targets decide whether the saved requested area is kept.
  ScreenSizeOf(previous, &oldWidth, &oldHeight);
  gDrawScreen.screen = h;
  int width = 0;
  int height = 0;
  ScreenSizeOf(h, &width, &height);

  if (IsHardwareMode()) {
    if (IsD3DDeviceValid()) {
      // Pending vertices are drawn and the scene ended before the target changes, so they land on
      // the old target; the old target is then resolved if it is multisampled.
      RenderVertexBuffer(0);
      EndSceneIfBegun();
      FlagDrawStatesDirty();
      ResolveIfMultiSampled(previous);
      // Target priority: the mask screen surface, then the graphic's surface, then the draw screen
      // surface.
      IDirect3DSurface9* target = GetMaskScreenSurface();
      if (target == nullptr) target = record != nullptr ? SurfaceOfGraph(record) : nullptr;
      if (target == nullptr) target = GetDrawScreenSurface();
      SetRenderTargetCached(target, 0);
      ApplyDepthStencilForDrawScreen();
    }
  } else {
    MEMIMG* mask = GetMaskScreenImage();
    // In software mode the mask image, when present, is the target.
    gDrawScreen.softTarget = mask != nullptr ? mask : GetSoftDrawScreenImage();
  }
  StartFlipTimer(h == kDrawScreenFront ? 1 : 0);
  // A size change resets the area to the whole new target; for example, switching from 640x480 to
  // a 256x256 graphic gives (0, 0, 256, 256). Equal sizes reapply the last requested area.
  if (width != oldWidth || height != oldHeight) {
    SetDrawAreaAndProjection(0, 0, width, height);
  } else {
    SetDrawAreaAndProjection(DrawArea.requested.left, DrawArea.requested.top, DrawArea.requested.right,
                             DrawArea.requested.bottom);
  }
  ResetCameraForScreen(width, height);
  if (maskWasOn) SetMaskEnable(1);
  return 0;
}

int GetDrawScreen() { return gDrawScreen.screen; }

int SetRenderTargetGraph(int slot, int h) {
  // Valid slots run up to the device's target count, with at least 1; slot 0 goes through
  // SetDrawScreen.
  if (slot < 0 || slot >= (DeviceCaps.simultaneousRenderTargets > 0 ? DeviceCaps.simultaneousRenderTargets : 1)) {
    return -1;
  }
  if (slot == 0) return SetDrawScreen(h);
  if (gDrawScreen.renderTargets[slot] == h) return 0;
  if (!IsHardwareMode() || DeviceCaps.simultaneousRenderTargets < 2 || !IsD3DDeviceValid()) return -1;
  RenderVertexBuffer(0);
  EndSceneIfBegun();
  // An empty slot (0) is passed as -1, which ResolveIfMultiSampled ignores.
  ResolveIfMultiSampled(gDrawScreen.renderTargets[slot] != 0 ? gDrawScreen.renderTargets[slot] : -1);
  GRAPHHANDLEDATA* record = GetGraphRecord(h, 0);
  // An unknown handle clears and unbinds the slot; a known handle must be drawable.
  if (record != nullptr) {
    if (!record->orig->request.drawable) return -1;
    gDrawScreen.renderTargets[slot] = h;
    SetRenderTargetCached(SurfaceOfGraph(record), slot);
    return 0;
  }
  gDrawScreen.renderTargets[slot] = 0;
  SetRenderTargetCached(nullptr, slot);
  return 0;
}

int GetRenderTargetGraph(int slot) {
  // Out-of-range slots read as 0.
  return slot >= 0 && slot < kMaxSimultaneousRenderTargets ? gDrawScreen.renderTargets[slot] : 0;
}

int ClearDrawScreen(const RECT* rect) {
  FinishPendingMaskRect();
  // A rectangle with a negative left or top clears the whole screen instead.
  if (rect != nullptr && (rect->left < 0 || rect->top < 0)) rect = nullptr;
  int width = 0;
  int height = 0;
  ScreenSizeOf(gDrawScreen.screen, &width, &height);
  if (IsHardwareMode()) {
    // An invalid or lost device makes the clear do nothing and return 0.
    if (!IsD3DDeviceValid() || Direct3DDevice9_TestCooperativeLevel() != D3D_OK) return 0;
    RenderVertexBuffer(0);
    EndSceneIfBegun();
    IDirect3DSurface9* surface = GetDrawScreenSurface();
    // With the mask active, the draw screen surface is bound for the clear and the mask surface is
    // rebound afterwards.
    const bool masked = IsMaskDrawActive() && GetMaskScreenSurface() != nullptr;
    if (masked) SetRenderTargetCached(surface, 0);
    // The viewport widens to the whole target for the clear and returns to the draw area
    // afterwards.
    SetViewportFromRect(0, 0, width, height);
    // Background colour as 0x00RRGGBB, with alpha 0.
    const D3DCOLOR color = (static_cast<DWORD>(gDrawScreen.red) << 16) | (static_cast<DWORD>(gDrawScreen.green) << 8) |
                           static_cast<DWORD>(gDrawScreen.blue);
    DWORD flags = D3DCLEAR_TARGET;
    // Depth is cleared to 1.0 and stencil to 0, and only when a depth buffer exists.
    if (GetZBufferSurface() != nullptr) flags |= D3DCLEAR_ZBUFFER;
    if (rect != nullptr) {
      const D3DRECT r = {rect->left, rect->top, rect->right, rect->bottom};
      Direct3DDevice9_Clear(1, &r, flags, color, 1.0f, 0);
    } else {
      Direct3DDevice9_Clear(0, nullptr, flags, color, 1.0f, 0);
    }
    if (masked) SetRenderTargetCached(GetMaskScreenSurface(), 0);
    SetViewportFromRect(DrawArea.area.left, DrawArea.area.top, DrawArea.area.right, DrawArea.area.bottom);
    return 0;
  }
  MEMIMG* image = GetSoftDrawScreenImage();
  if (image == nullptr || !CheckValidMemImg(image)) return 0;
  // The software clear converts the background colour to the image's pixel format.
  const uint32_t value = GetColorValue(image->Base->ColorData, gDrawScreen.red, gDrawScreen.green, gDrawScreen.blue, 0);
  FillMemImgRect(image, rect, value);
  return 0;
}

int ScreenFlip() { return ScreenFlipCore(nullptr); }

int ScreenFlipCore(const RECT* rect) {
  if (gDrawScreen.consoleGuard) return 0;
  // The pump's inactive wait reads the flag: drawing inside the flip must
  // not stop it.
  gDrawScreen.flipping = 1;
  SetScreenFlipInProgress(1);
  auto done = [](int result) {
    gDrawScreen.flipping = 0;
    SetScreenFlipInProgress(0);
    return result;
  };
  // done clears both flip flags on every return; an uninitialized library or an end request gives
  // -1.
  if (!IsLibraryInitialized() || GetEndRequestFlag()) return done(-1);
  FinishPendingMaskRect();
  // The log console's lines are drawn over the frame by the font part once
  // it carries the console's drawing; until then nothing is drawn here.
  PresentToWindow(rect);
  return done(0);
}

int ScreenFlipSystem() {
  // In full-screen mode on the device, drawing moves to the sub back buffer before presenting.
  if (!GetWindowModeFlag() && IsHardwareMode()) UseSubBackBuffer();
  return ScreenFlipCore(nullptr);
}

int IsScreenFlipping() { return gDrawScreen.flipping; }

int BltScreenToGraph(int source, int x1, int y1, int x2, int y2, int destX, int destY, int graph) {
  GRAPHHANDLEDATA* dest = GetGraphRecord(graph, 0);
  if (dest == nullptr) return -1;
  RenderVertexBuffer(0);
  EndSceneIfBegun();
  GRAPHHANDLEDATA* src = GetGraphRecord(source, 0);
  int width = 0;
  int height = 0;
  ScreenSizeOf(gDrawScreen.screen, &width, &height);
  // The source rectangle must be non-empty, lie inside the current draw screen and fit at (destX,
  // destY) in the graphic; for example, a 64x64 graphic refuses (0, 0, 32, 32) at destX 40.
  if (x1 < 0 || x1 >= x2 || x2 > width || y1 < 0 || y1 >= y2 || y2 > height) return -1;
  if (dest->width < destX + (x2 - x1) || dest->height < destY + (y2 - y1)) return -1;
  const RECT rect = {x1, y1, x2, y2};
  // There are three paths. A software destination copies between memory images, a drawable device
  // graphic uses StretchRect without filtering, and other device graphics copy through a locked
  // surface.
  if (dest->orig->request.software) {
    const MEMIMG* from = src != nullptr ? &src->softView : GetSoftScreenImage();
    BltMemImg(&dest->softView, from, &rect, destX, destY);
    return 0;
  }
  if (!IsD3DDeviceValid()) return -1;
  if (dest->orig->request.drawable) {
    IDirect3DSurface9* from = src != nullptr ? SurfaceOfGraph(src) : GetDrawScreenSurfaceOf(kDrawScreenBack);
    // The destination is offset by the graphic's imageX and imageY inside its texture.
    const RECT to = {dest->imageX + destX, dest->imageY + destY, dest->imageX + destX + x2 - x1,
                     dest->imageY + destY + y2 - y1};
    Direct3DDevice9_StretchRect(from, &rect, dest->orig->textures[0].surface, &to, D3DTEXF_NONE);
    return 0;
  }
  BASEIMAGE locked = {};
  // When no source graphic was found, -2 is passed in place of the handle.
  if (CreateBackBufferLockSurfaces(&rect, &locked, src != nullptr ? source : -2, 1, 0) != 0) return -1;
  const RECT whole = {0, 0, x2 - x1, y2 - y1};
  const int result = BltBaseImageToGraphCore(graph, nullptr, nullptr, nullptr, &whole, destX, destY, 0, &locked,
                                             nullptr, dest->orig->request.blendImage, 0, 0, 0);
  ReleaseBackBufferLockSurface();
  return result;
}

int GetDrawScreenGraph(int x1, int y1, int x2, int y2, int graph) {
  GRAPHHANDLEDATA* record = GetGraphRecord(graph, 0);
  // The graphic's size must equal the rectangle's size; the copy lands at (0, 0).
  if (record == nullptr || record->width != x2 - x1 || record->height != y2 - y1) return -1;
  return BltScreenToGraph(gDrawScreen.screen, x1, y1, x2, y2, 0, 0, graph);
}

int SetBackgroundColor(int red, int green, int blue) {
  // Each channel is clamped to 0..255.
  gDrawScreen.red = Clamp255(red);
  gDrawScreen.green = Clamp255(green);
  gDrawScreen.blue = Clamp255(blue);
  return 0;
}

int GetBackgroundColor(int* red, int* green, int* blue) {
  *red = gDrawScreen.red;
  *green = gDrawScreen.green;
  *blue = gDrawScreen.blue;
  return 0;
}

MEMIMG* GetSoftDrawTarget() { return gDrawScreen.softTarget; }
void SetSoftDrawTarget(MEMIMG* image) { gDrawScreen.softTarget = image; }
void SetSoftBlendImage(MEMIMG* image) { gDrawScreen.softBlend = image; }
MEMIMG* GetSoftBlendImage() { return gDrawScreen.softBlend; }

MEMIMG* GetSoftDrawScreenImage() {
  // A software graphic target gives its memory view; anything else gives the screen image.
  GRAPHHANDLEDATA* record = gDrawScreen.screen >= 0 ? GetGraphRecord(gDrawScreen.screen, 0) : nullptr;
  if (record != nullptr && record->orig->request.software) return &record->softView;
  return GetSoftScreenImage();
}

IDirect3DSurface9* GetDrawScreenSurface() {
  // A device graphic target gives its surface; anything else gives the screen's own surface.
  GRAPHHANDLEDATA* record = gDrawScreen.screen >= 0 ? GetGraphRecord(gDrawScreen.screen, 0) : nullptr;
  IDirect3DSurface9* surface = SurfaceOfGraph(record);
  if (surface != nullptr) return surface;
  return GetDrawScreenSurfaceOf(kDrawScreenBack);
}

int InitDeviceDrawStates() {
  PrefillVertexBatch();
  if (!IsD3DDeviceValid()) return 0;
  ResetStateCache();
  ForgetCachedRenderTargets();
  // The force flag makes the cached setters write even where the freshly reset cache matches.
  SetStateForceFlag(1);
  for (int s = 0; s < kDrawSettingSamplers; ++s) {
    // Each sampler's address mode uses the stored setting, with 0 meaning clamp.
    SetTextureAddressModeU(s, DrawSettings.addressU[s] != 0 ? DrawSettings.addressU[s] : static_cast<int>(D3DTADDRESS_CLAMP));
    SetTextureAddressModeV(s, DrawSettings.addressV[s] != 0 ? DrawSettings.addressV[s] : static_cast<int>(D3DTADDRESS_CLAMP));
    SetTextureAddressModeW(s, DrawSettings.addressW[s] != 0 ? DrawSettings.addressW[s] : static_cast<int>(D3DTADDRESS_CLAMP));
  }
  SetSamplerFilterState(DrawSettings.drawMode);
  SetCullModeCached(0);
  SetLightingCached(1);
  SetShadeModeCached(D3DSHADE_FLAT);
  SetRenderStateCached(D3DRS_DITHERENABLE, FALSE);
  SetSpecularCached(1);
  SetRenderStateCached(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
  SetRenderStateCached(D3DRS_NORMALIZENORMALS, TRUE);
  SetFogEnableCached(0);
  SetFogModeCached(0);
  SetFogColorCached(0);
  SetFogStartEndCached(0.0f, 1.0f);
  // The device's own defaults, written so that the caches (and the shader
  // constants of lit drawing) know them.
  SetFogDensityCached(1.0f);
  SetAmbientCached(0);
  WriteDeviceDefaultWorldMatrix();
  SetStateForceFlag(0);
  // Reads the device's material into Lights, then derives the diffuse colour.
  Direct3DDevice9_GetMaterial(&Lights.material);
  DrawSettings.diffuseColor = GetDrawDiffuseColor();
  ReapplyAllDeviceStates();
  // A scene is begun before the draw and blend states are applied, and the batch is flushed at the
  // end.
  if (IsD3D9ObjectValid()) BeginSceneIfNeeded();
  ApplyDrawStates(nullptr, nullptr, 0);
  if (StateCache.blendStatesDirty || StateCache.texturesDirty) ApplyBlendStates(0, nullptr, 0);
  RenderVertexBuffer(0);
  return 0;
}

int ReapplyDeviceDrawStates() {
  if (!IsD3DDeviceValid()) return -1;
  SetStateForceFlag(1);
  // Rewrites only the U and V address modes. The matrices come from the stored camera, and the
  // viewport and scissor from the stored draw area.
  SetRenderStateCached(D3DRS_DITHERENABLE, FALSE);
  RestoreCachedDeviceStates();
  for (int s = 0; s < kDrawSettingSamplers; ++s) {
    SetTextureAddressModeU(s, DrawSettings.addressU[s] != 0 ? DrawSettings.addressU[s] : static_cast<int>(D3DTADDRESS_CLAMP));
    SetTextureAddressModeV(s, DrawSettings.addressV[s] != 0 ? DrawSettings.addressV[s] : static_cast<int>(D3DTADDRESS_CLAMP));
  }
  SetSamplerFilterState(DrawSettings.drawMode);
  ApplyFogStates();
  ForceLightsRewrite();
  SetWorldMatrix(&Camera.world);
  SetViewMatrix(&Camera.view);
  SetProjectionMatrix(&Camera.deviceProjection);
  Lights.materialPending = 1;
  ApplyPendingMaterial();
  SetViewportFromRect(DrawArea.area.left, DrawArea.area.top, DrawArea.area.right, DrawArea.area.bottom);
  SetScissorRectCached(&DrawArea.area);
  // Blend and texture states are marked dirty so that ApplyBlendStates writes them all.
  StateCache.blendStatesDirty = 1;
  StateCache.texturesDirty = 1;
  ApplyBlendStates(0, nullptr, 0);
  SetStateForceFlag(0);
  return 0;
}

void ResetDrawScreenSetting() {
  // Setting the stored screen to the back screen first makes the size comparison use the back
  // screen's size; afterwards the area is set to the whole front screen in any case.
  gDrawScreen.screen = kDrawScreenBack;
  SetDrawScreen(kDrawScreenFront);
  int width = 0;
  int height = 0;
  ScreenSizeOf(kDrawScreenFront, &width, &height);
  SetDrawAreaAndProjection(0, 0, width, height);
}
