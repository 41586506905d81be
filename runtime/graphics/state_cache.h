// The texture, sampler and render-state cache: every device state the
// graphics core sets goes through here. A setter writes to the device only
// when the value differs from the last one written, and flushes the vertex
// batch first so that queued vertices draw with the old state. While the
// force flag is set every setter writes (after a device creation or reset,
// when the device's real state is unknown) and nothing is flushed. Some
// values only set the blend-states-dirty or textures-dirty flag, to be
// written together by the blend and draw state appliers.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3d9.h"

constexpr int kCachedSamplers = 16;
constexpr int kCachedAddressSamplers = 8;
constexpr int kCachedStages = 8;
constexpr int kMinFilterSamplers = 4;
// Render-state and texture-stage-state numbers stay below these.
constexpr int kCachedRenderStates = 256;
constexpr int kCachedStageStates = 33;

struct STATECACHE {
  int forceFlag;
  int blendStatesDirty;
  int texturesDirty;
  int stagesInUse;
  int filterMode;  // -1 until set
  DWORD magFilter[kCachedSamplers], minFilter[kCachedSamplers], mipFilter[kCachedSamplers];
  DWORD maxAnisotropy[kCachedSamplers];
  DWORD addressU[kCachedAddressSamplers], addressV[kCachedAddressSamplers], addressW[kCachedAddressSamplers];
  int textureTransform[kCachedStages];
  D3DMATRIX textureMatrix[kCachedStages];
  DWORD zEnable, zWrite, zFunc, depthBias, shadeMode, lighting, specular, diffuseSource, specularSource, cullMode;
  DWORD ambient;
  float ambientFloat[4];
  DWORD fogEnable, fogMode, fogColor;
  float fogStart, fogEnd, fogDensity;
  IDirect3DBaseTexture9* drawTexture;
  IDirect3DBaseTexture9* blendTexture;
  float blendTextureWidth, blendTextureHeight, blendTextureInvWidth, blendTextureInvHeight;
  int blendTextureKind;
  int blendTextureParam[2];
  int useZBuffer;
  int alphaTestFunc;  // -1: no override
  int alphaTestRef;
  int hwBlendMode, hwColorKey, hwAlphaChannel;
  // The draw's diffuse flags and the ignore-texture-colour switch, set by
  // the draw-state applier and read by the blend-state applier.
  int colorModulate, alphaModulate, ignoreTextureColor;
  int stageCount;  // stages of the last stage description applied
  // Every other render state, texture-stage state and stage texture.
  DWORD renderState[kCachedRenderStates];
  uint8_t renderStateKnown[kCachedRenderStates];
  DWORD stageState[kCachedStages][kCachedStageStates];
  uint8_t stageStateKnown[kCachedStages][kCachedStageStates];
  IDirect3DBaseTexture9* stageTexture[kCachedStages];
  uint8_t stageTextureKnown[kCachedStages];
  D3DVIEWPORT9 viewport;
  RECT scissor;
  DWORD fvf;
  int vertexDeclarationSet;
  IDirect3DVertexDeclaration9* vertexDeclaration;
  int vertexShaderSet;
  int pixelShaderSet;
};

extern STATECACHE StateCache;

// Marks every entry unknown, so the next setter writes.
void ResetStateCache();
int SetStateForceFlag(int flag);

int SetSamplerFilterState(int mode);
int SetMaxAnisotropyCached(int anisotropy);
int SetTextureAddressMode(int sampler, int mode);
int SetTextureAddressModeU(int sampler, int mode);
int SetTextureAddressModeV(int sampler, int mode);
int SetTextureAddressModeW(int sampler, int mode);
int SetTextureTransformCached(int stage, int enable, const D3DMATRIX* matrix);
int SetZEnableCached(int flag);
int SetZWriteCached(int flag);
int SetZFuncCached(int func);
int SetDepthBiasCached(int bias);
int SetShadeModeCached(int mode);
int SetLightingCached(int flag);
int SetSpecularCached(int flag);
int SetDiffuseFromVertexCached(int flag);
int SetSpecularFromVertexCached(int flag);
// 0 none, 1 counter-clockwise, 2 clockwise.
int SetCullModeCached(int mode);
int SetAmbientCached(DWORD color);
int SetFogEnableCached(int flag);
int SetFogModeCached(int mode);
int SetFogColorCached(DWORD color);
int SetFogStartEndCached(float start, float end);
int SetFogDensityCached(float density);
int SetDrawTexture(IDirect3DBaseTexture9* texture);
int SetBlendTexture(IDirect3DBaseTexture9* texture, int width, int height);
int SetBlendTextureMode(int kind, int param0, int param1);
int SetUseZBufferFlag(int flag);
int SetAlphaTestCached(int func, int ref);
int SetHardwareBlendMode(int blendMode, int colorKey, int alphaChannel);
int SetColorModulateCached(int flag);
int SetAlphaModulateCached(int flag);
int SetIgnoreTextureColorCached(int flag);
// A render state, texture-stage state or stage texture through the cache:
// written only when it differs (or under the force flag), the batch flushed
// first.
int SetRenderStateCached(D3DRENDERSTATETYPE state, DWORD value);
int SetTextureStageStateCached(int stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
int SetStageTextureCached(int stage, IDirect3DBaseTexture9* texture);
// The last value written, or `fallback` when none is known.
DWORD GetCachedRenderState(D3DRENDERSTATETYPE state, DWORD fallback);
int SetViewportCached(const D3DVIEWPORT9* viewport);
int SetViewportFromRect(int x1, int y1, int x2, int y2);
int SetScissorRectCached(const RECT* rect);
int SetFvfCached(DWORD fvf);
int SetVertexDeclarationCached(IDirect3DVertexDeclaration9* declaration);
// Forgets the vertex declaration, vertex shader and pixel shader selections.
void ForgetCachedVertexShaderState();
// The shaders on the device, through the cache: a change flushes the
// vertex batch first. isBase marks the runtime's own base pixel shader.
int SetPixelShaderCached(IDirect3DPixelShader9* shader, int isBase);
int SetVertexShaderCached(IDirect3DVertexShader9* shader);
// A pixel shader is on the device and it is a base shader.
int IsBasePixelShaderSet();

// Writes the start-up states without comparing (after a device creation or
// reset).
void RestoreCachedDeviceStates();
// Draws one quad of four prepared 28-byte vertices (format 0x144).
int DrawQuadPrepared(const void* vertices);
