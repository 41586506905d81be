/*
 * Brings the device in line with DrawSettings before each hardware draw, and writes the cached
 * states to the device again after a restore. ApplyDrawStates works through the flags word of one
 * draw, calling the state-cache setters, and records its arguments in gDraw. FlagDrawStatesDirty
 * and ForgetLastDrawStateArgs clear that record. Render targets are cached per slot here rather
 * than in StateCache. ReapplyAllDeviceStates sets the force flag for its whole run, which makes
 * SetRenderTargetCached write even a surface it already holds.
 */
#include "runtime/graphics/draw_states.h"

#include "runtime/graphics/blend_states.h"
#include "runtime/graphics/device_caps.h"
#include "runtime/graphics/device_layer.h"
#include "runtime/graphics/device_wrappers.h"
#include "runtime/graphics/draw_settings.h"
#include "runtime/graphics/graph_handle.h"
#include "runtime/graphics/lights.h"
#include "runtime/graphics/programmable_stage.h"
#include "runtime/graphics/shader_constant_cache.h"
#include "runtime/graphics/state_cache.h"
#include "runtime/graphics/vertex_batch.h"

namespace {

// Slots 0..15. SetRenderTargetCached rejects any other index.
constexpr int kMaxRenderTargets = 16;
// Marks a state-cache entry whose device value is not known.
constexpr DWORD kUnknownState = 0xFFFFFFFFu;
// The stage argument of the texture-transform setter for stages 0 to 3.
constexpr int kAllFirstStages = -1;

struct DrawStateGlobals {
  IDirect3DSurface9* renderTargets[kMaxRenderTargets];
  // Separates a slot deliberately set to null (known, null surface) from a slot never set since
  // the last forget.
  int renderTargetKnown[kMaxRenderTargets];
  const GRAPHORIG* lastDescription;
  IDirect3DBaseTexture9* lastTexture;
  int lastFlags;
  int lastValid;
};

DrawStateGlobals gDraw;

// For example, Known(kUnknownState, D3DCMP_LESSEQUAL) gives D3DCMP_LESSEQUAL, and any known value
// passes through unchanged.
DWORD Known(DWORD cached, DWORD fallback) { return cached == kUnknownState ? fallback : cached; }

// With depth off, only the write flag is switched off, and only when the cache says it is on. The
// function and bias are left as they are.
void ApplyZ(const ZBUFFERSET& set) {
  if (set.enable) {
    SetZEnableCached(1);
    SetZWriteCached(set.writeEnable);
    SetZFuncCached(set.func);
    SetDepthBiasCached(set.depthBias);
    return;
  }
  SetZEnableCached(0);
  if (StateCache.zWrite != 0) SetZWriteCached(0);
}

// Uploads again, for each constant kind, the merged register range the cache holds, so the device
// gets the constants it had before a restore.
void WriteShaderConstantsAgain() {
  ShaderConstantCache* cache = GetShaderConstantCache();
  for (int kind = 0; kind < kShaderConstantKinds; ++kind) {
    UploadShaderConstantRange(nullptr, 0, cache, kind, cache->merged[kind].registerCount);
  }
}

}  // namespace

