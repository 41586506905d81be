/*
 * Mirrors Direct3D 9 device state in StateCache so that setters skip calls that would not change
 * anything. Before any real change, the pending vertex batch is flushed with
 * RenderVertexBuffer(0), so queued vertices draw under the old state. While forceFlag is set,
 * setters write even unchanged values and most skip the flush. Blend, alpha-test, modulate and
 * texture setters only record values and set blendStatesDirty or texturesDirty, for the drawing
 * code to apply. ResetStateCache makes every cached value unknown so that the next setter writes.
 */
#include "runtime/graphics/state_cache.h"

#include <cstring>

#include "runtime/core/log.h"
#include "runtime/core/text_encoding.h"
#include "runtime/graphics/device_caps.h"
#include "runtime/graphics/device_layer.h"
#include "runtime/graphics/device_resources.h"
#include "runtime/graphics/device_wrappers.h"
#include "runtime/graphics/programmable_stage.h"
#include "runtime/graphics/vertex_batch.h"

STATECACHE StateCache;

namespace {

// All bits set, matching the 0xFF fill in ResetStateCache.
constexpr DWORD kUnknown = 0xFFFFFFFFu;
constexpr DWORD kTextureTransformOn = 3;
constexpr DWORD kQuadFvf = 0x144;
// Bytes per vertex passed to DrawPrimitiveUP for the prepared quad.
constexpr int kQuadStride = 28;

// The shaders on the device, valid while the cache says a shader is set.
struct DeviceShaders {
  IDirect3DPixelShader9* pixel;
  int pixelIsBase;
  IDirect3DVertexShader9* vertex;
};

DeviceShaders gShaders;

// The common steps: no device -> failure; equal and not forced -> nothing;
// a real change flushes the batch first (not under the force flag).
template <typename T>
bool NeedsWrite(const T& cached, const T& value) {
  if (cached == value && !StateCache.forceFlag) return false;
  if (!StateCache.forceFlag) RenderVertexBuffer(0);
  return true;
}

// noDeviceResult lets a caller report success when there is no device (SetSpecularCached passes
// 0). The cache is updated before the device call, so a failed call still leaves the new value
// cached.
int WriteRenderState(DWORD* cached, D3DRENDERSTATETYPE state, DWORD value, int noDeviceResult = -1) {
  if (!IsD3DDeviceValid()) return noDeviceResult;
  if (!NeedsWrite(*cached, value)) return 0;
  *cached = value;
  return FAILED(Direct3DDevice9_SetRenderState(state, value)) ? -1 : 0;
}

int WriteSamplerState(DWORD* cached, int sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
  if (!NeedsWrite(*cached, value)) return 0;
  *cached = value;
  return FAILED(Direct3DDevice9_SetSamplerState(sampler, type, value)) ? -1 : 0;
}

// Direct3D takes float render states as their bit pattern in a DWORD. The memcpy copies the bits
// without breaking aliasing rules.
DWORD FloatBits(float value) {
  DWORD bits;
  std::memcpy(&bits, &value, sizeof(bits));
  return bits;
}

// A negative sampler covers every cached address sampler. A failure on one sampler still lets the
// others be written, and the result is then -1.
int SetAddress(DWORD* table, D3DSAMPLERSTATETYPE type, int sampler, int mode) {
  if (!IsD3DDeviceValid()) return -1;
  if (sampler >= kCachedAddressSamplers) return -1;
  const int first = sampler < 0 ? 0 : sampler;
  const int last = sampler < 0 ? kCachedAddressSamplers - 1 : sampler;
  int result = 0;
  for (int s = first; s <= last; ++s) {
    if (WriteSamplerState(&table[s], s, type, static_cast<DWORD>(mode)) != 0) result = -1;
  }
  return result;
}

// For states applied later by the drawing code: the batch was built under the old settings, so it
// is drawn before the dirty mark.
void MarkBlendDirty() {
  if (!StateCache.forceFlag) RenderVertexBuffer(0);
  StateCache.blendStatesDirty = 1;
}

}  // namespace

