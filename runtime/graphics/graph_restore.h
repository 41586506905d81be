// Restore sources: what a graphic was filled from, kept so that its pixels
// can be made again after the device was lost. One reference-counted block
// that derived graphics share.
#pragma once

#include "runtime/image/image_api.h"

struct GRAPHRESTORE {
  char* fileName;
  BASEIMAGE* rgbImage;    // copies inside the block, pixels following
  BASEIMAGE* alphaImage;
  const void* memoryImage;
  int memoryImageSize;
  const void* memoryAlphaImage;
  int memoryAlphaImageSize;
  int mirror;
  int edge;  // a picture of a sheet: its edge pixels repeated this far around it
  int refCount;
};

// A block holding copies of the images (alpha may be null); null when out of
// memory.
GRAPHRESTORE* CreateGraphRestoreFromImages(const BASEIMAGE* rgb, const BASEIMAGE* alpha, int mirror);
// A block holding the file's name.
GRAPHRESTORE* CreateGraphRestoreFromFile(const char* fullPath, int mirror);
// A block holding copies of the picture files in memory (alpha may be null).
GRAPHRESTORE* CreateGraphRestoreFromMemory(const void* image, int imageSize, const void* alpha, int alphaSize,
                                           int mirror);
void AddGraphRestoreRef(GRAPHRESTORE* restore);
// Lowers the count and frees the block at 0; null is ignored.
void ReleaseGraphRestore(GRAPHRESTORE* restore);
