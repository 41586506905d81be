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
// Drawing: every call draws onto the draw screen inside the draw area under
// the blend mode, parameter, brightness and blend graphic; device draws go
// through one vertex batch that is sent once per change of state and at
// ScreenFlip. A lost device is rebuilt and every graphic refilled from the
// source it was made from, keeping its handle.
//
// Limits: 32,768 graphics; a picture is split into textures no larger than
// the device's maximum texture size; 2,048 memory textures, 16 alike; 4,096
// lights; 512 masks.
//
// This header holds the public functions an application calls.
#pragma once

#include <cstdint>

#include "platform/base/wintypes.h"

struct BASEIMAGE;
struct PICTUREROWS;

// A vertex of DrawPrimitive2D.
struct VERTEX2D {
  float x, y, z, rhw;
  uint32_t color;  // 0xAARRGGBB
  float u, v;
};

// A vertex of DrawPolygon3D: position, normal, the diffuse and specular
// colours (0xAARRGGBB) and two texture coordinate sets.
struct VERTEX3D {
  float x, y, z;
  float nx, ny, nz;
  uint32_t diffuse;
  uint32_t specular;
  float u, v;
  float su, sv;
};

// Draw screens for SetDrawScreen, besides graphics made as render targets.
constexpr int kDrawScreenBack = -2;
constexpr int kDrawScreenFront = -4;

// Blend modes for SetDrawBlendMode; the parameter (0..255) is the alpha of
// kBlendModeAlpha and the strength of the others.
constexpr int kBlendModeNone = 0;
constexpr int kBlendModeAlpha = 1;
constexpr int kBlendModeAdd = 2;
constexpr int kBlendModeSubtract = 3;

// Texture filtering for SetDrawMode.
constexpr int kDrawModeNearest = 0;
constexpr int kDrawModeBilinear = 1;
constexpr int kDrawModeAnisotropic = 2;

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
int SetDrawArea(int x1, int y1, int x2, int y2);
int SetBackgroundColor(int red, int green, int blue);
// rect: left, top, right, bottom, or null for the whole screen.
int ClearDrawScreen(const RECT* rect = nullptr);
int ScreenFlip();
int GetDrawScreenGraph(int x1, int y1, int x2, int y2, int graph);
int BltScreenToGraph(int source, int x1, int y1, int x2, int y2, int destX, int destY, int graph);
int SetDrawBrightColor(int color);
int SetBlendGraph(int graph, int borderParam, int borderRange);
int SetBlendGraphParam(int graph, int blendType, int param1, int param2);

// Loading and making graphics.
int LoadGraph(const char* fileName, int notThreeD);
int LoadDivGraph(const char* fileName, int count, int xCount, int yCount, int tileWidth, int tileHeight, int* handles,
                 int notThreeD);
int CreateGraphFromMem(const void* image, int imageSize, const void* alphaImage, int alphaImageSize);
int CreateGraphFromBaseImage(const BASEIMAGE* rgbImage, const BASEIMAGE* alphaImage, int threeD);
int MakeGraph(int width, int height, int notThreeD);
int FillGraph(int graph, int red, int green, int blue, int alpha, int onWorker);

// Picture sheets: many pictures in one graphic, each drawn through a graphic
// of its own rectangle, so that drawing one after another needs no change of
// texture. MakeSheetGraph makes an empty sheet in the texture format that a
// picture with (alphaChannel 1) or without an alpha channel gets when it is
// loaded. CreateGraphInSheet puts a decoded picture into the sheet's
// rectangle at (x, y), its border pixels repeated `edge` pixels around it so
// that filtering reads at its border what it reads at a texture's clamped
// edge, and returns a graphic of the picture's rectangle; after a device loss
// it is filled again from `fileName`. -1 when the picture would get another
// texture format, transparent colour or mip chain loaded on its own, when
// the rectangle and its edge do not lie inside one texture of the sheet, or
// when memory runs out.
int MakeSheetGraph(int width, int height, int alphaChannel);
int CreateGraphInSheet(int sheet, int x, int y, int edge, const BASEIMAGE* rgbImage, const BASEIMAGE* alphaImage,
                       const char* fileName);
// Given a picture's header alone (pixels null) and no alpha image,
// CreateGraphInSheet only takes the place; FillGraphsInSheets then fills
// such graphics side by side on the loading workers, each from its
// picture's reader (rows[i], images[i] its header; from OpenPictureRows) or
// from its decoded image (images[i], rows[i] null), and closes every reader
// and releases every image. results[i] 0, or -1 when graphs[i] cannot be
// filled so or its picture turns out damaged (its rectangle is then left
// unfinished).
int FillGraphsInSheets(int count, const int* graphs, BASEIMAGE* images, PICTUREROWS* const* rows, int edge,
                       int* results);

// Drawing.
int DrawGraph(int x, int y, int graph, int trans);
int DrawExtendGraph(int x1, int y1, int x2, int y2, int graph, int trans);
int DrawExtendGraphF(float x1, float y1, float x2, float y2, int graph, int trans);
int DrawRotateGraph(int x, int y, double scale, double angle, int graph, int trans, int turn);
int DrawTurnGraph(int x, int y, int graph, int trans);
int DrawRectGraph(int destX, int destY, int srcX, int srcY, int width, int height, int graph, int trans, int turn);
// The part (srcX, srcY, width, height) of the graphic stretched onto the
// rectangle from (x1, y1) to (x2, y2); -1 for a width or height below 1 or a
// part whose origin lies outside the graphic (the part is clipped at the
// graphic's right and bottom edges).
int DrawRectExtendGraph(float x1, float y1, float x2, float y2, int srcX, int srcY, int width, int height, int graph,
                        int trans);
// Corners in the order top-left, top-right, bottom-right, bottom-left.
int DrawQuadGraphF(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, int graph,
                   int trans);
// graph -5 draws without a texture.
int DrawPrimitive2D(const VERTEX2D* vertices, int count, int primitiveType, int graph, int trans);
// A triangle list in 3-D: transformed by the world, view and projection
// matrices, lit by the lights and the material, fogged, depth-tested and
// culled as set, the texture (graph -5 for none) modulated by the lit
// colour. Hardware mode only: -1 on the software renderer.
int DrawPolygon3D(const VERTEX3D* vertices, int polygonCount, int graph, int trans);
int DrawBox(int x1, int y1, int x2, int y2, uint32_t color, int fill);
int DrawFillBox(int x1, int y1, int x2, int y2, uint32_t color);
int DrawLineBox(int x1, int y1, int x2, int y2, uint32_t color);
int DrawCircle(int x, int y, int rx, int ry, uint32_t color, int fill);
// An ellipse: DrawCircle under the name that says so.
int DrawOval(int x, int y, int rx, int ry, uint32_t color, int fill);
// One pixel.
int DrawPixel(int x, int y, uint32_t color);
// A one-pixel line from (x1, y1) up to, not including, (x2, y2).
int DrawLine(int x1, int y1, int x2, int y2, uint32_t color);
// A triangle, filled or (fill 0) as its three edges.
int DrawTriangle(int x1, int y1, int x2, int y2, int x3, int y3, uint32_t color, int fill);

// Device loss.
using RESTOREGRAPHCALLBACK = void (*)();
int SetRestoreGraphCallback(RESTOREGRAPHCALLBACK callback);
int SetGraphLostFlag(int graph, int* lostFlag);

// Graphic handles.
int DeleteGraph(int handle, int unused = 0);
int GetGraphSize(int handle, int* width, int* height);
int GetGraphOrigSize(int handle, int* width, int* height);
int CreateSubGraph(int x, int y, int width, int height, int source);