// The 0xFF fill makes each cached DWORD kUnknown and each int -1, so the next setter writes.
// forceFlag survives the reset. The fields that follow need set starting values, such as null
// textures, zero sizes, cleared known flags (so GetCachedRenderState returns its fallback) and
// texture transforms marked off.
void ResetStateCache() {
  const int force = StateCache.forceFlag;
  std::memset(&StateCache, 0xFF, sizeof(StateCache));
  StateCache.forceFlag = force;
  StateCache.blendStatesDirty = 1;
  StateCache.texturesDirty = 1;
  StateCache.stagesInUse = kMinFilterSamplers;
  StateCache.filterMode = -1;
  StateCache.drawTexture = nullptr;
  StateCache.blendTexture = nullptr;
  StateCache.blendTextureWidth = StateCache.blendTextureHeight = 0.0f;
  StateCache.blendTextureInvWidth = StateCache.blendTextureInvHeight = 0.0f;
  StateCache.useZBuffer = 0;
  StateCache.alphaTestFunc = -1;
  StateCache.alphaTestRef = 0;
  for (int& t : StateCache.textureTransform) t = 0;
  StateCache.viewport = D3DVIEWPORT9{kUnknown, kUnknown, kUnknown, kUnknown, 0.0f, 0.0f};
  StateCache.vertexDeclarationSet = 0;
  StateCache.vertexShaderSet = 0;
  StateCache.pixelShaderSet = 0;
  StateCache.colorModulate = StateCache.alphaModulate = StateCache.ignoreTextureColor = -1;
  StateCache.stageCount = -1;
  std::memset(StateCache.renderStateKnown, 0, sizeof(StateCache.renderStateKnown));
  std::memset(StateCache.stageStateKnown, 0, sizeof(StateCache.stageStateKnown));
  std::memset(StateCache.stageTextureKnown, 0, sizeof(StateCache.stageTextureKnown));
  for (IDirect3DBaseTexture9*& t : StateCache.stageTexture) t = nullptr;
}

int SetStateForceFlag(int flag) {
  StateCache.forceFlag = flag ? 1 : 0;
  return 0;
}

// Mode 0 is point sampling, 1 is linear, and 2 is anisotropic minification with linear mip
// filtering. Any other mode fails without touching the cache. The results of the individual
// sampler writes are ignored, and filterMode is recorded anyway.
int SetSamplerFilterState(int mode) {
  if (!IsD3DDeviceValid()) return -1;
  DWORD mag;
  DWORD min;
  DWORD mip;
  switch (mode) {
    case 0:
      mag = D3DTEXF_POINT;
      min = D3DTEXF_POINT;
      mip = D3DTEXF_NONE;
      break;
    case 1:
      mag = D3DTEXF_LINEAR;
      min = D3DTEXF_LINEAR;
      mip = D3DTEXF_NONE;
      break;
    case 2:
      mag = D3DTEXF_LINEAR;
      min = D3DTEXF_ANISOTROPIC;
      mip = D3DTEXF_LINEAR;
      break;
    default:
      return -1;
  }
  // At least kMinFilterSamplers samplers, more if more stages are in use, and never beyond the
  // cached sampler count.
  const int samplers = StateCache.stagesInUse > kMinFilterSamplers ? StateCache.stagesInUse : kMinFilterSamplers;
  for (int s = 0; s < samplers && s < kCachedSamplers; ++s) {
    WriteSamplerState(&StateCache.magFilter[s], s, D3DSAMP_MAGFILTER, mag);
    WriteSamplerState(&StateCache.minFilter[s], s, D3DSAMP_MINFILTER, min);
    WriteSamplerState(&StateCache.mipFilter[s], s, D3DSAMP_MIPFILTER, mip);
  }
  StateCache.filterMode = mode;
  return 0;
}

int SetMaxAnisotropyCached(int anisotropy) {
  if (!IsD3DDeviceValid()) return -1;
  // Values below 1 are raised to 1, so 0 writes 1.
  const DWORD value = static_cast<DWORD>(anisotropy < 1 ? 1 : anisotropy);
  const int samplers = StateCache.stagesInUse > kMinFilterSamplers ? StateCache.stagesInUse : kMinFilterSamplers;
  for (int s = 0; s < samplers && s < kCachedSamplers; ++s) {
    WriteSamplerState(&StateCache.maxAnisotropy[s], s, D3DSAMP_MAXANISOTROPY, value);
  }
  return 0;
}

