// Base images: decoded pictures in memory. The public operations are in
// image_api.h; the part starts and ends with the runtime.
#pragma once

#include "runtime/image/image_api.h"

// Pitch of the images made here: bytes per pixel x width rounded up to 4.
int64_t BaseImagePitch(int width, int pixelByte);

// Fills `image` for a pixel block the caller has allocated and now hands over.
void SetBaseImagePixels(BASEIMAGE* image, const COLORDATA& colorData, int width, int height, int pitch, void* pixels);
