// What the BMP reader and the bitmap conversion share.
#pragma once

#include "runtime/image/image_api.h"

struct BITMAPINFO;

// Draws the bitmap through GDI into a new top-down 24-bit block and makes it
// the image (RGB8). 1 on success, -1 when the DIB cannot be made, the block
// cannot be allocated or GDI cannot draw the layout. The caller guarantees
// that `bits` holds every row the header describes.
int DrawBitmapThroughGdi(const BITMAPINFO* info, const void* bits, int width, int height, BASEIMAGE* image);