// All three axes are attempted even if one fails; any failure makes the result -1. A negative
// sampler covers all cached address samplers.
int SetTextureAddressMode(int sampler, int mode) {
  if (sampler >= kCachedAddressSamplers) return -1;
  const int u = SetAddress(StateCache.addressU, D3DSAMP_ADDRESSU, sampler, mode);
  const int v = SetAddress(StateCache.addressV, D3DSAMP_ADDRESSV, sampler, mode);
  const int w = SetAddress(StateCache.addressW, D3DSAMP_ADDRESSW, sampler, mode);
  return u != 0 || v != 0 || w != 0 ? -1 : 0;
}

int SetTextureAddressModeU(int sampler, int mode) { return SetAddress(StateCache.addressU, D3DSAMP_ADDRESSU, sampler, mode); }
int SetTextureAddressModeV(int sampler, int mode) { return SetAddress(StateCache.addressV, D3DSAMP_ADDRESSV, sampler, mode); }
int SetTextureAddressModeW(int sampler, int mode) { return SetAddress(StateCache.addressW, D3DSAMP_ADDRESSW, sampler, mode); }

// A negative stage covers stages 0 to 3. A stage beyond the cache returns 0 without writing.
// Disabling a stage that is already off is skipped unless forced, but enabling always writes. The
// matrix is stored and sent only when enabling with a non-null matrix; otherwise the device keeps
// its previous transform.
int SetTextureTransformCached(int stage, int enable, const D3DMATRIX* matrix) {
  if (!IsD3DDeviceValid() || stage >= kCachedStages) return 0;
  const int first = stage < 0 ? 0 : stage;
  const int last = stage < 0 ? 3 : stage;
  for (int s = first; s <= last; ++s) {
    if (!enable && !StateCache.textureTransform[s] && !StateCache.forceFlag) continue;
    if (!StateCache.forceFlag) RenderVertexBuffer(0);
    StateCache.textureTransform[s] = enable ? 1 : 0;
    Direct3DDevice9_SetTextureStageState(s, D3DTSS_TEXTURETRANSFORMFLAGS, enable ? kTextureTransformOn : 0);
    if (enable && matrix != nullptr) {
      StateCache.textureMatrix[s] = *matrix;
      Direct3DDevice9_SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + s), matrix);
    }
  }
  return 0;
}

// Only flag 1 turns depth testing on; 2, for example, writes 0.
int SetZEnableCached(int flag) { return WriteRenderState(&StateCache.zEnable, D3DRS_ZENABLE, flag == 1 ? 1 : 0); }
int SetZWriteCached(int flag) { return WriteRenderState(&StateCache.zWrite, D3DRS_ZWRITEENABLE, static_cast<DWORD>(flag)); }
int SetZFuncCached(int func) { return WriteRenderState(&StateCache.zFunc, D3DRS_ZFUNC, static_cast<DWORD>(func)); }
int SetDepthBiasCached(int bias) { return WriteRenderState(&StateCache.depthBias, D3DRS_DEPTHBIAS, static_cast<DWORD>(bias)); }
int SetShadeModeCached(int mode) { return WriteRenderState(&StateCache.shadeMode, D3DRS_SHADEMODE, static_cast<DWORD>(mode)); }
int SetLightingCached(int flag) { return WriteRenderState(&StateCache.lighting, D3DRS_LIGHTING, static_cast<DWORD>(flag)); }
// Reports success without a device. The dirty mark is decided before the write updates the cache,
// by comparing against the old value.
int SetSpecularCached(int flag) {
  // A base pixel shader adds the specular colour itself when told to.
  if (StateCache.specular != static_cast<DWORD>(flag) && RuntimeProgrammableStage().baseInUse()) {
    StateCache.blendStatesDirty = 1;
  }
  return WriteRenderState(&StateCache.specular, D3DRS_SPECULARENABLE, static_cast<DWORD>(flag), 0);
}
int SetDiffuseFromVertexCached(int flag) {
  // A nonzero flag takes the diffuse colour from the vertex's first colour (D3DMCS_COLOR1); the
  // specular setter below takes the second colour (D3DMCS_COLOR2).
  return WriteRenderState(&StateCache.diffuseSource, D3DRS_DIFFUSEMATERIALSOURCE, flag ? 1 : 0);
}
int SetSpecularFromVertexCached(int flag) {
  return WriteRenderState(&StateCache.specularSource, D3DRS_SPECULARMATERIALSOURCE, flag ? 2 : 0);
}