void ApplyDrawStates(const GRAPHORIG* description, IDirect3DBaseTexture9* texture, int flags) {
  // Without a valid device nothing is changed and the last arguments are not recorded.
  if (!IsD3DDeviceValid()) return;
  if (!(flags & kDrawKeepShaders)) {
    if (StateCache.vertexShaderSet) {
      // The queued vertices are flushed before the vertex shader is removed.
      RenderVertexBuffer(0);
      Direct3DDevice9_SetVertexShader(nullptr);
      ForgetCachedVertexShaderState();
    }
    // A pixel shader of someone else's goes; the runtime's own base shader
    // stays for the blend states to keep or change.
    if (StateCache.pixelShaderSet && !IsBasePixelShaderSet()) SetPixelShaderCached(nullptr, 0);
  }
  if ((flags & kDrawLighting) && GetUseLighting()) {
    // The lights reach the fixed-function vertex stages, which light 3-D
    // drawing with programmable shaders too; applying them also chooses the
    // base 3-D shader pair again.
    ApplyLights();
    ApplyPendingMaterial();
    SetDiffuseFromVertexCached(DrawSettings.diffuseFromVertex);
    SetSpecularFromVertexCached(DrawSettings.specularFromVertex);
  } else {
    // Lighting is switched off only if the cache says it is on. The programmable stage still
    // updates its lighting shader index for the unlit case.
    if (StateCache.lighting != 0) SetLightingCached(0);
    RuntimeProgrammableStage().updateLightingShaderIndex();
  }
  // Specular needs both the draw's flag and the global switch to be clear of specularOff.
  SetSpecularCached((flags & kDrawSpecular) && !DrawSettings.specularOff ? 1 : 0);
  // kDraw3dZ chooses the 3-D depth set. Every other draw uses the 2-D one.
  ApplyZ((flags & kDraw3dZ) ? DrawSettings.z3d : DrawSettings.z2d);
  SetRenderStateCached(D3DRS_FILLMODE, static_cast<DWORD>(DrawSettings.fillMode));
  if (flags & kDrawUserFog) {
    SetFogEnableCached(DrawSettings.fogEnable);
  } else if (StateCache.fogEnable != 0) {
    SetFogEnableCached(0);
  }

  if (!(flags & kDrawKeepTextureStates)) {
    // For example, a texture with an alpha channel, no blend and nearest filtering gives
    // alphaChannel 1. A texture with only an alpha test under the same settings gives colorKey 1.
    // Bilinear filtering without kDrawKeepTransparencyKind, or any other blend mode, forces
    // alphaChannel 1 instead of the colour key. Without kDrawTransparent, or for shapes, both stay
    // 0.
    int alphaChannel = 0;
    int colorKey = 0;
    if (texture != nullptr && description != nullptr && (flags & kDrawTransparent) &&
        (description->request.alphaChannel || description->request.alphaTest)) {
      const int mode = DrawSettings.blendMode;
      if ((mode == kBlendModeNone || mode == kBlendModeDestKept) &&
          ((flags & kDrawKeepTransparencyKind) || DrawSettings.drawMode != 1)) {
        alphaChannel = description->request.alphaChannel ? 1 : 0;
        colorKey = alphaChannel ? 0 : 1;
      } else {
        alphaChannel = 1;
      }
    }
    // Colour modulation is on when the draw asks for it or any brightness channel is below 255.
    // Alpha modulation follows the same rule GetDrawDiffuseColor uses for its alpha.
    const int colorModulate = (flags & kDrawColorModulate) || DrawSettings.brightRed != 255 ||
                                      DrawSettings.brightGreen != 255 || DrawSettings.brightBlue != 255
                                  ? 1
                                  : 0;
    const int alphaModulate =
        (flags & kDrawAlphaModulate) || DrawSettings.blendMode != 0 || DrawSettings.paramInNoBlend ? 1 : 0;
    SetColorModulateCached(colorModulate);
    SetAlphaModulateCached(alphaModulate);
    SetDrawTexture(texture);
    SetIgnoreTextureColorCached(DrawSettings.ignoreTextureColor);
    SetHardwareBlendMode(DrawSettings.blendMode, colorKey, alphaChannel);
    SetAlphaTestCached(DrawSettings.alphaTestFunc, DrawSettings.alphaTestRef);
    // With base shaders the base pixel shader must be in place again after
    // a draw that put another one there.
    if (RuntimeProgrammableStage().baseInUse() && !IsBasePixelShaderSet()) StateCache.blendStatesDirty = 1;
    // The blend states are written only when a setter above, the base-shader check or
    // FlagDrawStatesDirty marked them.
    if (StateCache.blendStatesDirty || StateCache.texturesDirty) ApplyBlendStates(0, nullptr, 0);
  }

  SetShadeModeCached((flags & kDrawGouraud) ? D3DSHADE_GOURAUD : D3DSHADE_FLAT);
  if (StateCache.filterMode != DrawSettings.drawMode) SetSamplerFilterState(DrawSettings.drawMode);
  SetMaxAnisotropyCached(DrawSettings.maxAnisotropy);
  // Without kDrawUserCull, culling goes back to none, and only if the cache holds another mode.
  if (flags & kDrawUserCull) {
    SetCullModeCached(DrawSettings.cullMode);
  } else if (StateCache.cullMode != D3DCULL_NONE) {
    SetCullModeCached(0);
  }
  // A pending transform is applied once, to stages 0..3, then the pending flag is cleared until
  // SetDrawTextureTransform sets it again.
  if (DrawSettings.textureTransformPending) {
    SetTextureTransformCached(kAllFirstStages, DrawSettings.textureTransformOn, &DrawSettings.textureTransform);
    DrawSettings.textureTransformPending = 0;
  }
  // User address modes set U and V of all eight samplers. W is not set here.
  if (flags & kDrawUserAddress) {
    for (int s = 0; s < kDrawSettingSamplers; ++s) {
      SetTextureAddressModeU(s, DrawSettings.addressU[s]);
      SetTextureAddressModeV(s, DrawSettings.addressV[s]);
    }
  } else {
    // Otherwise the first kMinFilterSamplers samplers are put back to clamp, but only those where
    // the cache shows another mode.
    for (int s = 0; s < kMinFilterSamplers; ++s) {
      if (StateCache.addressU[s] != D3DTADDRESS_CLAMP || StateCache.addressV[s] != D3DTADDRESS_CLAMP) {
        SetTextureAddressModeU(s, D3DTADDRESS_CLAMP);
        SetTextureAddressModeV(s, D3DTADDRESS_CLAMP);
      }
    }
  }
  gDraw.lastDescription = description;
  gDraw.lastTexture = texture;
  gDraw.lastFlags = flags;
  gDraw.lastValid = 1;
}

