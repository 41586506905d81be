/*
 * Checks the matrix and vector helpers on small hand-made cases. The cases are an inverse
 * multiplied back to the identity, a near-singular matrix refused, a multiply whose output is one
 * of its inputs, a look-at view, a viewport mapping, a half-space from a point and a normal, and
 * rectangle clipping.
 */
#include "runtime/core/math3d.h"

#include <gtest/gtest.h>

namespace {

// The last column is 0, 0, 0, 1, so the determinant is that of the upper 3 x 3 block: 2 * 12 + 1 *
// 1 = 25, well away from singular.
MATRIX Sample() {
  MATRIX m = {{{2, 0, 1, 0}, {1, 3, 0, 0}, {0, 1, 4, 0}, {5, -2, 7, 1}}};
  return m;
}

void ExpectNear(const MATRIX& a, const MATRIX& b, float tolerance) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << r << "," << c;
  }
}

TEST(Math3d, InverseTimesMatrixIsIdentity) {
  MATRIX m = Sample(), inverse, product, identity;
  ASSERT_EQ(CreateInverseMatrix(&inverse, &m), 0);
  CreateMultiplyMatrix(&product, &m, &inverse);
  CreateIdentityMatrix(&identity);
  ExpectNear(product, identity, 1e-5f);
  ASSERT_EQ(CreateInverseMatrix(&inverse, &identity), 0);
  // The identity's inverse must come out exact, with zero tolerance.
  ExpectNear(inverse, identity, 0.0f);
}

TEST(Math3d, NearSingularInverseIsRefusedAndLeavesTheOutputAlone) {
  MATRIX m;
  CreateIdentityMatrix(&m);
  m.m[0][0] = 5e-8f;  // determinant 5e-8
  MATRIX out = Sample();
  // The inverse is refused with -1, and out still holds the values of Sample exactly.
  EXPECT_EQ(CreateInverseMatrix(&out, &m), -1);
  ExpectNear(out, Sample(), 0.0f);
}

TEST(Math3d, MultiplyIntoAnOperandMatchesASeparateOutput) {
  MATRIX a = Sample(), b, separate;
  CreateTransposeMatrix(&b, &a);
  CreateMultiplyMatrix(&separate, &a, &b);
  // The output aliases the first operand, yet the result must equal the separately computed
  // product bit for bit.
  CreateMultiplyMatrix(&a, &a, &b);
  ExpectNear(a, separate, 0.0f);
  CreateMultiplyMatrix(nullptr, &a, &b);  // computes nothing visible, does not crash
}

TEST(Math3d, LookAtPutsTheEyeAtTheOriginLookingAlongZ) {
  // Eye and target differ by 1 along z, so the view looks along +z; a point 10 above and 10 ahead
  // of the eye maps to y 10 and z 10.
  VECTOR eye{512, 300, -519}, target{512, 300, -518}, up{0, 1, 0};
  MATRIX view;
  CreateLookAtMatrix(&view, &eye, &target, &up);
  VECTOR out;
  VectorTransform(&out, &eye, &view);
  EXPECT_NEAR(out.x, 0.0f, 1e-3f);
  EXPECT_NEAR(out.y, 0.0f, 1e-3f);
  EXPECT_NEAR(out.z, 0.0f, 1e-3f);
  VECTOR ahead{512, 310, -509};
  VectorTransform(&out, &ahead, &view);
  EXPECT_NEAR(out.y, 10.0f, 1e-3f);
  EXPECT_NEAR(out.z, 10.0f, 1e-3f);
}

TEST(Math3d, ViewportAndHalfSpace) {
  MATRIX v;
  // Centre 512, 300 and size 1024 x 600: the corner (-1, 1) maps to 512 - 512 = 0 and 300 - 300 =
  // 0, so y is flipped onto the top-left pixel.
  CreateViewportMatrix(&v, 512, 300, 1024, 600);
  VECTOR corner{-1, 1, 0}, out;
  VectorTransform(&out, &corner, &v);
  EXPECT_FLOAT_EQ(out.x, 0.0f);
  EXPECT_FLOAT_EQ(out.y, 0.0f);
  HALFSPACE h;
  VECTOR point{0, 0, 5}, normal{0, 0, 2};
  // The normal (0, 0, 2) is normalized to (0, 0, 1), so c is 1 and d is minus the dot product with
  // the point, -5.
  CreateHalfSpaceFromPointNormal(&h, &point, &normal);
  EXPECT_FLOAT_EQ(h.c, 1.0f);
  EXPECT_FLOAT_EQ(h.d, -5.0f);
}

TEST(Math3d, ClipRectClampsEachEdge) {
  struct Case {
    RECT in, clip, expected;
  } cases[] = {
      {{50, 50, 10, 10}, {0, 0, 100, 100}, {50, 50, 50, 50}},
      {{-10, -10, 200, 200}, {0, 0, 100, 100}, {0, 0, 100, 100}},
      {{150, 20, 300, 40}, {0, 0, 100, 100}, {100, 20, 100, 40}},
      {{10, 20, 30, 40}, {0, 0, 100, 100}, {10, 20, 30, 40}},
  };
  // Each edge is clamped into the clip, and a right or bottom edge below left or top is raised to
  // it: {50, 50, 10, 10} gives {50, 50, 50, 50}, and {150, 20, 300, 40} gives left and right both
  // 100.
  for (const Case& c : cases) {
    RECT r = c.in;
    EXPECT_EQ(ClipRect(&r, &c.clip), 0);
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
  }
}

}  // namespace
