// What the main window, its procedure and the message pump ask of the
// graphics core: presenting the screen again, device loss on activation
// changes, the screen state on display changes and the mask that follows
// the window. Until the graphics core provides them, they answer as a
// program with no device: nothing is presented, nothing needs restoring.
// Each moves to the graphics file that owns it as that is built.
#pragma once

#include "platform/base/wintypes.h"

struct IDirectDraw7;

// The presentation the runtime itself uses (paint, pump, restore); 0 or -1.
int ScreenFlipSystem();
// The current draw screen (-2 back, -4 front, or a graphic).
int GetDrawScreen();
int GetWaitVSyncFlag();
int SetWaitVSyncFlag(int flag);
int SetDialogBoxModeFlag(int flag);
int GetDialogBoxModeFlag();
// 1 while graphics run on the Direct3D device, 0 in software mode.
int GetHardwareModeFlag();
// 1 when the window-mode flag is off.
int GetFullScreenFlag();
int IsD3DDeviceValid();
IDirectDraw7* GetDirectDrawObject();
void EndSceneIfBegun();
HRESULT Direct3DDevice9_TestCooperativeLevel();
int ResetGraphicsDevice();
void ReleaseDeviceTextures();
// 1 when a graphics restore function is registered.
int CheckRestoreGraphCallback();
int GetScreenState(int* width, int* height, int* colorBits);
int ChangeGraphModeCore(int width, int height, int colorBits, int force, int refreshRate);
int GetMaskEnable();
int SetMaskEnable(int flag);
// The user's 320 x 240 emulation (the automatic one is in screen_mode.h).
int SetEmulation320x240Flag(int flag);
int GetEmulation320x240Flag();
