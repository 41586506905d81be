// The draw area: the rectangle of the current draw screen that drawing is
// clipped to, turned into the viewport, the scissor rectangle and the 2-D
// projection; the texture-filtering draw mode; the blend graphic that later
// draws combine with.
#pragma once

#include "platform/base/wintypes.h"
#include "runtime/core/math3d.h"

struct DRAWAREASTATE {
  RECT area;
  float areaF[4];
  int empty;  // 1 while the area has no width or no height
  RECT requested;
  int blendGraph;  // -1 none
  int blendMode;   // 0 blend ratio, 1 border
  int blendParam;
  int borderParam;
  int borderRange;
  MATRIX viewportMatrix;
  MATRIX inverseViewportMatrix;
  MATRIX projection;  // the 2-D projection of the area
  int matricesChanged;
};

extern DRAWAREASTATE DrawArea;

int SetDrawMode(int mode);
int GetDrawMode();
int SetDrawAreaAndProjection(int x1, int y1, int x2, int y2);
int SetDrawArea(int x1, int y1, int x2, int y2);
int SelectBlendGraph(int handle, int mode, int param0, int param1);
