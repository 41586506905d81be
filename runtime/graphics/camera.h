// The camera of 3-D drawing: a view matrix from a position, a target and an
// up vector, a projection by field of view, orthographic height or the
// caller's matrix, the screen centre with its viewport matrix, and the
// derived view-frustum planes. The world, view and projection transforms
// reach the device through here. Selecting a draw screen resets the camera
// to fit it, so 3-D drawing works on any screen without set-up.
#pragma once

#include "runtime/graphics/projection.h"

constexpr float kDefaultFieldOfView = 1.0471976f;  // 60 degrees
constexpr float kDefaultCameraNear = 10.0f;
constexpr float kDefaultCameraFar = 10000.0f;
constexpr int kProjectionPerspective = 0;
constexpr int kProjectionOrtho = 1;
constexpr int kProjectionUser = 2;
constexpr int kFrustumPlanes = 6;

struct CAMERASTATE {
  VECTOR position, target, up;
  MATRIX view;
  float verticalAngle, horizontalAngle, twist;
  int projectionKind;
  float fieldOfView, orthoHeight, zNear, zFar, dotAspect, screenScale;
  MATRIX userProjection;
  float centreX, centreY;
  MATRIX viewportMatrix, inverseViewportMatrix;
  MATRIX projection;  // the camera's own, before the draw area is applied
  MATRIX world;
  MATRIX deviceProjection;  // what the device was given
  MATRIX viewProjectionViewport, inverseViewProjectionViewport;
  VECTOR axisX, axisY, axisZ;
  VECTOR frustumPoint[kFrustumPlanes];
  HALFSPACE frustum[kFrustumPlanes];
  int upToDate;
};

extern CAMERASTATE Camera;

// The defaults of a graphics start.
void ResetCameraSettings();

int SetCameraPositionTargetUp(float px, float py, float pz, float tx, float ty, float tz, float ux, float uy,
                              float uz);
int SetCameraNearFar(float zNear, float zFar);
int SetCameraPerspective(float fieldOfView);
int SetCameraOrtho(float height);
int SetCameraProjectionMatrix(const MATRIX* matrix);
int SetCameraDotAspect(float aspect);
int SetCameraScreenCenter(float x, float y);
// Rebuilds the projection from the camera and the current screen, times the
// draw area's mapping, and gives it to the device.
int RebuildProjection();

// The three transforms: stored, and in hardware mode set on the device and
// written, transposed, into the vertex-shader constants.
int SetWorldMatrix(const MATRIX* matrix);
int SetViewMatrix(const MATRIX* matrix);
int SetProjectionMatrix(const MATRIX* matrix);
// Gives the device (and the vertex-shader constants) the identity world
// transform, its own default, without touching the stored world matrix: a
// graphics start resets the stored one to the identity afterwards, a device
// restore writes the stored one back.
void WriteDeviceDefaultWorldMatrix();

// Recomputes the combined matrix and the six frustum planes once after a
// change.
void UpdateCameraFrustum();

// Fits the camera to a screen of this size (the draw-screen change).
void ResetCameraForScreen(int width, int height);
