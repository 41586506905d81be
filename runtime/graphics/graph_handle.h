// Graphic handles: a graphic names a rectangle of a shared image (GRAPHORIG)
// that holds either Direct3D textures (hardware mode) or one software image
// (software mode). Several graphics may view one image: the tiles of a
// divided picture and every sub-graphic share their source's. An image is
// split into power-of-two textures (square ones where the device demands
// it); each graphic keeps a draw piece per texture it overlaps.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3d9.h"
#include "runtime/core/handle_manager.h"
#include "runtime/softrender/memimg.h"

struct GRAPHRESTORE;
struct CREATEGRAPHPARAMS;

constexpr int kMaxGraphHandles = 32768;
constexpr int kGraphInlinePieces = 4;
constexpr int kMinTextureSize = 8;
// Texture-format indices of software images.
constexpr int kSoftFormat16 = 27;
constexpr int kSoftFormat32 = 29;

// The texture-format request: one byte each, built from the creation
// settings, the caller's arguments and the mode.
struct TextureFormatRequest {
  uint8_t hardware;
  uint8_t alphaChannel;
  uint8_t drawable;
  uint8_t software;
  uint8_t managed;
  uint8_t blockFormat;  // 1..5 = DXT1..DXT5
  uint8_t mipLevels;
  uint8_t alphaTest;
  uint8_t floatChannels;
  uint8_t colorBits;
  uint8_t channelCount;
  uint8_t channelBits;
  uint8_t blendImage;
  uint8_t palette;
  uint8_t multiSampleType;
  uint8_t multiSampleQuality;
};
static_assert(sizeof(TextureFormatRequest) == 16, "the request is 16 bytes");

// One texture of a shared image.
struct GRAPHTEXTURE {
  IDirect3DTexture9* texture;
  IDirect3DSurface9* surface;             // level 0
  IDirect3DSurface9* multiSampleSurface;  // drawable images with multisampling
  IDirect3DSurface9* depthSurface;
  int x, y;                    // where this texture's area lies in the picture
  int usedWidth, usedHeight;   // the part of the texture the picture covers
  int textureWidth, textureHeight;
};

// The shared image.
struct GRAPHORIG {
  int refCount;
  int formatIndex;
  TextureFormatRequest request;
  uint32_t transColor;
  int width, height;
  int depthBufferFlag;
  int mipLevels;
  int textureCount;
  MEMIMG softImage;          // software mode
  GRAPHTEXTURE textures[1];  // hardware mode: textureCount entries
};

// One texture as one graphic sees it.
struct GRAPHDRAWPIECE {
  int destX, destY;  // where the visible part starts inside the graphic
  int srcX, srcY;    // where it starts inside the texture
  int width, height;
  float corners[4][4];  // top-left, top-right, bottom-left, bottom-right: x, y, u, v
  uint8_t edgeFlags[4];
  GRAPHTEXTURE* texture;
};

struct GRAPHHANDLEDATA {
  HANDLEINFO info;
  int* lostFlag;
  int movieHandle;
  GRAPHRESTORE* restore;
  int restoreX, restoreY;
  GRAPHORIG* orig;
  int imageX, imageY;
  int width, height;
  void* ownedBlock[2];
  int pieceCount;
  MEMIMG softView;  // software mode: this graphic's rectangle of the image
  GRAPHDRAWPIECE pieces[kGraphInlinePieces];  // grown when more are needed
};

extern HANDLEMANAGE GraphHandleManage;

void InitGraphCallback(HANDLEINFO* info);
int DeleteGraphCallback(HANDLEINFO* info);

// The record of a graphic; null for an invalid handle, or one still loading
// while acceptPending is 0.
GRAPHHANDLEDATA* GetGraphRecord(int handle, int acceptPending);
int CheckGraphHandleReady(int handle);
int IsGraphLoading(int handle);
int IncGraphLoadCount(int handle, int taskIndex);
int DecGraphLoadCount(int handle);

// Splits one dimension of n pixels into texture sizes; returns their count.
int SplitTextureSize(int n, int maxSize, int drawable, DWORD textureCaps, int* sizes, int maxCount);
void BuildTextureFormatRequest(TextureFormatRequest* request, const CREATEGRAPHPARAMS* settings, int alphaFlag,
                               int paletteFlag, int blockFormat, int mipCount);
int GetTextureFormatIndex(const TextureFormatRequest* request);

int SetupGraphImage(const CREATEGRAPHPARAMS* settings, int handle, int width, int height, int alphaFlag,
                    int paletteFlag, int blockFormat, int mipCount, int acceptPending, int onWorker = 0);
int DeriveGraphFromGraph(int handle, int x, int y, int width, int height, int source, int acceptPending);
int SetupSubGraph(int handle, int x, int y, int width, int height, int source, int acceptPending);
int CreateSubGraphASync(int x, int y, int width, int height, int source, int acceptPending);
int BuildGraphDrawPieces(int handle, int acceptPending);
// After a device restore that ended in software mode: every shared image
// becomes a software image of the same size and every graphic views it.
void ConvertGraphsToSoftware();
