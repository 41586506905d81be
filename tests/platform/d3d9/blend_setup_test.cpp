/*
 * Tests D3d9AlphaTestChangesNoPixel, which decides from the render states, the target format and
 * whether depth and stencil buffers are bound if the alpha test can be left out. A drawing test
 * then checks that a draw the device runs without the test matches the same draw with the test
 * kept. States holds a baseline that each case changes by one state: alpha test greater than 0,
 * source-alpha over inverse-source-alpha blending, and depth test and write on.
 */
#include "platform/d3d9/blend_setup.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/platform/d3d9/d3d9_fixture.h"

namespace {

struct States {
  // Indexed by render-state type; any state not set in the constructor is 0.
  DWORD rs[kD3dRenderStateCount] = {};
  States() {
    rs[D3DRS_ALPHATESTENABLE] = TRUE;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_GREATER;
    rs[D3DRS_ALPHAREF] = 0;
    rs[D3DRS_ALPHABLENDENABLE] = TRUE;
    rs[D3DRS_SRCBLEND] = D3DBLEND_SRCALPHA;
    rs[D3DRS_DESTBLEND] = D3DBLEND_INVSRCALPHA;
    rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    rs[D3DRS_ZENABLE] = D3DZB_TRUE;
    rs[D3DRS_ZWRITEENABLE] = TRUE;
  }
};

TEST(AlphaTestElision, OnlyWhereTheBlendLeavesAlphaZeroPixelsAsTheyWere) {
  struct Case {
    const char* what;
    D3DRENDERSTATETYPE state;
    DWORD value;
    bool depthBound, stencilBound;
    D3DFORMAT target;
    bool leftOut;
  };
  // The expected results follow one rule: a pixel of alpha 0 must leave the target unchanged. That
  // holds when the source factor is zero at alpha 0 and the destination factor is one
  // (INVSRCALPHA, ONE, BOTHSRCALPHA) under ADD or REVSUBTRACT, and the test discards only alpha 0.
  // Depth writes with a bound depth buffer, a bound stencil buffer, and 16-bit, float and 10-bit
  // targets keep the test.
  const Case cases[] = {
      {"the usual blend, no depth buffer", D3DRS_ALPHAREF, 0, false, false, D3DFMT_A8R8G8B8, true},
      {"target without alpha", D3DRS_ALPHAREF, 0, false, false, D3DFMT_X8R8G8B8, true},
      {"greater or equal 1", D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL, false, false, D3DFMT_A8R8G8B8, false},
      {"not equal 0", D3DRS_ALPHAFUNC, D3DCMP_NOTEQUAL, false, false, D3DFMT_A8R8G8B8, true},
      {"additive with alpha", D3DRS_DESTBLEND, D3DBLEND_ONE, false, false, D3DFMT_A8R8G8B8, true},
      {"reverse subtract", D3DRS_BLENDOP, D3DBLENDOP_REVSUBTRACT, false, false, D3DFMT_A8R8G8B8, true},
      {"both source alpha", D3DRS_SRCBLEND, D3DBLEND_BOTHSRCALPHA, false, false, D3DFMT_A8R8G8B8, true},
      {"reference above 0", D3DRS_ALPHAREF, 8, false, false, D3DFMT_A8R8G8B8, false},
      {"less", D3DRS_ALPHAFUNC, D3DCMP_LESS, false, false, D3DFMT_A8R8G8B8, false},
      {"no blending", D3DRS_ALPHABLENDENABLE, FALSE, false, false, D3DFMT_A8R8G8B8, false},
      {"no alpha test", D3DRS_ALPHATESTENABLE, FALSE, false, false, D3DFMT_A8R8G8B8, false},
      {"inverse source alpha as source", D3DRS_SRCBLEND, D3DBLEND_INVSRCALPHA, false, false, D3DFMT_A8R8G8B8, false},
      {"both inverse source alpha", D3DRS_SRCBLEND, D3DBLEND_BOTHINVSRCALPHA, false, false, D3DFMT_A8R8G8B8, false},
      {"source one", D3DRS_SRCBLEND, D3DBLEND_ONE, false, false, D3DFMT_A8R8G8B8, false},
      {"destination colour", D3DRS_DESTBLEND, D3DBLEND_DESTCOLOR, false, false, D3DFMT_A8R8G8B8, false},
      {"subtract", D3DRS_BLENDOP, D3DBLENDOP_SUBTRACT, false, false, D3DFMT_A8R8G8B8, false},
      {"max", D3DRS_BLENDOP, D3DBLENDOP_MAX, false, false, D3DFMT_A8R8G8B8, false},
      {"depth written", D3DRS_ALPHAREF, 0, true, false, D3DFMT_A8R8G8B8, false},
      {"depth test off", D3DRS_ZENABLE, D3DZB_FALSE, true, false, D3DFMT_A8R8G8B8, true},
      {"depth not written", D3DRS_ZWRITEENABLE, FALSE, true, false, D3DFMT_A8R8G8B8, true},
      {"stencil", D3DRS_STENCILENABLE, TRUE, false, true, D3DFMT_A8R8G8B8, false},
      {"stencil enabled without a stencil", D3DRS_STENCILENABLE, TRUE, false, false, D3DFMT_A8R8G8B8, true},
      {"16-bit target", D3DRS_ALPHAREF, 0, false, false, D3DFMT_A1R5G5B5, false},
      {"float target", D3DRS_ALPHAREF, 0, false, false, D3DFMT_A16B16G16R16F, false},
      {"10-bit target", D3DRS_ALPHAREF, 0, false, false, D3DFMT_A2R10G10B10, false},
  };
  for (const Case& c : cases) {
    States s;
    // Each case overrides exactly one state of the baseline.
    s.rs[c.state] = c.value;
    const D3D9_FORMAT_INFO* target = FindD3d9Format(c.target);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(D3d9AlphaTestChangesNoPixel(s.rs, *target, c.depthBound, c.stencilBound), c.leftOut) << c.what;
  }
  // Greater or equal passes from 1 only with the reference 1.
  States s;
  s.rs[D3DRS_ALPHAFUNC] = D3DCMP_GREATEREQUAL;
  s.rs[D3DRS_ALPHAREF] = 1;
  // With reference 1, greater-or-equal discards only alpha 0, like greater than 0.
  EXPECT_TRUE(D3d9AlphaTestChangesNoPixel(s.rs, *FindD3d9Format(D3DFMT_A8R8G8B8), false, false));
  // A separate alpha blend is checked on its own.
  s = States{};
  s.rs[D3DRS_SEPARATEALPHABLENDENABLE] = TRUE;
  s.rs[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
  s.rs[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;
  // ONE/ZERO for alpha writes the source alpha 0 into the target's alpha, so the test must stay;
  // ZERO/ONE below keeps the target's alpha.
  EXPECT_FALSE(D3d9AlphaTestChangesNoPixel(s.rs, *FindD3d9Format(D3DFMT_A8R8G8B8), false, false));
  s.rs[D3DRS_SRCBLENDALPHA] = D3DBLEND_ZERO;
  s.rs[D3DRS_DESTBLENDALPHA] = D3DBLEND_ONE;
  EXPECT_TRUE(D3d9AlphaTestChangesNoPixel(s.rs, *FindD3d9Format(D3DFMT_A8R8G8B8), false, false));
}

// Alphas from 0 to 3 of 255 across the target, so that a sixth of the
// pixels have an alpha the test discards: a draw the device leaves the test
// out of gives the same pixels as the same draw with the test kept (a
// separate alpha blend that writes the source alpha keeps it; the target
// stores no alpha, so its colours compare alone).
class AlphaTestElisionDraw : public D3d9Fixture {};

TEST_F(AlphaTestElisionDraw, GivesThePixelsOfTheTestedDraw) {
  // 256 columns and one row per background/source pair.
  constexpr int kWidth = 256, kRows = 4;
  ASSERT_EQ(Create(D3DFMT_X8R8G8B8, kWidth, kRows), D3D_OK);
  device_->SetRenderState(D3DRS_LIGHTING, FALSE);
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  device_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  device_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
  device_->SetRenderState(D3DRS_ALPHAREF, 0);
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device_->SetFVF(kColouredFvf);
  // Backgrounds are drawn opaque, one per row.
  const D3DCOLOR backgrounds[kRows] = {0x000000, 0x808080, 0xFFFFFF, 0x3C7FC4};
  const D3DCOLOR sources[kRows] = {0xFFFFFF, 0x000000, 0x204060, 0xFFFFFF};
  struct Blend {
    DWORD source, destination, op;
  };
  const Blend blends[] = {{D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD},
                          {D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_ADD},
                          {D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT}};
  auto draw = [&](const Blend& b, bool keepTest) {
    device_->SetRenderState(D3DRS_SRCBLEND, b.source);
    device_->SetRenderState(D3DRS_DESTBLEND, b.destination);
    device_->SetRenderState(D3DRS_BLENDOP, b.op);
    // Keeping the test is forced by a separate alpha blend of ONE/ZERO, which, as checked above,
    // writes the source alpha and so rules out leaving the test out.
    device_->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, keepTest ? TRUE : FALSE);
    device_->SetRenderState(D3DRS_SRCBLENDALPHA, D3DBLEND_ONE);
    device_->SetRenderState(D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO);
    EXPECT_EQ(device_->BeginScene(), D3D_OK);
    for (int row = 0; row < kRows; ++row) {
      D3DRECT line = {0, row, kWidth, row + 1};
      // Clears only this row, so every row starts from its own background.
      device_->Clear(1, &line, D3DCLEAR_TARGET, 0xFF000000 | backgrounds[row], 1.0f, 0);
      // The -0.5 offsets put pixel centres on the grid, so each quad covers exactly one row.
      const float y0 = static_cast<float>(row) - 0.5f, y1 = y0 + 1.0f, x1 = kWidth - 0.5f;
      // Alpha runs from 0 at the left edge to 3 at the right, interpolated across the 256 columns.
      const D3DCOLOR left = sources[row], right = 0x03000000 | sources[row];
      ColouredVertex quad[4] = {{-0.5f, y0, 0, 1, left}, {x1, y0, 0, 1, right}, {-0.5f, y1, 0, 1, left},
                                {x1, y1, 0, 1, right}};
      EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ColouredVertex)), D3D_OK);
    }
    EXPECT_EQ(device_->EndScene(), D3D_OK);
    return ReadTarget(BackBuffer());
  };
  for (const Blend& b : blends) {
    const std::vector<uint32_t> tested = draw(b, true);
    const std::vector<uint32_t> untested = draw(b, false);
    ASSERT_EQ(tested.size(), untested.size());
    int changed = 0;
    for (int row = 0; row < kRows; ++row) {
      for (int x = 0; x < kWidth; ++x) {
        const size_t i = static_cast<size_t>(row * kWidth + x);
        // The target has no alpha, so only the low 24 bits are compared.
        EXPECT_EQ(untested[i] & 0xFFFFFF, tested[i] & 0xFFFFFF) << "blend " << b.source << "/" << b.destination
                                                                  << " op " << b.op << " at " << x << "," << row;
        // Counts pixels that differ from the background, so a draw that changed nothing fails
        // below.
        if ((tested[i] & 0xFFFFFF) != backgrounds[row]) ++changed;
        // The test discards the leftmost sixth: the background shows.
        if (x < kWidth / 8) {
          EXPECT_EQ(tested[i] & 0xFFFFFF, backgrounds[row]) << x << "," << row;
        }
      }
    }
    EXPECT_GT(changed, 0) << "the ramp blends somewhere";
  }
}

}  // namespace