int SetCullModeCached(int mode) {
  // Mode 0 means no culling, 1 counter-clockwise and 2 clockwise; out-of-range modes mean no
  // culling.
  static constexpr DWORD kCull[3] = {D3DCULL_NONE, D3DCULL_CCW, D3DCULL_CW};
  return WriteRenderState(&StateCache.cullMode, D3DRS_CULLMODE, mode >= 0 && mode <= 2 ? kCull[mode] : D3DCULL_NONE);
}

// The float copy in red, green, blue, alpha order is refreshed only after a successful change or a
// forced write. For 0x80FF0000 it holds 1.0, 0.0, 0.0 and 128/255, about 0.502.
int SetAmbientCached(DWORD color) {
  const DWORD before = StateCache.ambient;
  const int result = WriteRenderState(&StateCache.ambient, D3DRS_AMBIENT, color);
  if (result == 0 && (before != color || StateCache.forceFlag)) {
    float* out = StateCache.ambientFloat;
    out[0] = ((color >> 16) & 0xFF) / 255.0f;
    out[1] = ((color >> 8) & 0xFF) / 255.0f;
    out[2] = (color & 0xFF) / 255.0f;
    out[3] = ((color >> 24) & 0xFF) / 255.0f;
  }
  return result;
}

// The lighting shader index is refreshed on every call, even when nothing changed or there is no
// device.
int SetFogEnableCached(int flag) {
  const int result = WriteRenderState(&StateCache.fogEnable, D3DRS_FOGENABLE, static_cast<DWORD>(flag));
  RuntimeProgrammableStage().updateLightingShaderIndex();
  return result;
}

int SetFogModeCached(int mode) {
  // Modes 0 to 3 map to none, exp, exp2 and linear vertex fog; out-of-range modes mean none.
  static constexpr DWORD kFog[4] = {D3DFOG_NONE, D3DFOG_EXP, D3DFOG_EXP2, D3DFOG_LINEAR};
  const int result =
      WriteRenderState(&StateCache.fogMode, D3DRS_FOGVERTEXMODE, mode >= 0 && mode <= 3 ? kFog[mode] : D3DFOG_NONE);
  RuntimeProgrammableStage().updateLightingShaderIndex();
  return result;
}

int SetFogColorCached(DWORD color) { return WriteRenderState(&StateCache.fogColor, D3DRS_FOGCOLOR, color); }

// Start and end are compared and flushed separately. The device results are ignored, so with a
// device this always returns 0.
int SetFogStartEndCached(float start, float end) {
  if (!IsD3DDeviceValid()) return -1;
  if (StateCache.fogStart != start || StateCache.forceFlag) {
    if (!StateCache.forceFlag) RenderVertexBuffer(0);
    StateCache.fogStart = start;
    Direct3DDevice9_SetRenderState(D3DRS_FOGSTART, FloatBits(start));
  }
  if (StateCache.fogEnd != end || StateCache.forceFlag) {
    if (!StateCache.forceFlag) RenderVertexBuffer(0);
    StateCache.fogEnd = end;
    Direct3DDevice9_SetRenderState(D3DRS_FOGEND, FloatBits(end));
  }
  return 0;
}

int SetFogDensityCached(float density) {
  if (!IsD3DDeviceValid()) return -1;
  if (!NeedsWrite(StateCache.fogDensity, density)) return 0;
  StateCache.fogDensity = density;
  return FAILED(Direct3DDevice9_SetRenderState(D3DRS_FOGDENSITY, FloatBits(density))) ? -1 : 0;
}

// The texture is only recorded and bound later through texturesDirty. A change between no texture
// and some texture also marks the blend states dirty; swapping one texture for another does not.
int SetDrawTexture(IDirect3DBaseTexture9* texture) {
  if (!IsD3DDeviceValid()) return -1;
  if (!NeedsWrite(StateCache.drawTexture, texture)) return 0;
  if ((StateCache.drawTexture == nullptr) != (texture == nullptr)) StateCache.blendStatesDirty = 1;
  StateCache.drawTexture = texture;
  StateCache.texturesDirty = 1;
  return 0;
}

int SetBlendTexture(IDirect3DBaseTexture9* texture, int width, int height) {
  if (!IsD3DDeviceValid()) return -1;
  if (!NeedsWrite(StateCache.blendTexture, texture)) return 0;
  if ((StateCache.blendTexture == nullptr) != (texture == nullptr)) StateCache.blendStatesDirty = 1;
  StateCache.blendTexture = texture;
  StateCache.blendTextureWidth = static_cast<float>(width);
  StateCache.blendTextureHeight = static_cast<float>(height);
  // A zero or negative size gives an inverse of 0 instead of dividing by zero; a width of 256
  // gives 1/256.
  StateCache.blendTextureInvWidth = width > 0 ? 1.0f / width : 0.0f;
  StateCache.blendTextureInvHeight = height > 0 ? 1.0f / height : 0.0f;
  StateCache.texturesDirty = 1;
  return 0;
}

