// Draw states: before every hardware draw the device is brought in line
// with the drawing settings and with what this draw needs (a flags word):
// shaders, lighting, depth, fill mode, fog, texture and blend inputs,
// shading, filtering, culling and address modes, each through the state
// cache, so that a run of draws with equal settings costs comparisons only.
#pragma once

#include "platform/d3d9/d3d9.h"

struct GRAPHORIG;

// The flags word of a draw.
constexpr int kDrawTransparent = 0x1;
constexpr int kDrawKeepTransparencyKind = 0x2;
constexpr int kDrawGouraud = 0x8;
constexpr int kDrawColorModulate = 0x20;
constexpr int kDrawAlphaModulate = 0x40;
constexpr int kDrawUserFog = 0x80;
constexpr int kDrawKeepTextureStates = 0x100;
constexpr int kDrawLighting = 0x200;
constexpr int kDrawSpecular = 0x400;
constexpr int kDraw3dZ = 0x800;
constexpr int kDrawUserAddress = 0x1000;
constexpr int kDrawKeepShaders = 0x2000;
constexpr int kDrawUserCull = 0x4000;

// texture description: the shared image whose alpha channel and colour key
// decide the transparency kind (null for shapes).
void ApplyDrawStates(const GRAPHORIG* description, IDirect3DBaseTexture9* texture, int flags);
// Writes every cached state to the device again (start-up and restore).
void ReapplyAllDeviceStates();
// 0; -1 without a device or for an index above 15.
int SetRenderTargetCached(IDirect3DSurface9* surface, int index);
// Forgets the cached render targets (device released).
void ForgetCachedRenderTargets();
// Forgets the last draw-state arguments (a scene begins).
void ForgetLastDrawStateArgs();
// Flags the draw states and blend states for re-application at the next draw.
void FlagDrawStatesDirty();
