// The device's own resources beside the graphics' textures: the back-buffer
// surface, the depth buffer, the sub back buffer, the system-memory work
// ("memory") textures used to send pixels to default-pool textures, the
// textures of a graphic's shared image, and the surfaces that read pixels
// back from the screen or from a drawable graphic.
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
// Releases the depth buffer, the sub back buffer and the back-buffer surface.
void ReleaseDeviceSurfaces();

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