int SetBlendTextureMode(int kind, int param0, int param1) {
  if (!IsD3DDeviceValid()) return -1;
  // Unused parameters are zeroed before the comparison, so differences in them do not count as a
  // change: kind 0 ignores param1, and kind 2 ignores both.
  if (kind == 0) param1 = 0;
  if (kind == 2) param0 = param1 = 0;
  if (StateCache.blendTextureKind == kind && StateCache.blendTextureParam[0] == param0 &&
      StateCache.blendTextureParam[1] == param1 && !StateCache.forceFlag) {
    return 0;
  }
  MarkBlendDirty();
  StateCache.blendTextureKind = kind;
  StateCache.blendTextureParam[0] = param0;
  StateCache.blendTextureParam[1] = param1;
  return 0;
}

// Has no device check and no force handling; every change flushes the batch, even under forceFlag.
int SetUseZBufferFlag(int flag) {
  if (StateCache.useZBuffer == flag) return 0;
  RenderVertexBuffer(0);
  StateCache.useZBuffer = flag;
  return 0;
}

int SetAlphaTestCached(int func, int ref) {
  if (!IsD3DDeviceValid()) return -1;
  if (StateCache.alphaTestFunc == func && StateCache.alphaTestRef == ref && !StateCache.forceFlag) return 0;
  MarkBlendDirty();
  StateCache.alphaTestFunc = func;
  StateCache.alphaTestRef = ref;
  return 0;
}

int SetHardwareBlendMode(int blendMode, int colorKey, int alphaChannel) {
  if (!IsD3DDeviceValid()) return -1;
  if (StateCache.hwBlendMode == blendMode && StateCache.hwColorKey == colorKey &&
      StateCache.hwAlphaChannel == alphaChannel && !StateCache.forceFlag) {
    return 0;
  }
  MarkBlendDirty();
  StateCache.hwBlendMode = blendMode;
  StateCache.hwColorKey = colorKey;
  StateCache.hwAlphaChannel = alphaChannel;
  return 0;
}

namespace {

// Shared by the three modulate flags: the value is only recorded, with the blend states marked
// dirty.
int SetBlendInput(int* cached, int value) {
  if (!IsD3DDeviceValid()) return -1;
  if (*cached == value && !StateCache.forceFlag) return 0;
  MarkBlendDirty();
  *cached = value;
  return 0;
}

}  // namespace

int SetColorModulateCached(int flag) { return SetBlendInput(&StateCache.colorModulate, flag); }
int SetAlphaModulateCached(int flag) { return SetBlendInput(&StateCache.alphaModulate, flag); }
int SetIgnoreTextureColorCached(int flag) { return SetBlendInput(&StateCache.ignoreTextureColor, flag); }

// Generic states are cached by their enum value, with a known flag per entry. Values at or beyond
// kCachedRenderStates are refused.
int SetRenderStateCached(D3DRENDERSTATETYPE state, DWORD value) {
  if (!IsD3DDeviceValid()) return -1;
  const int i = static_cast<int>(state);
  if (i < 0 || i >= kCachedRenderStates) return -1;
  if (StateCache.renderStateKnown[i] && StateCache.renderState[i] == value && !StateCache.forceFlag) return 0;
  if (!StateCache.forceFlag) RenderVertexBuffer(0);
  StateCache.renderState[i] = value;
  StateCache.renderStateKnown[i] = 1;
  return FAILED(Direct3DDevice9_SetRenderState(state, value)) ? -1 : 0;
}

int SetTextureStageStateCached(int stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  if (!IsD3DDeviceValid()) return -1;
  const int t = static_cast<int>(type);
  if (stage < 0 || stage >= kCachedStages || t < 0 || t >= kCachedStageStates) return -1;
  if (StateCache.stageStateKnown[stage][t] && StateCache.stageState[stage][t] == value && !StateCache.forceFlag) {
    return 0;
  }
  if (!StateCache.forceFlag) RenderVertexBuffer(0);
  StateCache.stageState[stage][t] = value;
  StateCache.stageStateKnown[stage][t] = 1;
  return FAILED(Direct3DDevice9_SetTextureStageState(stage, type, value)) ? -1 : 0;
}

