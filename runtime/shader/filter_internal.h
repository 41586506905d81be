// What the filter framework and the filter functions share: the state of
// one filter call, the shader pass and the software road's images.
#pragma once

#include <cstdint>

#include "runtime/image/image_api.h"
#include "runtime/shader/filter_software.h"

constexpr int kFilterMaxArguments = 8;

struct FilterSaveBlock {
  int blendFlag;
  int kind;
  int passSource;   // graphic read by this pass
  int blendGraph;
  int passOutput;   // graphic written by this pass
  float ratio;      // blend ratio / 255
  int pass;
  int passCount;
  // The rectangle read from the pass source, in that graphic's coordinates.
  int left, top, right, bottom;
  int blendX, blendY, useBlendPosition;
  // Where the pass writes in its output (the destination position when the
  // output is the destination, 0, 0 in a work texture).
  int outX, outY;
  int destX, destY;
  int resultWidth, resultHeight;
  int source;       // the call's source and destination graphics
  int dest;
  // The passes read the destination other than texel for texel (it is the
  // blend or lookup graphic, or the down-scaled source): they must not
  // draw straight into it.
  int destRead;
  int arguments[kFilterMaxArguments];
  // The software road's images (32-bit, blue green red alpha).
  BASEIMAGE sourceImage;
  BASEIMAGE blendImage;
  BASEIMAGE destImage;
};

// Shader road: loads a filter shader into its slot once (and again when the
// handle went away); -1 after logging when it cannot be made.
int FilterShaderSlot(int* slot, const char* name);
// Shader road of one pass: constants into set 1 from register 0, the
// shader, stage 1 (blend graphic, or the lookup graphic), one quad of the
// result size divided by divisor. 0 or -1.
int RunFilterPass(FilterSaveBlock* block, int shader, const float* constants, int registers, int lookupGraph,
                  int divisor);
// A drawable graphic with alpha (work textures, lookup tables); -1.
int MakeFilterDrawable(int width, int height);
// The texture size of a graphic's first texture.
void GetFilterTextureSize(int graph, int* width, int* height);

// A rectangle of a graphic (of one texture or several) read into a new
// 32-bit image; 0 or -1.
int ReadFilterGraphImage(int graph, const RECT& rect, BASEIMAGE* image);
// A whole 32-bit image written into a graphic at (x, y), cut to the
// graphic, pixels as they are (no transparent colour turned into alpha).
int WriteFilterGraphImage(int graph, const BASEIMAGE& image, int x, int y);

// Software road: the source (and blend) rectangle read into 32-bit images
// and the destination image prepared: blank of the result size when fresh
// is set, else the destination's pixels there. 0 or -1 (all freed).
int PrepareFilterSourceImages(FilterSaveBlock* block, int fresh);
// Writes the destination image into the destination graphic and frees the
// images; 0 or -1.
int WriteFilterResultImage(FilterSaveBlock* block);
FILTERPIXELS FilterPixelsOf(const BASEIMAGE& image);

// The filter functions.
int FilterMono(FilterSaveBlock* block);
int FilterGauss(FilterSaveBlock* block);
int FilterDownScale(FilterSaveBlock* block);
int FilterBrightClip(FilterSaveBlock* block);
int FilterHSB(FilterSaveBlock* block);
int FilterInvert(FilterSaveBlock* block);
int FilterLevel(FilterSaveBlock* block);
int FilterTwoColor(FilterSaveBlock* block);
int FilterGradientMap(FilterSaveBlock* block);
int FilterPremultipliedAlpha(FilterSaveBlock* block);
int BlendFilterBasic(FilterSaveBlock* block);
int BlendFilterRGBAMix(FilterSaveBlock* block);
// Forgets the filter shaders and lookup graphics (part of the graphics
// end's release of the filter state).
void ReleaseFilterGraphs();
