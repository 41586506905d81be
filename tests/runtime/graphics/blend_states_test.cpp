// The stage-setup table and the blend-graphic draws.
#include "runtime/graphics/blend_states.h"
#include "runtime/graphics/state_cache.h"
#include "runtime/graphics/vertex_batch.h"
#include "tests/runtime/graphics/draw_fixture.h"

namespace {

TEST(StageSetupTable, EveryCombinationButTheUnusedGroupHasStages) {
  for (int group = 0; group < 4; ++group) {
    for (int kind = 0; kind < 4; ++kind) {
      for (int combo = 0; combo < 12; ++combo) {
        const TEXTURESTAGESETUP* e = GetStageSetup(group, kind, combo / 6, (combo / 3) % 2, combo % 3);
        ASSERT_NE(nullptr, e);
        if (group == 1 && kind > 0) {
          EXPECT_EQ(0, e->count) << group << kind << combo;
        } else {
          EXPECT_GE(e->count, 1) << group << kind << combo;
          EXPECT_LE(e->count, 5) << group << kind << combo;
        }
      }
    }
  }
}

TEST(StageSetupTable, RowsAsListed) {
  struct Case {
    int group, kind, cm, am, trans;
    int count;
    int stage;
    int colorOp, colorArg1, alphaOp, alphaArg1, texCoord;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0, 1, 0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, 0},
      {0, 0, 1, 1, 2, 1, 0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTOP_MODULATE, D3DTA_TEXTURE, 0},
      {1, 0, 0, 0, 1, 2, 1, D3DTOP_BLENDCURRENTALPHA, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_CURRENT, 1},
      {2, 0, 1, 0, 0, 1, 0, D3DTOP_MODULATE, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, 0},
      {0, 2, 0, 1, 1, 4, 3, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTOP_MODULATE, D3DTA_DIFFUSE, 0},
      {3, 1, 1, 1, 0, 5, 1, D3DTOP_SUBTRACT, D3DTA_CURRENT, D3DTOP_SUBTRACT, D3DTA_CURRENT, 0},
      {0, 3, 0, 0, 2, 2, 0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, 1},
  };
  for (const Case& c : cases) {
    const TEXTURESTAGESETUP* e = GetStageSetup(c.group, c.kind, c.cm, c.am, c.trans);
    ASSERT_EQ(c.count, e->count) << c.group << c.kind;
    const TEXTURESTAGERECORD& s = e->stages[c.stage];
    EXPECT_EQ(c.colorOp, s.colorOp) << c.group << c.kind;
    EXPECT_EQ(c.colorArg1, s.colorArg1) << c.group << c.kind;
    EXPECT_EQ(c.alphaOp, s.alphaOp) << c.group << c.kind;
    EXPECT_EQ(c.alphaArg1, s.alphaArg1) << c.group << c.kind;
    EXPECT_EQ(c.texCoord, s.texCoordIndex) << c.group << c.kind;
    EXPECT_EQ(0, s.resultTemp);
  }
}

using BlendGraphTest = DrawFixture;

TEST_F(BlendGraphTest, BorderWipeAtTheTopDrawsNothingAndAtZeroEverything) {
  const int graph = LoadTestPicture();
  CREATEGRAPHPARAMS settings;
  GetCreateGraphParams(&settings);
  const int blend = MakeGraph(&settings, 16, 16, 0, 0, 0);
  ASSERT_GE(graph, 0);
  ASSERT_GE(blend, 0);
  ASSERT_EQ(0, SetBlendGraph(blend, 255, 0));
  EXPECT_EQ(0, DrawGraph(10, 10, graph, 0));
  RenderVertexBuffer(0);
  EXPECT_EQ(1, VertexBatch.skipDrawing);
  EXPECT_EQ(kBackground, At(Screen(), 12, 12));
  // A blend graphic smaller than the drawn graphic refuses the draw.
  const int small = MakeGraph(&settings, 4, 4, 0, 0, 0);
  ASSERT_EQ(0, SetBlendGraph(small, 0, 0));
  EXPECT_EQ(-1, DrawGraph(10, 10, graph, 0));
  ASSERT_EQ(0, SetBlendGraph(-1, 0, 0));
  EXPECT_EQ(0, DrawGraph(10, 10, graph, 0));
  EXPECT_EQ(PictureTexel(2, 2), At(Screen(), 12, 12));
}

}  // namespace
