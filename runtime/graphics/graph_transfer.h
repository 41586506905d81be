// Image transfer into graphics: every pixel that reaches a graphic comes
// through BltBaseImageToGraphCore, which converts a rectangle of a base image
// (with an optional alpha image) into the graphic's texture format and
// uploads it into every texture the rectangle touches, or blits it into the
// software image. The entry points decide which rectangle goes where and
// what is kept for a restore.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/gdi/dib.h"
#include "runtime/image/image_api.h"

struct GRAPHTEXTURE;

int BltBaseImageToGraphCore(int graph, const BITMAPINFO* bitmapInfo, const void* colorBitmap, const void* alphaBitmap,
                            const RECT* srcRect, int destX, int destY, int bitmapFlag, const BASEIMAGE* rgbImage,
                            const BASEIMAGE* alphaImage, int blendImageFlag, int transToAlpha, int wholeImageFlag,
                            int onWorker);
const COLORDATA* GetGraphFormatColorData(int alphaFlag, int alphaTestFlag, int bits32Flag, int drawableFlag);

// Converts the rectangle of the source (at srcX, srcY) into the locked
// texture at destRect, making the texture's lower mip levels by halving.
int TransferImageToTexture(const GRAPHTEXTURE* piece, const RECT* destRect, IDirect3DTexture9* texture, int levels,
                           const COLORDATA* format, const BASEIMAGE* rgb, const BASEIMAGE* alpha, int srcX, int srcY,
                           uint32_t transColor, int transToAlpha, int onWorker);

int ReloadGraphImage(const BITMAPINFO* bitmapInfo, const void* colorBitmap, const void* alphaBitmap, int bitmapFlag,
                     const BASEIMAGE* rgbImage, const BASEIMAGE* alphaImage, int x, int y, int graph, int transToAlpha,
                     int acceptPending);
int BltBaseImageToGraph(const BITMAPINFO* bitmapInfo, const void* colorBitmap, const void* alphaBitmap, int bitmapFlag,
                        const BASEIMAGE* rgbImage, const BASEIMAGE* alphaImage, int x, int y, int graph);
int BltBaseImageRectToGraph(const BITMAPINFO* bitmapInfo, const void* colorBitmap, const void* alphaBitmap,
                            int bitmapFlag, const BASEIMAGE* rgbImage, const BASEIMAGE* alphaImage,
                            const RECT* srcRect, int destX, int destY, int graph);
int BltBaseImageToDivGraph(const BITMAPINFO* bitmapInfo, const void* colorBitmap, const void* alphaBitmap,
                           int bitmapFlag, const BASEIMAGE* rgbImage, const BASEIMAGE* alphaImage, int count,
                           int across, int down, int tileWidth, int tileHeight, const int* graphs, int reverseColumns,
                           int transToAlpha, int acceptPending);
