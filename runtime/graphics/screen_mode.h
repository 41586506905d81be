// Screen modes and the start and end of the graphics system.
#pragma once

constexpr int kDefaultScreenWidth = 640;
constexpr int kDefaultScreenHeight = 480;
constexpr int kDefaultScreenColorBits = 16;

// One mode of the primary display.
struct DISPLAYMODEDATA {
  int width;
  int height;
  int colorBitDepth;
  int refreshRate;
};

// The logical screen size (640 x 480 for unset values); 0.
int GetMainScreenSize(int* width, int* height);
void SetMainScreenSize(int width, int height);
// 16 when unset.
int GetScreenColorBitDepth();
// 1 unless the application refused hardware acceleration.
int GetUseHardwareFlag();
// The 320 x 240 emulation that start-up turns on for a 320 x 240 full-screen request.
int SetAutoEmulation320x240Flag(int flag);
int GetAutoEmulation320x240Flag();

int GetDisplayModeNum();
// All four fields -1 when the index is out of range.
DISPLAYMODEDATA GetDisplayMode(int index);

// 0 or -1 (a negative result makes runtime start-up fail).
int InitGraph();
int TerminateGraphics();
