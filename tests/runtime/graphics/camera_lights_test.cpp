// The camera's angles, the world transform the device starts with, and the
// order in which lights take device indices.
#include <cmath>

#include "runtime/graphics/camera.h"
#include "runtime/graphics/device_layer.h"
#include "runtime/graphics/device_restore.h"
#include "runtime/graphics/lights.h"
#include "tests/support/draw_fixture.h"

namespace {

using CameraLightsTest = DrawFixture;

constexpr int kSlotBits = 0xFFFF;

LIGHTDATA* Light(int handle) { return Lights.table[handle & kSlotBits]; }

TEST_F(CameraLightsTest, ACameraLookingStraightDownOrUpHasAVerticalAngle) {
  ASSERT_EQ(0, SetCameraPositionTargetUp(0, 100, 0, 0, 0, 0, 0, 0, 1));
  const float down = Camera.verticalAngle;
  EXPECT_NEAR(1.5707963, std::fabs(down), 1e-4);
  EXPECT_EQ(0.0f, Camera.horizontalAngle);
  ASSERT_EQ(0, SetCameraPositionTargetUp(0, 0, 0, 0, 100, 0, 0, 0, 1));
  EXPECT_NEAR(-down, Camera.verticalAngle, 1e-4);
  EXPECT_EQ(0.0f, Camera.horizontalAngle);
}

// The device's world transform and its copy in vertex-shader constants 94 to
// 97 (transposed), row by row.
void ExpectDeviceWorld(const MATRIX& expected, const char* when) {
  D3DMATRIX device = {};
  ASSERT_EQ(D3D_OK, GetD3DDevice()->GetTransform(D3DTS_WORLD, &device));
  float constants[16] = {};
  ASSERT_EQ(D3D_OK, GetD3DDevice()->GetVertexShaderConstantF(94, constants, 4));
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(expected.m[r][c], device.m[r][c]) << when << ": transform " << r << "," << c;
      EXPECT_EQ(expected.m[r][c], constants[c * 4 + r]) << when << ": constant " << r << "," << c;
      EXPECT_EQ(expected.m[r][c], Camera.world.m[r][c]) << when << ": stored " << r << "," << c;
    }
  }
}

// A graphics start begins from the identity world transform on the device
// and in the shader constants, whatever world matrix the last start left
// (before any start, the stored one is all zeros); a device restore keeps
// the caller's.
TEST_F(CameraLightsTest, AGraphicsStartBeginsWithTheIdentityWorldAndARestoreKeepsTheCallers) {
  MATRIX identity;
  CreateIdentityMatrix(&identity);
  ExpectDeviceWorld(identity, "first start");
  MATRIX moved = identity;
  moved.m[0][0] = 2.0f;
  moved.m[3][1] = 5.0f;
  ASSERT_EQ(0, SetWorldMatrix(&moved));
  ExpectDeviceWorld(moved, "set");

  PlatformD3d9LoseDevices();
  ASSERT_EQ(0, ResetGraphicsDevice());
  ExpectDeviceWorld(moved, "restored");

  ASSERT_EQ(0, LibraryEnd());
  ASSERT_EQ(0, LibraryInit()) << directory_.ReadLog();
  ExpectDeviceWorld(identity, "second start");
}

TEST_F(CameraLightsTest, LightsTakeDeviceIndicesDirectionalFirst) {
  const int point = CreateDirectionalLight(0, -1, 0);
  const int directional = CreateDirectionalLight(1, 0, 0);
  ASSERT_GE(point, 0);
  ASSERT_GE(directional, 0);
  // Only directional lights are made through the calls; the kinds are set
  // here as a caller of the light table would.
  Light(point)->light.Type = D3DLIGHT_POINT;
  ApplyLights();
  // The default light and the directional one come first.
  EXPECT_LT(Light(directional)->deviceIndex, Light(point)->deviceIndex);
  EXPECT_EQ(2, Light(point)->deviceIndex);

  // A disabled light gives its index up; the indices above are switched off.
  ASSERT_EQ(0, SetLightEnable(directional, 0));
  ApplyLights();
  EXPECT_EQ(1, Light(point)->deviceIndex);
  BOOL enabled = TRUE;
  ASSERT_EQ(D3D_OK, GetD3DDevice()->GetLightEnable(2, &enabled));
  EXPECT_FALSE(enabled);

  EXPECT_EQ(0, DeleteLight(point));
  EXPECT_EQ(-1, DeleteLight(point));
  EXPECT_EQ(0, DeleteAllLights());
  EXPECT_EQ(-1, DeleteLight(directional));
}

}  // namespace