int SetStageTextureCached(int stage, IDirect3DBaseTexture9* texture) {
  if (!IsD3DDeviceValid()) return -1;
  if (stage < 0 || stage >= kCachedStages) return -1;
  if (StateCache.stageTextureKnown[stage] && StateCache.stageTexture[stage] == texture && !StateCache.forceFlag) {
    return 0;
  }
  if (!StateCache.forceFlag) RenderVertexBuffer(0);
  StateCache.stageTexture[stage] = texture;
  StateCache.stageTextureKnown[stage] = 1;
  return FAILED(Direct3DDevice9_SetTexture(stage, texture)) ? -1 : 0;
}

// Returns the last value set through the cache, not a value read from the device. It gives the
// fallback when the state is unknown or out of range.
DWORD GetCachedRenderState(D3DRENDERSTATETYPE state, DWORD fallback) {
  const int i = static_cast<int>(state);
  if (i < 0 || i >= kCachedRenderStates || !StateCache.renderStateKnown[i]) return fallback;
  return StateCache.renderState[i];
}

int SetViewportCached(const D3DVIEWPORT9* viewport) {
  if (!IsD3DDeviceValid()) return -1;
  // Only X, Y, Width and Height are compared, so a change in the depth range alone is skipped. The
  // batch is flushed and any begun scene ended before the viewport changes. On failure, the cache
  // already holds the new viewport.
  const D3DVIEWPORT9& c = StateCache.viewport;
  if (c.X == viewport->X && c.Y == viewport->Y && c.Width == viewport->Width && c.Height == viewport->Height &&
      !StateCache.forceFlag) {
    return 0;
  }
  if (!StateCache.forceFlag) RenderVertexBuffer(0);
  EndSceneIfBegun();
  StateCache.viewport = *viewport;
  const HRESULT result = Direct3DDevice9_SetViewport(viewport);
  if (FAILED(result)) {
    ErrorLogFmtAdd(SJIS("ビューポートのセットに失敗しました ErrorCode %x"), static_cast<unsigned>(result));
    return -1;
  }
  return 0;
}

// Turns corners into origin and size with a depth range of 0 to 1: (10,20) to (110,220) becomes X
// 10, Y 20, width 100, height 200.
int SetViewportFromRect(int x1, int y1, int x2, int y2) {
  const D3DVIEWPORT9 viewport = {static_cast<DWORD>(x1), static_cast<DWORD>(y1), static_cast<DWORD>(x2 - x1),
                                 static_cast<DWORD>(y2 - y1), 0.0f, 1.0f};
  return SetViewportCached(&viewport);
}

// Follows the same pattern as the viewport: flush, end any begun scene, then set.
int SetScissorRectCached(const RECT* rect) {
  if (!IsD3DDeviceValid()) return -1;
  const RECT& c = StateCache.scissor;
  if (c.left == rect->left && c.top == rect->top && c.right == rect->right && c.bottom == rect->bottom &&
      !StateCache.forceFlag) {
    return 0;
  }
  if (!StateCache.forceFlag) RenderVertexBuffer(0);
  EndSceneIfBegun();
  StateCache.scissor = *rect;
  return FAILED(Direct3DDevice9_SetScissorRect(rect)) ? -1 : 0;
}

// No flush is made here. Setting a format clears the declaration mark, so the next
// SetVertexDeclarationCached call writes.
int SetFvfCached(DWORD fvf) {
  if (!IsD3DDeviceValid()) return -1;
  if (StateCache.fvf == fvf && !StateCache.forceFlag) return 0;
  StateCache.fvf = fvf;
  StateCache.vertexDeclarationSet = 0;
  return FAILED(Direct3DDevice9_SetFVF(fvf)) ? -1 : 0;
}

// A null declaration is refused. A change flushes even under forceFlag, and marks the format
// unknown so the next SetFvfCached call writes.
int SetVertexDeclarationCached(IDirect3DVertexDeclaration9* declaration) {
  if (!IsD3DDeviceValid() || declaration == nullptr) return -1;
  if (StateCache.vertexDeclarationSet && StateCache.vertexDeclaration == declaration && !StateCache.forceFlag) return 0;
  RenderVertexBuffer(0);
  StateCache.vertexDeclaration = declaration;
  StateCache.vertexDeclarationSet = 1;
  // The declaration replaces the vertex format.
  StateCache.fvf = kUnknown;
  return FAILED(Direct3DDevice9_SetVertexDeclaration(declaration)) ? -1 : 0;
}

