// The camera's angles and the order in which lights take device indices.
#include <cmath>

#include "runtime/graphics/camera.h"
#include "runtime/graphics/device_layer.h"
#include "runtime/graphics/lights.h"
#include "tests/runtime/graphics/draw_fixture.h"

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
