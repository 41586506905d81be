// The software renderer: pictures and shapes drawn into images held in
// ordinary memory, without Direct3D, bit for bit as the screen shows them.
// The graphics core draws through it in software mode, the font code puts
// its glyphs through it.
//
// This file: software images (MEMIMG), the drawing surface and the picture of
// the renderer. A MEMIMG is a caller-owned view (size and pointers) onto a
// shared, reference-counted MEMIMGBASE that owns the pixels and describes
// their layout; the base lives until its last view is released.
// memimg_state.h holds the draw state and its tables, memimg_draw.h the
// draws; blend_rules.h is the per-pixel arithmetic every blit loop is
// generated from.
//
// Formats: 0 R5G6B5 (4 bytes with alpha in bits 16-23), 1 X8R8G8B8 /
// A8R8G8B8, 2 one 8-bit value (blend images), 3 one 16-bit value; formats 0
// and 1 may instead hold 8-bit palette indices. Rows are padded to 16 bytes.
// Operations log nothing and return 0 / -1 or nothing; memory comes from the
// runtime allocator. Creation refuses negative sizes, rows shorter than their
// pixels and blocks the allocator cannot hold.
#pragma once

#include <cstdint>

#include "runtime/image/image_api.h"

constexpr uint32_t kMemImgValidTag = 0x12345678;
constexpr int kMemImgFormatCount = 4;
constexpr int kMemImgPaletteBlockSize = 2048;
constexpr int kMemImgRunRowExtra = 5;

struct MEMIMGBASE {
  int32_t RefCount;
  int32_t Width;
  int32_t Height;
  int32_t Pitch;
  int32_t PitchShift;
  const COLORDATA* ColorData;
  uint32_t TransColor;
  int32_t Format;
  int32_t UsePalette;
  int32_t PaletteCount;
  int32_t UseAlpha;
  int32_t PremulValid;
  int32_t RunTableValid;
  int32_t UserPixels;
  uint8_t* Palette;
  uint8_t* PaletteCopy;
  uint8_t* PixelBlock;
  uint8_t* PremulBlock;
  uint8_t* RunTable;
};

struct MEMIMG {
  uint32_t ValidTag;
  int32_t Width;
  int32_t Height;
  uint8_t* Pixels;
  uint8_t* PremulPixels;
  MEMIMGBASE* Base;
};

int CreateMemImg(MEMIMG* image, int width, int height, int pitch, uint32_t transColor, int format, int usePalette,
                 int useAlpha, int drawAids, void* userPixels);
// format -1 takes the default format of the draw state.
int InitMemImg(MEMIMG* image, int width, int height, int format);
void DeriveMemImg(MEMIMG* dest, const MEMIMG* source, int x, int y, int width, int height);
int CheckValidMemImg(const MEMIMG* image);
void ReleaseMemImg(MEMIMG* image);
// rect: left, top, right, bottom, or null for the whole view.
void FillMemImgRect(MEMIMG* image, const RECT* rect, uint32_t color);
const COLORDATA* GetMemImgColorData(int format, int useAlpha, int usePalette);
int BltMemImg(MEMIMG* dest, const MEMIMG* source, const RECT* sourceRect, int destX, int destY);

// Converts the rectangle (srcX, srcY, width, height) of a decoded picture,
// with the alpha of alphaSource when given, to (destX, destY) of the image;
// option is the transparent-to-alpha switch. A palette image takes the
// picture's palette; a transfer over the whole image also rebuilds the
// premultiplied copy and the run table. A negative result when the rectangle
// lies outside either picture or the conversion fails; 0 otherwise.
int BltBaseImageToMemImg(const BASEIMAGE* source, const BASEIMAGE* alphaSource, MEMIMG* destination, int srcX,
                         int srcY, int width, int height, int destX, int destY, int option);
// The same with the transparent colour given as 0x00RRGGBB at the picture's
// own precision, where the image's pixel value would have lost bits.
int BltBaseImageToMemImgKeyed(const BASEIMAGE* source, const BASEIMAGE* alphaSource, MEMIMG* destination, int srcX,
                              int srcY, int width, int height, int destX, int destY, int option, uint32_t transRgb);
