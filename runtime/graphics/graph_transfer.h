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

// Converts the whole of the source into the graphic's rectangle of its one
// managed texture and repeats the rectangle's border pixels `edge` pixels
// around it, in one lock and without an edged copy of the source. -1 when
// the graphic's texture cannot take it so (then nothing is written).
int TransferImageWithEdge(int graph, const BASEIMAGE* rgb, const BASEIMAGE* alpha, int edge, int transToAlpha,
                          int onWorker);

// The same in steps, for a picture converted a band of rows at a time: the
// place of a picture of rgb's size and format (pixels not needed) with its
// edge, -1 when the graphic cannot take it so; the lock of that place; its
// rows from firstRow on, converted from a band of rgb->Height rows, with
// their end pixels repeated sideways; the edge rows above and below once
// every row is in.
struct SheetPlace {
  IDirect3DTexture9* texture;
  const COLORDATA* format;
  RECT lockRect;
  bool column;  // one more column (row) beyond the used area is written
  bool row;
  uint32_t transColor;
  int width;
  int height;
  int edge;
  uint8_t* bits;  // the locked rectangle (edge included), once locked
  int pitch;
};
int FindSheetPlace(int graph, const BASEIMAGE* rgb, const BASEIMAGE* alpha, int edge, int onWorker,
                   SheetPlace* place);
int LockSheetPlace(SheetPlace* place, int onWorker);
void UnlockSheetPlace(const SheetPlace& place, int onWorker);
int ConvertSheetRows(const SheetPlace& place, const BASEIMAGE* rgb, const BASEIMAGE* alpha, int firstRow,
                     int transToAlpha);
void FinishSheetEdges(const SheetPlace& place);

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