// The next declaration, vertex shader or format setter then writes to the device.
void ForgetCachedVertexShaderState() {
  StateCache.vertexDeclarationSet = 0;
  StateCache.vertexShaderSet = 0;
  StateCache.fvf = kUnknown;
}

// An unset shader counts as null, so setting null while none is set is skipped, though the base
// flag is still updated. A change flushes even under forceFlag.
int SetPixelShaderCached(IDirect3DPixelShader9* shader, int isBase) {
  if (!IsD3DDeviceValid()) return -1;
  const IDirect3DPixelShader9* current = StateCache.pixelShaderSet ? gShaders.pixel : nullptr;
  if (current == shader && !StateCache.forceFlag) {
    gShaders.pixelIsBase = shader != nullptr && isBase;
    return 0;
  }
  RenderVertexBuffer(0);
  const HRESULT hr = Direct3DDevice9_SetPixelShader(shader);
  gShaders.pixel = shader;
  gShaders.pixelIsBase = shader != nullptr && isBase;
  StateCache.pixelShaderSet = shader != nullptr;
  return FAILED(hr) ? -1 : 0;
}

int SetVertexShaderCached(IDirect3DVertexShader9* shader) {
  if (!IsD3DDeviceValid()) return -1;
  const IDirect3DVertexShader9* current = StateCache.vertexShaderSet ? gShaders.vertex : nullptr;
  if (current == shader && !StateCache.forceFlag) return 0;
  RenderVertexBuffer(0);
  const HRESULT hr = Direct3DDevice9_SetVertexShader(shader);
  gShaders.vertex = shader;
  StateCache.vertexShaderSet = shader != nullptr;
  return FAILED(hr) ? -1 : 0;
}

int IsBasePixelShaderSet() { return StateCache.pixelShaderSet && gShaders.pixelIsBase; }

// Writes directly, bypassing the cache comparison: address U and V for the first samplers from the
// cache, texture coordinate indices {0,1,1,0} for stages 0 to 3, and the temporary result argument
// where the caps allow. It also writes shade mode and lighting from the cache, no culling
// (recorded) and dithering off. Last, it unsets any shaders and forgets the shader, declaration
// and format state.
void RestoreCachedDeviceStates() {
  if (!IsD3DDeviceValid()) return;
  for (int s = 0; s < kMinFilterSamplers; ++s) {
    Direct3DDevice9_SetSamplerState(s, D3DSAMP_ADDRESSU, StateCache.addressU[s]);
    Direct3DDevice9_SetSamplerState(s, D3DSAMP_ADDRESSV, StateCache.addressV[s]);
  }
  static constexpr DWORD kTexCoordIndex[4] = {0, 1, 1, 0};
  for (int s = 0; s < 4; ++s) {
    Direct3DDevice9_SetTextureStageState(s, D3DTSS_TEXCOORDINDEX, kTexCoordIndex[s]);
    if (DeviceCaps.tempRegister) Direct3DDevice9_SetTextureStageState(s, D3DTSS_RESULTARG, D3DTA_CURRENT);
  }
  Direct3DDevice9_SetRenderState(D3DRS_SHADEMODE, StateCache.shadeMode);
  Direct3DDevice9_SetRenderState(D3DRS_LIGHTING, StateCache.lighting);
  Direct3DDevice9_SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  StateCache.cullMode = D3DCULL_NONE;
  Direct3DDevice9_SetRenderState(D3DRS_DITHERENABLE, FALSE);
  if (StateCache.vertexShaderSet) Direct3DDevice9_SetVertexShader(nullptr);
  if (StateCache.pixelShaderSet) Direct3DDevice9_SetPixelShader(nullptr);
  ForgetCachedVertexShaderState();
  StateCache.pixelShaderSet = 0;
}

// The format goes through the cache, and its result is ignored. Two triangles as a strip read four
// vertices from the buffer.
int DrawQuadPrepared(const void* vertices) {
  if (!IsD3DDeviceValid()) return -1;
  SetFvfCached(kQuadFvf);
  return FAILED(Direct3DDevice9_DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices, kQuadStride)) ? -1 : 0;
}
