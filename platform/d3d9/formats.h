// Which Direct3D formats the device carries and how each is stored in
// OpenGL: the internal format, the client format and type that move its
// pixels unchanged between Direct3D memory layout and GL, and a swizzle for
// channels the format lacks (luminance, a missing alpha).
//
// Pixel data keeps the Direct3D byte layout on both sides, so locks and
// uploads copy rows without converting, and a 16-bit target renders into a
// 16-bit GL format and quantises exactly as a 16-bit Direct3D target does.
#pragma once

#include <epoxy/gl.h>

#include "platform/d3d9/d3d9_types.h"

struct D3D9_FORMAT_INFO {
  D3DFORMAT format;
  GLenum internalFormat;
  GLenum clientFormat;
  GLenum clientType;
  int bytesPerPixel;
  GLint swizzle[4];      // what sampling returns for r, g, b, a
  bool renderTarget;     // may be rendered into (render targets, back buffers)
  bool depth;
  bool stencil;
  bool alphaIsOne;       // the format has no alpha: blending reads 1, writes keep it 1
  WORD setOnUpload;      // bits forced on in each 16-bit pixel sent to GL (the X bit)
  uint8_t channelBits[4];  // red, green, blue, alpha widths below 8 bits, else 0
  const char* name;
};

// The format's entry, or null when the device does not carry it.
const D3D9_FORMAT_INFO* FindD3d9Format(D3DFORMAT format);

// The colour as a format with channels narrower than 8 bits stores it: each
// channel rounded to the nearest step (GL drivers differ in how they round
// on the way into such formats; Direct3D hardware rounds).
void QuantiseD3d9Color(const D3D9_FORMAT_INFO& f, float rgba[4]);

// Bytes of one row, as locks report it (rows start on 4-byte boundaries).
inline UINT D3d9RowPitch(const D3D9_FORMAT_INFO& f, UINT width) {
  return (width * static_cast<UINT>(f.bytesPerPixel) + 3u) & ~3u;
}

// Whether `format` can be the display (back-buffer) format.
bool IsD3d9DisplayFormat(D3DFORMAT format);

// Packs an 0xAARRGGBB colour into one pixel of a colour format (ColorFill on
// system-memory surfaces); false for formats it cannot pack.
bool PackD3d9Color(const D3D9_FORMAT_INFO& f, D3DCOLOR color, uint8_t* pixel);
