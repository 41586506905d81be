/*
 * Keeps the one global camera and turns its settings into the world, view and projection
 * transforms. Each setter stores its value, then rebuilds the view through SetViewMatrix or the
 * projection through RebuildProjection. RebuildProjection multiplies in the draw area's mapping
 * before handing the result to SetProjectionMatrix. Every transform write first sends the pending
 * vertex batch, and in hardware mode also sets the device and the transposed shader constants.
 * Changes clear upToDate, so UpdateCameraFrustum rebuilds the combined matrices, the axes and the
 * six planes only on its next call.
 */
#include "runtime/graphics/camera.h"

#include <cmath>
#include <cstring>

#include "runtime/graphics/device_layer.h"
#include "runtime/graphics/device_wrappers.h"
#include "runtime/graphics/draw_area.h"
#include "runtime/graphics/draw_screen.h"
#include "runtime/graphics/graphics_api.h"
#include "runtime/graphics/screen_mode.h"
#include "runtime/graphics/shader_constant_cache.h"
#include "runtime/graphics/vertex_batch.h"

CAMERASTATE Camera;

namespace {

constexpr float kHalfPi = 1.5707963267948966f;
constexpr float kVerticalEpsilon = 1.0e-8f;
constexpr float kDefaultOrthoHeight = 1.0f;
// The camera a new screen gets sits so that a field of view of 60 degrees
// shows the screen's height at z = 0: distance = (height / 2) / tan(30).
constexpr float kTan30 = 0.5773502588272095f;
constexpr float kScreenCameraNearFactor = 0.1f;
constexpr float kScreenCameraFarExtra = 20000.0f;
// Vertex-shader constant registers of the three transforms.
constexpr int kWorldRegister = 94;
constexpr int kProjectionRegister = 2;
constexpr int kViewRegister = 6;
constexpr int kMatrixRegisters = 4;

// The floats of out.m's size are copied straight from m.m, so the fixed-function transform gets
// the matrix in the order it is stored, untransposed.
D3DMATRIX ToD3D(const MATRIX& m) {
  D3DMATRIX out;
  std::memcpy(out.m, m.m, sizeof(out.m));
  return out;
}

// Without hardware mode or a valid device nothing is written, but every caller has already stored
// the matrix in Camera. The fixed-function transform gets the matrix as stored; the shader
// constants get its transpose, four registers from reg.
void WriteTransform(D3DTRANSFORMSTATETYPE state, const MATRIX& m, int reg) {
  if (!IsHardwareMode() || !IsD3DDeviceValid()) return;
  const D3DMATRIX d = ToD3D(m);
  Direct3DDevice9_SetTransform(state, &d);
  MATRIX t;
  CreateTransposeMatrix(&t, &m);
  SetShaderConstantRange(GetShaderConstantCache(), kShaderConstantVertexFloat, 0, reg, t.m, kMatrixRegisters, 1);
}

// The camera angles from the view matrix: its third column is the view
// direction.
void DeriveAngles() {
  // Example: a camera looking along +z has the column (0, 0, 1), which gives a vertical angle of 0
  // and a horizontal angle of atan2(0, 1) = 0.
  const float dx = Camera.view.m[0][2];
  const float dy = Camera.view.m[1][2];
  const float dz = Camera.view.m[2][2];
  // When the direction is almost straight up or down, atan2(dx, dz) would rest on rounding noise.
  // The horizontal angle is therefore fixed at 0, and the vertical one at plus or minus pi/2: dy =
  // -1 gives +pi/2.
  if (std::fabs(dx) < kVerticalEpsilon && std::fabs(dz) < kVerticalEpsilon) {
    Camera.verticalAngle = dy < 0.0f ? kHalfPi : -kHalfPi;
    Camera.horizontalAngle = 0.0f;
  } else {
    Camera.verticalAngle = std::atan2(-dy, std::sqrt(dx * dx + dz * dz));
    Camera.horizontalAngle = std::atan2(dx, dz);
  }
  Camera.twist = std::atan2(Camera.view.m[1][0], Camera.view.m[1][1]);
}

// Both sizes are zeroed first, so a failing fallback still leaves 0. A non-zero result from
// GetGraphSize sends the call to the screen's own size.
void DrawScreenSize(int* width, int* height) {
  *width = 0;
  *height = 0;
  if (GetGraphSize(GetDrawScreen(), width, height) != 0) GetScreenState(width, height, nullptr);
}

}  // namespace

// The view, the position and the viewport matrix are left as they are; clearing upToDate makes the
// next frustum update recompute.
void ResetCameraSettings() {
  Camera.zNear = kDefaultCameraNear;
  Camera.zFar = kDefaultCameraFar;
  Camera.projectionKind = kProjectionPerspective;
  Camera.fieldOfView = kDefaultFieldOfView;
  Camera.dotAspect = 1.0f;
  Camera.orthoHeight = kDefaultOrthoHeight;
  Camera.screenScale = 1.0f;
  CreateIdentityMatrix(&Camera.userProjection);
  CreateIdentityMatrix(&Camera.world);
  Camera.upToDate = 0;
}

