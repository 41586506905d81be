// The software renderer's one global draw state: clip rectangle, blend mode
// and parameter, brightness, the default image format, and the precomputed
// tables that spare the inner loops their divisions by 255 and by 63.
//
// The graphics core keeps the state in step with its own through the setters
// below; every software draw reads it at the moment of the call. Main thread
// only, no locks.
#pragma once

#include <cstdint>

constexpr int kMemImgLerpSize = 64;
constexpr int kMemImgScaleSize = 256;
constexpr int kMemImgSignedScaleWidth = 512;
constexpr uint32_t kMemImgFullBright = 0xFFFFFF;

struct MEMIMGSTATE {
  uint8_t MemImgLerpTable[kMemImgLerpSize][kMemImgLerpSize][kMemImgLerpSize];  // [a][s][d]
  int32_t MemImgScaleTable[kMemImgScaleSize][kMemImgScaleSize];                 // [a][x]
  int32_t MemImgSignedScaleTable[kMemImgScaleSize][kMemImgSignedScaleWidth];    // [a][d + 256]
  uint8_t MemImgCurveTable[kMemImgScaleSize];
  int32_t DefaultFormat;
  int32_t DrawArea[4];  // left, top, right, bottom; right and bottom exclusive
  int32_t BlendMode;
  int32_t BlendParam;
  uint32_t DrawBright;  // 0x00RRGGBB
};

extern MEMIMGSTATE MemImgState;

// 1 when the blits use the processor's packed-byte saturating forms (the
// per-byte add and subtract at parameter 255), 0 for the packed-word forms.
// The two give different results at the bit level. Every x86-64 processor has
// the instructions, so it is 1 from the start; tests set it to 0 to see the
// other result set.
extern int MmxUsable;

int SetMemImgDefaultFormat(int format);
// rect: left, top, right, bottom, stored as given.
int SetMemImgDrawArea(const int32_t* rect);
int SetMemImgBlendMode(int mode, int param);
int SetMemImgDrawBright(uint32_t bright);
int InitMemImgTables();
void MakeMemImgCurveTable(int borderParam, int borderRange);
