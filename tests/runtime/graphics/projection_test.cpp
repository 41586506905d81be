/*
 * Checks the projection matrix builders: near and far planes map to depths 0 and 1, and bad inputs
 * return -1. A negative aspect is taken from the size given to SetDefaultAspectScreenSize, or is
 * 0.75 when that size is zero.
 */
#include "runtime/graphics/projection.h"

#include <gtest/gtest.h>

namespace {

TEST(Projection, PerspectiveMapsNearAndFarToDepthZeroAndOne) {
  MATRIX p;
  ASSERT_EQ(CreatePerspectiveFovMatrix(&p, 1.0471976f, 10.0f, 1000.0f, 0.75f), 0);
  VECTOR out;
  float w;
  VECTOR nearPoint{0, 0, 10}, farPoint{0, 0, 1000};
  VectorTransform4(&out, &w, &nearPoint, 1.0f, &p);
  EXPECT_NEAR(out.z / w, 0.0f, 1e-6f);
  VectorTransform4(&out, &w, &farPoint, 1.0f, &p);
  EXPECT_NEAR(out.z / w, 1.0f, 1e-6f);
  // Equal near and far planes, or a zero field of view, make the perspective builder fail.
  EXPECT_EQ(CreatePerspectiveFovMatrix(&p, 1.0f, 10.0f, 10.0f, 1.0f), -1);
  EXPECT_EQ(CreatePerspectiveFovMatrix(&p, 0.0f, 10.0f, 100.0f, 1.0f), -1);
  EXPECT_EQ(CreateOrthoMatrix(&p, 1.0f, 5.0f, 5.0f, 1.0f), -1);
}

TEST(Projection, NegativeAspectTakesTheScreenOrThreeQuarters) {
  MATRIX p;
  SetDefaultAspectScreenSize(0, 0);
  CreatePerspectiveFovMatrix(&p, 1.5707964f, 1.0f, 2.0f, -1.0f);  // cot(45 degrees) = 1
  EXPECT_NEAR(p.m[0][0], 0.75f, 1e-6f);
  SetDefaultAspectScreenSize(1024, 600);
  CreatePerspectiveFovMatrix(&p, 1.5707964f, 1.0f, 2.0f, -1.0f);
  EXPECT_NEAR(p.m[0][0], 600.0f / 1024.0f, 1e-6f);
  CreateOrthoMatrix(&p, 2.0f, 1.0f, 2.0f, 0.5f);
  // As in the perspective case, m[0][0] is m[1][1] times the aspect: 1.0 x 0.5.
  EXPECT_NEAR(p.m[0][0], 0.5f, 1e-6f);
  EXPECT_NEAR(p.m[1][1], 1.0f, 1e-6f);
  // The default screen size is cleared so that later tests start from 0.75.
  SetDefaultAspectScreenSize(0, 0);
}

}  // namespace
