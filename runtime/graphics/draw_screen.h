// Draw screens: which screen drawing goes to (the back buffer -2, the front
// buffer -4, or a graphic made as a render target), clearing it, presenting
// the frame (ScreenFlip), copying screen pixels into graphics, the screen
// background colour, the software draw target, and the device's default
// states that the drawing code assumes.
#pragma once

#include "platform/base/wintypes.h"
#include "runtime/graphics/graphics_api.h"

struct MEMIMG;
struct IDirect3DSurface9;

constexpr int kDrawScreenOther1 = -3;
constexpr int kDrawScreenOther2 = -5;

int SetDrawScreen(int screen);
int GetDrawScreen();
int SetRenderTargetGraph(int slot, int graph);
// rect: left, top, right, bottom, or null; a negative left or top counts as
// none.
int ClearDrawScreen(const RECT* rect);
int ScreenFlip();
int ScreenFlipCore(const RECT* rect);
// The flip the runtime itself uses (window procedure, pump, restore, timer).
int ScreenFlipSystem();
// 1 while a flip runs.
int IsScreenFlipping();
int BltScreenToGraph(int source, int x1, int y1, int x2, int y2, int destX, int destY, int graph);
int GetDrawScreenGraph(int x1, int y1, int x2, int y2, int graph);

int SetBackgroundColor(int red, int green, int blue);
int GetBackgroundColor(int* red, int* green, int* blue);

// The image software drawing writes into, and the blend image it combines.
MEMIMG* GetSoftDrawTarget();
void SetSoftDrawTarget(MEMIMG* image);
void SetSoftBlendImage(MEMIMG* image);
MEMIMG* GetSoftBlendImage();
// The draw screen's own software image (the mask aside).
MEMIMG* GetSoftDrawScreenImage();
// The draw screen's own surface: a graphic's, else the sub back buffer,
// else the back buffer.
IDirect3DSurface9* GetDrawScreenSurface();
// The graphics set at the device's extra render-target slots (0 none).
int GetRenderTargetGraph(int slot);

// The device's default states: at graphics start, and again after a
// restore. 0; the second -1 without a device.
int InitDeviceDrawStates();
int ReapplyDeviceDrawStates();
// The draw-settings reset's part: the back buffer remembered, then the
// front buffer selected.
void ResetDrawScreenSetting();