int SetCameraPositionTargetUp(float px, float py, float pz, float tx, float ty, float tz, float ux, float uy,
                              float uz) {
  Camera.position = VECTOR{px, py, pz};
  Camera.target = VECTOR{tx, ty, tz};
  // The up vector is made perpendicular to the view direction.
  VECTOR direction;
  VECTOR up = {ux, uy, uz};
  VECTOR side;
  // side = up x direction, then up = direction x side, so the new up is perpendicular to the
  // direction and on the side of the given up. Example: direction (0, 0, 1) and up (0, 1, 1) give
  // side (1, 0, 0) and up (0, 1, 0).
  VectorSub(&direction, &Camera.target, &Camera.position);
  VectorCross(&side, &up, &direction);
  VectorCross(&up, &direction, &side);
  VectorNormalize(&Camera.up, &up);
  MATRIX view;
  CreateLookAtMatrix(&view, &Camera.position, &Camera.target, &Camera.up);
  SetViewMatrix(&view);
  // This runs after SetViewMatrix because the angles are read from the newly stored view.
  DeriveAngles();
  return 0;
}

int SetCameraNearFar(float zNear, float zFar) {
  Camera.zNear = zNear;
  Camera.zFar = zFar;
  return RebuildProjection();
}

int SetCameraPerspective(float fieldOfView) {
  Camera.projectionKind = kProjectionPerspective;
  Camera.fieldOfView = fieldOfView;
  return RebuildProjection();
}

int SetCameraOrtho(float height) {
  Camera.projectionKind = kProjectionOrtho;
  Camera.orthoHeight = height;
  return RebuildProjection();
}

int SetCameraProjectionMatrix(const MATRIX* matrix) {
  Camera.projectionKind = kProjectionUser;
  Camera.userProjection = *matrix;
  return RebuildProjection();
}

int SetCameraDotAspect(float aspect) {
  Camera.dotAspect = aspect;
  return RebuildProjection();
}

int SetCameraScreenCenter(float x, float y) {
  int width = 0;
  int height = 0;
  DrawScreenSize(&width, &height);
  Camera.centreX = x;
  Camera.centreY = y;
  // The viewport covers the draw screen's size times screenScale, centred on (x, y). The
  // projection is not rebuilt; only the frustum is marked stale.
  CreateViewportMatrix(&Camera.viewportMatrix, x, y, width * Camera.screenScale, height * Camera.screenScale);
  CreateInverseMatrix(&Camera.inverseViewportMatrix, &Camera.viewportMatrix);
  Camera.upToDate = 0;
  return 0;
}

int RebuildProjection() {
  int width = 0;
  int height = 0;
  DrawScreenSize(&width, &height);
  // Example: a 640 x 480 screen with dotAspect 1 gives 480 / 640 = 0.75. A user matrix or a zero
  // width uses 1, and a user matrix gets no aspect at all.
  const float aspect = Camera.projectionKind == kProjectionUser || width == 0
                           ? 1.0f
                           : static_cast<float>(height) / static_cast<float>(width) * Camera.dotAspect;
  switch (Camera.projectionKind) {
    case kProjectionPerspective:
      CreatePerspectiveFovMatrix(&Camera.projection, Camera.fieldOfView, Camera.zNear, Camera.zFar, aspect);
      break;
    case kProjectionOrtho:
      CreateOrthoMatrix(&Camera.projection, Camera.orthoHeight, Camera.zNear, Camera.zFar, aspect);
      break;
    default:
      Camera.projection = Camera.userProjection;
      break;
  }
  // The device's viewport is the draw area: the area's mapping brings the
  // whole screen's clip space onto it.
  MATRIX device;
  // Camera.projection keeps the camera's own matrix without the draw-area factor; only the device
  // receives the product.
  CreateMultiplyMatrix(&device, &Camera.projection, &DrawArea.projection);
  return SetProjectionMatrix(&device);
}

// The world matrix does not clear upToDate, because the frustum reads only the view, the
// projection and the viewport matrix.
int SetWorldMatrix(const MATRIX* matrix) {
  RenderVertexBuffer(0);
  Camera.world = *matrix;
  WriteTransform(D3DTS_WORLD, Camera.world, kWorldRegister);
  return 0;
}

int SetViewMatrix(const MATRIX* matrix) {
  RenderVertexBuffer(0);
  Camera.view = *matrix;
  Camera.upToDate = 0;
  WriteTransform(D3DTS_VIEW, Camera.view, kViewRegister);
  return 0;
}

