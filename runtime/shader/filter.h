// Image filters and blend filters on graphics: a rectangle of one graphic
// filtered into another (or the same) graphic. With programmable shaders a
// filter runs as shader passes over drawable work textures; without them on
// the processor over 32-bit base images, in integer arithmetic that the
// shaders repeat, so the two roads give the same pixels.
#pragma once

// Filter kinds and their variable arguments (32-bit integers).
constexpr int kFilterMono = 0;                // Cb, Cr (-255..255)
constexpr int kFilterGauss = 1;               // pixel width (8, 16, 32), strength x 100
constexpr int kFilterDownScale = 2;           // divisor (2, 4, 8)
constexpr int kFilterBrightClip = 3;          // comparison (2 less, 5 greater), threshold, fill flag, fill colour, fill alpha
constexpr int kFilterHsb = 4;                 // type (0 relative, 1 hue lock), hue in degrees, saturation, bright
constexpr int kFilterInvert = 5;              // none
constexpr int kFilterLevel = 6;               // minimum, maximum, gamma x 100, output minimum, output maximum
constexpr int kFilterTwoColor = 7;            // threshold, first colour, first alpha, second colour, second alpha
constexpr int kFilterGradientMap = 8;         // gradient graphic, reverse flag
constexpr int kFilterPremultipliedAlpha = 9;  // none
constexpr int kFilterKinds = 10;

// Blend kinds; RGBAMix takes the four channel selectors, the others nothing.
constexpr int kBlendFilterNormal = 0;
constexpr int kBlendFilterRGBAMix = 1;
constexpr int kBlendFilterMultiple = 2;
constexpr int kBlendFilterDifference = 3;
constexpr int kBlendFilterAdd = 4;
constexpr int kBlendFilterScreen = 5;
constexpr int kBlendFilterOverlay = 6;
constexpr int kBlendFilterDodge = 7;
constexpr int kBlendFilterBurn = 8;
constexpr int kBlendFilterDarken = 9;
constexpr int kBlendFilterLighten = 10;
constexpr int kBlendFilterSoftLight = 11;
constexpr int kBlendFilterHardLight = 12;
constexpr int kBlendFilterExclusion = 13;
constexpr int kBlendFilterNormalAlphaCh = 14;
constexpr int kBlendFilterAddAlphaCh = 15;
constexpr int kBlendFilterMultipleAOnly = 16;
constexpr int kBlendFilterKinds = 17;

// BrightClip comparisons.
constexpr int kFilterCompareLess = 2;
constexpr int kFilterCompareGreater = 5;

// Applies a filter to the whole graphic in place; 0 or -1.
int GraphFilter(int graph, int kind, ...);
// The general call: source rectangle (left, top, right, bottom) of source
// into destination at (destX, destY); a blend filter (blendFlag 1) reads the
// blend graphic at (blendX, blendY) when useBlendPosition is set, else
// stretched over the rectangle, and scales its effect by ratio 0..255. 0
// when every pass ran (also when nothing is left after clipping), else -1.
int GraphFilterBlt(int blendFlag, int source, int blendGraph, int dest, int ratio, int kind, int left, int top,
                   int right, int bottom, int blendX, int blendY, int useBlendPosition, int destX, int destY, ...);
// Convenience forms: a filter from one graphic to another at (destX, destY),
// and a blend of two graphics.
int GraphFilterRectBlt(int source, int dest, int left, int top, int right, int bottom, int destX, int destY, int kind,
                       ...);
int GraphBlendRectBlt(int source, int blendGraph, int dest, int left, int top, int right, int bottom, int blendX,
                      int blendY, int destX, int destY, int ratio, int kind, ...);

// At the graphics end: forgets the work textures and filter shaders, whose
// handles the end has deleted.
void ReleaseFilterState();

// Tests and benchmarks: 1 sends every filter down its software road even
// with programmable shaders; 0 (the default) lets them choose.
void SetFilterSoftwareRoadForTest(int flag);
int IsFilterShaderRoad();
