// Graphics core: the Direct3D 9 device (or the software renderer when none
// can be made), screen modes, graphic handles with their textures, the
// transfer of base images into graphics, colour values and the draw-state
// setters, the state cache and the draw area.
//
// Owns: the device and its resources, the graphic, shader, vertex-buffer and
// index-buffer handle managers (made by InitGraph), the screen's software
// images in software mode. Calls below it: "d3d9.dll" and DirectDraw 7
// through COM, GDI for the software present, the image area's conversion
// blitter, the software renderer.
//
// Limits: 32,768 graphics; a picture is split into textures no larger than
// the device's maximum texture size; 2,048 memory textures, 16 alike.
//
// This header holds the public functions an application calls.
#pragma once

#include <cstdint>

struct BASEIMAGE;

// Screen mode; SetGraphMode before start-up only stores the mode.
int SetGraphMode(int width, int height, int colorBits, int refreshRate);
int GetScreenState(int* width, int* height, int* colorBits);
int SetUseHardwareFlag(int flag);
int SetWaitVSyncFlag(int flag);
int GetWaitVSyncFlag();

// Colour values and draw settings.
uint32_t GetColor(int red, int green, int blue);
int GetColorRGB(uint32_t color, int* red, int* green, int* blue);
int SetDrawBlendMode(int mode, int param);
int GetDrawBlendMode(int* mode, int* param);
int SetDrawBright(int red, int green, int blue);
int SetTransColor(int red, int green, int blue);
int SetDrawMode(int mode);
int GetDrawMode();
int SetDrawScreen(int screen);
int GetDrawScreen();

// Graphic handles.
int DeleteGraph(int handle, int unused = 0);
int GetGraphSize(int handle, int* width, int* height);
int GetGraphOrigSize(int handle, int* width, int* height);
int CreateSubGraph(int x, int y, int width, int height, int source);