// Does nothing without a valid device.
void ReapplyAllDeviceStates() {
  if (!IsD3DDeviceValid()) return;
  SetStateForceFlag(1);
  // The viewport is restored only if its width is known.
  if (StateCache.viewport.Width != kUnknownState) {
    const D3DVIEWPORT9 viewport = StateCache.viewport;
    SetViewportCached(&viewport);
  }
  // Only slot 0 is set again, and only if it holds a known, non-null surface.
  if (gDraw.renderTargetKnown[0] && gDraw.renderTargets[0] != nullptr) {
    SetRenderTargetCached(gDraw.renderTargets[0], 0);
  }
  SetDrawTexture(StateCache.drawTexture);
  RestoreCachedDeviceStates();
  // Uses the cached filter mode when it is 0 or above, else the draw mode from the settings.
  SetSamplerFilterState(StateCache.filterMode >= 0 ? StateCache.filterMode : DrawSettings.drawMode);
  // Marked dirty so that ApplyBlendStates writes everything even where nothing changed.
  StateCache.blendStatesDirty = 1;
  ApplyBlendStates(0, nullptr, 0);
  SetZEnableCached(static_cast<int>(Known(StateCache.zEnable, 0)));
  SetZWriteCached(static_cast<int>(Known(StateCache.zWrite, 0)));
  SetZFuncCached(static_cast<int>(Known(StateCache.zFunc, D3DCMP_LESSEQUAL)));
  SetDepthBiasCached(static_cast<int>(Known(StateCache.depthBias, 0)));
  // A fill mode of 0, as a freshly zeroed record holds, is sent as D3DFILL_SOLID.
  SetRenderStateCached(D3DRS_FILLMODE, DrawSettings.fillMode ? static_cast<DWORD>(DrawSettings.fillMode) : static_cast<DWORD>(D3DFILL_SOLID));
  const DWORD cull = Known(StateCache.cullMode, D3DCULL_NONE);
  // The cached device value is mapped back to the setter's convention: D3DCULL_CCW gives 1,
  // D3DCULL_CW gives 2, and anything else gives 0.
  SetCullModeCached(cull == D3DCULL_CCW ? 1 : (cull == D3DCULL_CW ? 2 : 0));
  SetShadeModeCached(static_cast<int>(Known(StateCache.shadeMode, D3DSHADE_FLAT)));
  // Marked pending so that ApplyPendingMaterial writes the material even though it has not
  // changed.
  Lights.materialPending = 1;
  ApplyPendingMaterial();
  SetSpecularCached(static_cast<int>(Known(StateCache.specular, 0)));
  SetDiffuseFromVertexCached(Known(StateCache.diffuseSource, 0) != 0);
  SetSpecularFromVertexCached(Known(StateCache.specularSource, 0) != 0);
  WriteShaderConstantsAgain();
  // Cleared last, so that the cached setters compare again from the next call on.
  SetStateForceFlag(0);
}

int SetRenderTargetCached(IDirect3DSurface9* surface, int index) {
  if (!IsD3DDeviceValid() || index < 0 || index >= kMaxRenderTargets) return -1;
  // The skip applies only when the slot is known to hold this very surface and no reapply is
  // forcing writes.
  if (gDraw.renderTargetKnown[index] && gDraw.renderTargets[index] == surface && !StateCache.forceFlag) return 0;
  // The batch is flushed so its vertices go to the old target.
  RenderVertexBuffer(0);
  Direct3DDevice9_SetRenderTarget(static_cast<DWORD>(index), surface);
  gDraw.renderTargets[index] = surface;
  gDraw.renderTargetKnown[index] = 1;
  // A new slot-0 surface resets the viewport to the whole surface. For example, a 640x480 surface
  // gives 0, 0, 640, 480. A null surface leaves the viewport alone.
  if (index == 0 && surface != nullptr) {
    D3DSURFACE_DESC desc = {};
    Direct3DSurface9_GetDesc(surface, &desc);
    SetViewportFromRect(0, 0, static_cast<int>(desc.Width), static_cast<int>(desc.Height));
  }
  return 0;
}

// After this, the next SetRenderTargetCached on any slot always reaches the device.
void ForgetCachedRenderTargets() {
  for (int i = 0; i < kMaxRenderTargets; ++i) {
    gDraw.renderTargets[i] = nullptr;
    gDraw.renderTargetKnown[i] = 0;
  }
}

void ForgetLastDrawStateArgs() { gDraw.lastValid = 0; }

// Also marks blend and texture states dirty, so that the next ApplyDrawStates without
// kDrawKeepTextureStates calls ApplyBlendStates.
void FlagDrawStatesDirty() {
  gDraw.lastValid = 0;
  StateCache.blendStatesDirty = 1;
  StateCache.texturesDirty = 1;
}
