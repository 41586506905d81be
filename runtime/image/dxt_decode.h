// DXT1 to DXT5 blocks decoded into ARGB8 pixels.
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes of one 4 x 4 block of the format (8 for DXT1, 16 for DXT2 to DXT5),
// 0 for a format that is not DXT.
int DxtBlockBytes(int format);

// Decodes (width / 4) x (height / 4) consecutive blocks of `format` from
// `blocks` into width x height ARGB8 pixels at `dest` (rows `destPitch` bytes
// apart). Pixels right of the last whole block column and below the last
// whole block row are set to 0. The caller guarantees that many blocks.
void DecodeDxtImage(int format, const uint8_t* blocks, int width, int height, uint8_t* dest, ptrdiff_t destPitch);
