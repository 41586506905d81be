// YUV off-screen plain surfaces: YV12 (a Y plane, then a V plane and a U
// plane of half the size each way at half the pitch), YUY2 (Y0 U Y1 V per
// pair of pixels) and UYVY (U Y0 V Y1).
//
// Such a surface keeps its bytes in memory, where LockRect hands them out;
// a default-pool one also has a GL picture that each unlock converts the
// bytes into (BT.601, studio range, chroma shared by the pixels it covers),
// so StretchRect copies and scales it onto a render target like any other
// colour surface. They are made only as off-screen plain surfaces (no
// textures, no render targets), with even widths, and YV12 with even
// heights too; ColorFill and UpdateSurface do not take them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/d3d9/formats.h"

// The entry of a YUV format, or null for any other format. Its GL fields are
// unused: the GL picture has the layout of D3DFMT_X8R8G8B8.
const D3D9_FORMAT_INFO* FindD3d9YuvFormat(D3DFORMAT format);
inline bool IsD3d9YuvFormat(D3DFORMAT format) { return FindD3d9YuvFormat(format) != nullptr; }

// Whether a surface of that size can hold the format's pixel pairs.
bool D3d9YuvSizeAllowed(D3DFORMAT format, UINT width, UINT height);

// Bytes of the whole surface in memory, every plane included, at the pitch
// D3d9RowPitch gives.
size_t D3d9YuvBytes(const D3D9_FORMAT_INFO& format, UINT width, UINT height);

// Black in the format (Y 16, U and V 128) over the whole memory.
void FillD3d9YuvBlack(const D3D9_FORMAT_INFO& format, UINT width, UINT height, uint8_t* bits);

// One pixel's colour: red, green, blue.
void D3d9YuvToRgb(int y, int u, int v, uint8_t rgb[3]);

// The whole surface as X8R8G8B8 pixels (blue, green, red, 255), rows of
// width * 4 bytes.
void ConvertD3d9YuvToXrgb(const D3D9_FORMAT_INFO& format, const uint8_t* bits, UINT width, UINT height,
                          uint8_t* xrgb);
