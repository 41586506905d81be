// The 3-D model handles: model bases (shared geometry) and model instances
// (placed copies), their Direct3D buffers across device loss, their release
// in a fixed order, and the teardown of an instance's Bullet physics.
//
// Owns: the two handle managers, the shared sine table and the model
// system's flags. Started as the runtime start's last step, in hardware mode
// only; ended just before the graphics. The graphics end releases every
// model buffer first, its restore rebuilds them, and its termination deletes
// every instance and then every base. A loader and model drawing are not
// here: the records (model_records.h) are filled by whoever makes models.
//
// Calls below it: the handle manager and allocator, the graphics core's
// Direct3D wrappers with main-thread forwarding, DeleteGraph, and Bullet.
// Everything runs on the main thread, except the two buffer set-ups, which a
// loading worker may run with the asynchronous flag set.
#pragma once

#include <cstdint>

#include "runtime/core/handle_manager.h"

constexpr int kMaxModelHandles = 32768;
constexpr int kModelSineTableSize = 65536;

// The fixed textures of model drawing: the two pictures the program carries
// and a linear grey ramp.
constexpr int kModelWhiteTexture = 0;     // 8 x 8 white
constexpr int kModelFourGreyTexture = 1;  // 256 x 8, four greys
constexpr int kModelGreyRampTexture = 2;  // 256 x 8, pixel i of a row grey i
constexpr int kModelFixedTextures = 3;

struct MODELSYSTEMSTATE {
  uint8_t initialized;
  float limitAngle;  // 89.5 degrees in radians
  int32_t sharedWords[9];
  void* workBuffer;  // for model drawing; freed at the end
  uint32_t workBufferSize;
  // Graphic handles of the fixed textures, made by MakeModelFixedTextures
  // for whoever draws models; 0 while not made. Deleted at the end.
  int fixedGraphs[kModelFixedTextures];
};

extern MODELSYSTEMSTATE ModelSystem;
extern HANDLEMANAGE ModelBaseHandleManage;
extern HANDLEMANAGE ModelHandleManage;
// Entry i: the sine of i x 2 pi / 65536.
extern float ModelSineTable[kModelSineTableSize];

// 0; does nothing a second time or in software mode.
int InitModelSystem();
// 0; deletes every instance, then every base, then both managers.
int TermModelSystem();
int DeleteAllModelBases();
int DeleteAllModels();

// For tests only: pins what the model buffers take the device to offer (1
// or 0 each: mixed vertex processing or vertex shader 2.0, and programmable
// shaders in use); -1 reads the device, as it does by default.
void SetModelDevicePathForTest(int hardwareVertexPath, int programmableShaders);
// In hardware mode, the device has mixed vertex processing or vertex shader
// 2.0.
int IsModelHardwareVertexPath();
int IsModelProgrammableShader();
