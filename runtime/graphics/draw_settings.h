// Draw and creation settings: the colour value of the screen (GetColor),
// blend mode and parameter, draw brightness and the vertex diffuse colour
// derived from them, and the creation settings that steer the texture
// format of new graphics, read as one snapshot per creation.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3d9.h"
#include "runtime/image/image_api.h"

// The creation settings snapshot.
struct CREATEGRAPHPARAMS {
  uint32_t transColor;       // 0xRRGGBB
  int colorBits;             // 0 = the screen's
  int channelBits;
  int alphaTestFormat;
  int alphaChannel;          // empty graphics
  int blendImage;
  int managedTexture;
  int drawable;
  int drawableAlpha;
  int floatChannels;
  int depthBuffer;           // drawable graphics
  int channelCount;
  int multiSampleType;
  int multiSampleQuality;
  int mipLevels;             // -1 full chain, 0 one level
  int maxTextureSize;        // 0 = the device's
  int movieFlag;
  int notTransToAlpha;       // the transparent colour is not turned into alpha
  int fillTransFromNeighbours;
  int transFromTopLeft;
};

constexpr int kDrawSettingSamplers = 8;

// One set of depth settings: 2-D drawing and 3-D drawing each have one.
struct ZBUFFERSET {
  int enable;
  int writeEnable;
  int func;  // D3DCMPFUNC
  int depthBias;
};

struct DRAWSETTINGS {
  int blendMode;
  int blendParam;
  uint8_t brightRed, brightGreen, brightBlue;
  uint32_t diffuseColor;
  int paramInNoBlend;
  int drawMode;        // 0 nearest, 1 bilinear, 2 anisotropic
  int maxAnisotropy;
  int blendGraph;      // -1 none
  int useZBuffer;
  ZBUFFERSET z2d;
  ZBUFFERSET z3d;
  int fillMode;        // D3DFILLMODE
  int cullMode;        // 0 none, 1 counter-clockwise, 2 clockwise
  int fogEnable;
  int specularOff;     // specular switched off globally
  int ignoreTextureColor;
  int alphaTestFunc;   // user override, -1 none
  int alphaTestRef;
  int addressU[kDrawSettingSamplers], addressV[kDrawSettingSamplers], addressW[kDrawSettingSamplers];
  int diffuseFromVertex;
  int specularFromVertex;
  float drawZ;         // z of every screen-space vertex the batch writes
  // A change of the texture-coordinate transform of stages 0..3, made by
  // the next draw's state step and then cleared.
  int textureTransformPending;
  int textureTransformOn;
  D3DMATRIX textureTransform;
  CREATEGRAPHPARAMS create;
  // Switches kept across the reset.
  int noRestoreSource;   // graphics keep no restore source
  int noManagedTexture;  // inverse of create.managedTexture
  int noDepthBuffer;     // inverse of create.depthBuffer
  int deviceCreationSwitch;
};

extern DRAWSETTINGS DrawSettings;

// Zeroes the settings (keeping the switches the reset keeps) and sets the
// defaults of a graphics start, the camera, light, mask and draw-screen
// defaults among them.
void ResetDrawSettings();
void GetCreateGraphParams(CREATEGRAPHPARAMS* out);
// The creation settings as a graphics start leaves them.
void GetDefaultCreateGraphParams(CREATEGRAPHPARAMS* out);

// The screen's colour layout: hardware R5G6B5 or X8R8G8B8, software the
// renderer's 16- or 32-bit image format without alpha.
const COLORDATA* GetScreenColorData();

// Transforms the texture coordinates of stages 0..3 by `matrix` from the
// next draw on (null switches the transform off); 0.
int SetDrawTextureTransform(const D3DMATRIX* matrix);

uint32_t GetColor(int red, int green, int blue);
int GetColorRGB(uint32_t color, int* red, int* green, int* blue);
int SetDrawBlendMode(int mode, int param);
int GetDrawBlendMode(int* mode, int* param);
int SetDrawBright(int red, int green, int blue);
uint32_t GetDrawDiffuseColor();
int SetTransColor(int red, int green, int blue);
float* MakeFloat4(float* out, float a, float b, float c, float d);
