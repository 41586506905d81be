// Device contexts: where GDI output goes and what is selected into it.
//
// A DC either belongs to a window (GetDC; output lands in the window's client
// area through its SDL2 window surface), to the screen (GetDC with no window;
// it has nowhere to draw and serves only as the model for CreateCompatibleDC),
// or is a memory DC (CreateCompatibleDC) whose output goes into the bitmap
// selected into it. The services of platform/gdi share one record per DC; the
// service that makes bitmaps and fonts selects them by filling the record's
// fields (PlatformGetDc), and the drawing calls read them.
#pragma once

#include "platform/base/wintypes.h"

HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);

// Pixels that GDI output may write into: the bits of a bitmap selected into a
// memory DC. Rows are top-down, `pitch` bytes apart; 16- and 32-bit pixels are
// described by their masks, 24-bit pixels are B, G, R bytes, 8-bit and smaller
// pixels are palette indexes (which drawing maps to the nearest palette entry).
struct PLATFORM_DIB_TARGET {
  BYTE* bits;  // null while no bitmap is selected
  int width;
  int height;
  int pitch;
  int bitCount;
  DWORD redMask;
  DWORD greenMask;
  DWORD blueMask;
  const DWORD* palette;  // 0x00RRGGBB entries for 1-, 4- and 8-bit targets
  int paletteSize;
};

enum class PlatformDcKind { kWindow, kScreen, kMemory };

struct PLATFORM_DC {
  PlatformDcKind kind;
  HWND window;               // kWindow only
  PLATFORM_DIB_TARGET dib;   // kMemory: the selected bitmap's pixels
  HGDIOBJ bitmap;            // kMemory: the selected bitmap object, or null
  HGDIOBJ font;              // the selected font object, or null for the default
  HGDIOBJ initialBitmap;     // what SelectObject hands back for the first bitmap
};

// The record behind a live DC, or null for anything else. Valid until the DC
// is released or deleted; main thread only, as GDI drawing is.
PLATFORM_DC* PlatformGetDc(HDC dc);
// How many DCs are alive (tests check that every GetDC is paired).
int PlatformLiveDcCount();
