// Lights, material and fog of 3-D drawing: up to 4,096 lights in a table of
// their own (handles of kind 0x2c000000 with their own check numbers, not a
// handle manager), written to the device's fixed-function lights before a
// lit draw; the material; the fog settings. The table and the lighting
// switch survive the draw-settings reset; a new default light is made all
// the same.
#pragma once

#include "platform/d3d9/d3d9.h"

constexpr int kMaxLights = 4096;
constexpr int kMaxDeviceLights = 256;
constexpr int kLightHandleKind = 0x2C000000;
constexpr int kLightCheckLimit = 1023;

struct LIGHTDATA {
  int checkNumber;
  int handle;
  D3DLIGHT9 light;
  int deviceIndex;  // -1 until applied
  int enabled;
  int changed;
};

struct LIGHTSTATE {
  LIGHTDATA* table[kMaxLights];
  int count;
  int highest;  // highest used slot + 1
  int nextCheck;
  int dirty;
  int force;
  int defaultLight;
  int lightingOff;  // the lighting switch, kept inverted so that it starts on
  int lastDeviceIndex;  // highest device index in use, -1 none
  D3DLIGHT9 deviceLights[kMaxDeviceLights];
  int deviceLightEnabled[kMaxDeviceLights];
  int highestEnabled;
  D3DMATERIAL9 material;
  int materialPending;
};

struct FOGSTATE {
  int mode;  // 0 none, 1 exponential, 2 squared, 3 linear
  DWORD color;
  float start, end, density;
};

extern LIGHTSTATE Lights;
extern FOGSTATE Fog;

// The defaults of a graphics start: fog, material and a new default light.
void ResetFogSettings();
void ResetLightSettings();

int SetUseLighting(int flag);
int GetUseLighting();
// A directional light along (x, y, z), normalised; its handle or -1.
int CreateDirectionalLight(float x, float y, float z);
// A point light at (x, y, z) reaching range, its intensity 1 / (a0 + a1 d +
// a2 d^2) at distance d; its handle or -1.
int CreatePointLight(float x, float y, float z, float range, float attenuation0, float attenuation1,
                     float attenuation2);
// A spot light at (x, y, z) along (dx, dy, dz): full inside the cone of
// inAngle, none outside the cone of outAngle (radians, whole angles); its
// handle or -1.
int CreateSpotLight(float x, float y, float z, float dx, float dy, float dz, float outAngle, float inAngle,
                    float range, float attenuation0, float attenuation1, float attenuation2);
int DeleteLight(int handle);
// Every light but the default one.
int DeleteAllLights();
// Every light, the default one too (graphics end).
void DeleteEveryLight();
int SetLightEnable(int handle, int flag);
// Writes the lights to the device before a lit draw.
int ApplyLights();
// The next ApplyLights writes every light again (after a device restore).
void ForceLightsRewrite();
int SetMaterial(const D3DMATERIAL9* material);
// Writes a pending material to the device.
void ApplyPendingMaterial();
// The vertex-shader constants that the base 3-D vertex shaders light and fog
// with (transforms aside): written before a draw through them.
void WriteLightingShaderConstants();

int SetFogEnable(int flag);
int SetFogMode(int mode);
int SetFogColor(int red, int green, int blue);
int SetFogStartEnd(float start, float end);
int SetFogDensity(float density);
// Writes the fog settings through the state cache (hardware mode).
void ApplyFogStates();
