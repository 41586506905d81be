// The device's own resources beside the graphics' textures: the back-buffer
// surface, the depth buffer, the sub back buffer, the maximum-brightness
// volume, the system-memory work ("memory") textures used to send pixels to
// default-pool textures, the textures of a graphic's shared image, and the
// surfaces that read pixels back from the screen or from a drawable graphic.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "runtime/image/image_api.h"

struct GRAPHORIG;

constexpr int kMemTextureTableSize = 2048;
constexpr int kMemTextureMaxAlike = 16;

struct MEMTEXTURE {
  uint8_t inTable;
  uint8_t inUse;
  uint16_t width;
  uint16_t height;
  uint8_t levels;
  uint8_t slot;
  int useCount;
  IDirect3DTexture9* texture;
};

extern MEMTEXTURE MemTextureTable[kMemTextureTableSize];

int AcquireBackBufferSurface();
IDirect3DSurface9* GetBackBufferSurface();
IDirect3DSurface9* GetSubBackBuffer();
IDirect3DSurface9* GetZBufferSurface();
int CreateZBuffer();
int CreateSubBackBuffer();
// Releases the depth buffer, the sub back buffer, the back-buffer surface and
// the maximum-brightness volume.
void ReleaseDeviceSurfaces();

// The 128 x 128 x 128 X8R8G8B8 volume whose texel (x, y, z) holds
// MaxBrightnessColor(2x, 2y, 2z), white where x, y and z are all below 8;
// made at graphics start when the programmable shaders are usable. 0, or -1
// (logged) without it.
int CreateMaxBrightnessVolume();
void ReleaseMaxBrightnessVolume();
IDirect3DVolumeTexture9* GetMaxBrightnessVolume();
// The colour of the same hue and saturation at full value (0xFFRRGGBB): the
// largest channel 255, the smallest 255 - saturation, the middle one in
// proportion; greys are white.
uint32_t MaxBrightnessColor(int red, int green, int blue);

int CreateMemTexture(int width, int height, int levels, int slot, int onWorker);
int ReleaseMemTexture(int index, int onWorker);
int ReleaseAllMemTextures();

int CreateGraphTextures(GRAPHORIG* orig, int onWorker);
int ReleaseGraphOrigTextures(GRAPHORIG* orig);

// A base image that views the pixels of a rectangle of a drawable graphic
// (graph -1: the current draw screen); released with
// ReleaseBackBufferLockSurface.
int CreateBackBufferLockSurfaces(const RECT* rect, BASEIMAGE* out, int graph, int readOnly, int pieceIndex);
int ReleaseBackBufferLockSurface();

// Selects the depth surface that goes with the current draw screen.
int ApplyDepthStencilForDrawScreen();
// Copies a drawable texture's multisample surface into its texture.
struct GRAPHTEXTURE;
int ResolveMultiSampleSurface(GRAPHTEXTURE* texture);

void BeginSceneIfNeeded();
void EndSceneIfBegun();

int FillGraph(int graph, int red, int green, int blue, int alpha, int onWorker);
