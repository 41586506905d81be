// Draw screens: which screen drawing goes to (the back buffer -2, the front
// buffer -4, or a drawable graphic), the screen background colour, and the
// software draw target.
#pragma once

struct MEMIMG;

constexpr int kDrawScreenBack = -2;
constexpr int kDrawScreenFront = -4;

int SetDrawScreen(int screen);
int GetDrawScreen();
int SetBackgroundColor(int red, int green, int blue);
int GetBackgroundColor(int* red, int* green, int* blue);
// The image software drawing writes into, and the blend image it combines.
MEMIMG* GetSoftDrawTarget();
void SetSoftDrawTarget(MEMIMG* image);
void SetSoftBlendImage(MEMIMG* image);
MEMIMG* GetSoftBlendImage();
// Presents the frame as the runtime itself does (window procedure, timer).
int ScreenFlipSystem();
