// Device capabilities and texture formats: what the device can do, read once
// per device right after its creation, and the Direct3D format behind each
// of the 25 texture-format slots in which every texture, render target and
// work texture of the runtime is made, with the pixel layout of each.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "runtime/image/image_api.h"

constexpr int kTextureFormatSlots = 25;
constexpr int kMaxSimultaneousRenderTargets = 16;
constexpr int kDefaultMaxTextureSize = 256;

// Slot indices.
constexpr int kTexFormat16 = 0;
constexpr int kTexFormat32 = 1;
constexpr int kTexFormatAlpha16 = 2;
constexpr int kTexFormatAlpha32 = 3;
constexpr int kTexFormatAlphaTest16 = 4;
constexpr int kTexFormatAlphaTest32 = 5;
constexpr int kTexFormatDxt1 = 6;
constexpr int kTexFormatDxt5 = 10;
constexpr int kTexFormatDrawable16 = 11;
constexpr int kTexFormatDrawable32 = 12;
constexpr int kTexFormatDrawableAlpha32 = 13;

struct GRAPHICSDEVICECAPS {
  D3DFORMAT slotFormat[kTextureFormatSlots];
  D3DFORMAT screenFormat;        // the back buffer's
  D3DFORMAT depthFormat;
  int screenDrawableSlot;        // 12 at 32 bits, 11 at 16
  int screenAlphaTestSlot;       // 5 at 32 bits, 4 at 16
  int simultaneousRenderTargets;
  int tempRegister;
  int nativeSubtract;
  int vertexShader20;
  int pixelShader20;
  int nonPow2Conditional;
  int pow2Required;
  DWORD textureCaps;
  int maxTextureWidth;
  int maxTextureHeight;
  int maxTextureSize;
  DWORD maxPrimitiveCount;
  DWORD maxVertexIndex;
  int directBackBufferLock;  // the back buffer is read by locking it
};

extern GRAPHICSDEVICECAPS DeviceCaps;

// 0; -1 (no Direct3D object, device creation failed, or a required slot has
// no format); -2 when the Ex device failed and the caller should retry.
int SetupDeviceCaps();
const COLORDATA* GetTextureFormatColorData(int slot);
const COLORDATA* GetD3DFormatColorData(D3DFORMAT format);
// 0, 200 or 300.
int GetShaderLevel();
const char* GetD3DFormatName(D3DFORMAT format);
