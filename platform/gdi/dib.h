// Device-independent bitmaps: their description and the two calls that draw
// them onto a device context.
//
// The runtime's software mode shows its screen image with SetDIBitsToDevice
// (same size) or StretchDIBits (scaled) on the window's DC; the BMP loader
// draws bitmaps it does not read itself into a 24-bit memory DC.
#pragma once

#include "platform/base/wintypes.h"

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // negative: rows are stored top-down
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

// The header is followed by the colour table, or, for BI_BITFIELDS with a
// 40-byte header, by the red, green and blue masks (three DWORDs).
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};
using LPBITMAPINFO = BITMAPINFO*;

constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_RLE8 = 1;
constexpr DWORD BI_RLE4 = 2;
constexpr DWORD BI_BITFIELDS = 3;

constexpr UINT DIB_RGB_COLORS = 0;
constexpr UINT DIB_PAL_COLORS = 1;

constexpr DWORD SRCCOPY = 0x00CC0020;

constexpr int GDI_ERROR = -1;

// Draws w x h pixels of the bitmap, from (xSrc, ySrc) of the bitmap (counted
// from its lower-left corner for a bottom-up bitmap, from its top-left corner
// for a top-down one), at (xDest, yDest) of the DC. `bits` holds `lines` rows
// of the bitmap in storage order, the first of them row `startScan`. Returns
// the number of rows drawn, 0 on failure.
int SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT startScan,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT colorUse);

// Draws the srcWidth x srcHeight part of the bitmap at (xSrc, ySrc) scaled to
// destWidth x destHeight at (xDest, yDest), nearest pixel; a negative width or
// height on either side mirrors. Only SRCCOPY is carried. Returns the number
// of rows copied, or GDI_ERROR.
int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT colorUse, DWORD rop);