int SetProjectionMatrix(const MATRIX* matrix) {
  RenderVertexBuffer(0);
  Camera.deviceProjection = *matrix;
  Camera.upToDate = 0;
  WriteTransform(D3DTS_PROJECTION, Camera.deviceProjection, kProjectionRegister);
  return 0;
}

void WriteDeviceDefaultWorldMatrix() {
  RenderVertexBuffer(0);
  MATRIX identity;
  CreateIdentityMatrix(&identity);
  WriteTransform(D3DTS_WORLD, identity, kWorldRegister);
}

void UpdateCameraFrustum() {
  if (Camera.upToDate) return;
  MATRIX viewProjection;
  CreateMultiplyMatrix(&viewProjection, &Camera.view, &Camera.projection);
  CreateMultiplyMatrix(&Camera.viewProjectionViewport, &viewProjection, &Camera.viewportMatrix);
  CreateInverseMatrix(&Camera.inverseViewProjectionViewport, &Camera.viewProjectionViewport);
  // The camera axes are the columns of the view matrix.
  Camera.axisX = VECTOR{Camera.view.m[0][0], Camera.view.m[1][0], Camera.view.m[2][0]};
  Camera.axisY = VECTOR{Camera.view.m[0][1], Camera.view.m[1][1], Camera.view.m[2][1]};
  Camera.axisZ = VECTOR{Camera.view.m[0][2], Camera.view.m[1][2], Camera.view.m[2][2]};
  // The four corners of the draw area at the near (z 0) and far (z 1)
  // planes, back in world space.
  const float xs[2] = {DrawArea.areaF[0], DrawArea.areaF[2]};
  const float ys[2] = {DrawArea.areaF[1], DrawArea.areaF[3]};
  VECTOR corner[2][4];
  // Bit 0 of i chooses areaF[0] or areaF[2] for x, and bit 1 chooses areaF[1] or areaF[3] for y,
  // so i runs over the four corners; z 0 and 1 select the near and far depth.
  for (int z = 0; z < 2; ++z) {
    for (int i = 0; i < 4; ++i) {
      const VECTOR screen = {xs[i & 1], ys[i >> 1], static_cast<float>(z)};
      VECTOR world;
      float w = 1.0f;
      VectorTransform4(&world, &w, &screen, 1.0f, &Camera.inverseViewProjectionViewport);
      // A w of 0 leaves the point undivided rather than dividing by zero.
      if (w != 0.0f) world = VECTOR{world.x / w, world.y / w, world.z / w};
      corner[z][i] = world;
    }
  }
  // Each plane from one corner and the cross product of two edges: near,
  // far, left, right, top, bottom.
  const VECTOR* n = corner[0];
  const VECTOR* f = corner[1];
  // The order of the three corners in each row sets the sign of that plane's normal through the
  // cross product; swapping two entries flips the plane.
  const VECTOR* planes[kFrustumPlanes][3] = {{&n[0], &n[1], &n[2]}, {&f[0], &f[2], &f[1]}, {&n[0], &n[2], &f[0]},
                                             {&n[1], &f[1], &n[3]}, {&n[0], &f[0], &n[1]}, {&n[2], &n[3], &f[2]}};
  for (int p = 0; p < kFrustumPlanes; ++p) {
    VECTOR a;
    VECTOR b;
    VECTOR normal;
    VectorSub(&a, planes[p][1], planes[p][0]);
    VectorSub(&b, planes[p][2], planes[p][0]);
    VectorCross(&normal, &a, &b);
    Camera.frustumPoint[p] = *planes[p][0];
    CreateHalfSpaceFromPointNormal(&Camera.frustum[p], planes[p][0], &normal);
  }
  Camera.upToDate = 1;
}

void ResetCameraForScreen(int width, int height) {
  CreateViewportMatrix(&Camera.viewportMatrix, width / 2.0f, height / 2.0f, static_cast<float>(width),
                       static_cast<float>(height));
  CreateInverseMatrix(&Camera.inverseViewportMatrix, &Camera.viewportMatrix);
  Camera.centreX = width * 0.5f;
  Camera.centreY = height * 0.5f;
  // height / 2 is an integer division. Example 640 x 480: distance = 240 / 0.577 ≈ 415.7, zNear ≈
  // 41.6, zFar ≈ 20415.7.
  const float distance = static_cast<float>(height / 2) / kTan30;
  Camera.dotAspect = 1.0f;
  Camera.projectionKind = kProjectionPerspective;
  Camera.fieldOfView = kDefaultFieldOfView;
  Camera.zNear = distance * kScreenCameraNearFactor;
  Camera.zFar = distance + kScreenCameraFarExtra;
  // The camera sits on the screen centre at z = -distance and looks one unit further along +z,
  // with +y as up.
  SetCameraPositionTargetUp(width * 0.5f, height * 0.5f, -distance, width * 0.5f, height * 0.5f, -distance + 1.0f,
                            0.0f, 1.0f, 0.0f);
  RebuildProjection();
}
