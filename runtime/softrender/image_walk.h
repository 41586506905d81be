// The walk of the plain image draw over its clipped rectangle, shared by its
// two paths: the clipped path, which tests every pixel, and the
// transparent-run path, which steps over the source's run table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/softrender/blend_rules.h"

namespace memimg {

struct ImageWalk {
  const uint8_t* src;    // first drawn source pixel
  uint8_t* dst;          // first drawn destination pixel
  const uint8_t* blend;  // the blend byte of the first source pixel, or null
  int srcPitch;
  int dstPitch;
  int blendPitch;
  int width;   // pixels drawn per row
  int height;  // rows drawn
  const uint8_t* runs;  // the run table (run path only)
  size_t runBytes;
};

// The run path: every key's loop, the trans flag of the key not read (the
// run kinds say which pixels are transparent).
void DrawImageRuns(const ImageWalk& walk, const BlendContext& c, const LoopKey& key);

}  // namespace memimg
