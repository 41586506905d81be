// The stage-setup table and the blend-graphic draws.
#include "runtime/graphics/blend_states.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "runtime/graphics/graph_handle.h"
#include "runtime/graphics/state_cache.h"
#include "runtime/graphics/vertex_batch.h"
#include "tests/support/draw_fixture.h"

namespace {

std::string ArgumentName(int arg) {
  static const char* const kNames[] = {"DIFFUSE", "CURRENT", "TEXTURE", "TFACTOR", "SPECULAR"};
  const int base = arg & ~D3DTA_COMPLEMENT;
  std::string name = base < 5 ? kNames[base] : "ARG" + std::to_string(base);
  return (arg & D3DTA_COMPLEMENT) ? "~" + name : name;
}

// A stage's colour or alpha value in the notation of the transcribed table.
std::string ValueName(int op, int arg1, int arg2) {
  switch (op) {
    case D3DTOP_SELECTARG1: return ArgumentName(arg1);
    case D3DTOP_SELECTARG2: return ArgumentName(arg2);
    case D3DTOP_MODULATE: return "MODULATE(" + ArgumentName(arg1) + "," + ArgumentName(arg2) + ")";
    case D3DTOP_MODULATE4X: return "MODULATE4X(" + ArgumentName(arg1) + "," + ArgumentName(arg2) + ")";
    case D3DTOP_ADD: return "ADD(" + ArgumentName(arg1) + "," + ArgumentName(arg2) + ")";
    case D3DTOP_SUBTRACT: return "SUBTRACT(" + ArgumentName(arg1) + "," + ArgumentName(arg2) + ")";
    case D3DTOP_BLENDFACTORALPHA:
      return "BLENDFACTORALPHA(" + ArgumentName(arg1) + "," + ArgumentName(arg2) + ")";
    case D3DTOP_BLENDCURRENTALPHA:
      return "BLENDCURRENTALPHA(" + ArgumentName(arg1) + "," + ArgumentName(arg2) + ")";
    default: return "OP" + std::to_string(op);
  }
}

std::string Describe(const TEXTURESTAGESETUP& setup) {
  if (setup.count == 0) return "none";
  std::string out;
  for (int i = 0; i < setup.count; ++i) {
    const TEXTURESTAGERECORD& s = setup.stages[i];
    if (i > 0) out += " / ";
    out += std::to_string(s.texCoordIndex) + " " + ValueName(s.colorOp, s.colorArg1, s.colorArg2) + " " +
           ValueName(s.alphaOp, s.alphaArg1, s.alphaArg2);
    if (s.resultTemp != 0) out += " (to temporary)";
  }
  return out;
}

// The table written out by hand, expanded to its 192 entries, keyed by
// group, blend kind, colour-modulate, alpha-modulate and transparency.
std::map<std::array<int, 5>, std::string> ReadTranscribedTable() {
  std::map<std::array<int, 5>, std::string> table;
  std::ifstream in(std::string(std::getenv("MORVANE_TEST_DATA")) + "/runtime/graphics/stage_setups.txt");
  EXPECT_TRUE(in.good());
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t colon = line.find(" : ");
    std::istringstream head(line.substr(0, colon));
    int group;
    int kind;
    head >> group >> kind;
    const std::string stages = line.substr(colon + 3);
    std::string pattern;
    while (head >> pattern) {
      const std::string transparencies = "oak";
      for (int cm = 0; cm < 2; ++cm) {
        for (int am = 0; am < 2; ++am) {
          for (int t = 0; t < 3; ++t) {
            if ((pattern[0] != 'x' && pattern[0] - '0' != cm) || (pattern[1] != 'x' && pattern[1] - '0' != am) ||
                (pattern[2] != 'x' && pattern[2] != transparencies[t])) {
              continue;
            }
            EXPECT_TRUE(table.emplace(std::array<int, 5>{group, kind, cm, am, t}, stages).second) << line;
          }
        }
      }
    }
  }
  return table;
}

TEST(StageSetupTable, EveryEntryAsTranscribed) {
  const auto table = ReadTranscribedTable();
  ASSERT_EQ(192u, table.size());
  for (const auto& [key, expected] : table) {
    const TEXTURESTAGESETUP* e = GetStageSetup(key[0], key[1], key[2], key[3], key[4]);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(expected, Describe(*e)) << "group " << key[0] << ", blend kind " << key[1] << ", colour-modulate "
                                      << key[2] << ", alpha-modulate " << key[3] << ", transparency " << key[4];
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

// A 16 x 16 picture whose texel (x, y) is (15 x, 15 y, 100).
std::vector<uint8_t> SixteenSquarePng() {
  PngSpec spec;
  spec.width = 16;
  spec.height = 16;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      spec.rows.push_back(static_cast<uint8_t>(15 * x));
      spec.rows.push_back(static_cast<uint8_t>(15 * y));
      spec.rows.push_back(100);
    }
  }
  return EncodePng(spec);
}

uint32_t SixteenSquareTexel(int x, int y) {
  return static_cast<uint32_t>(15 * x) << 16 | static_cast<uint32_t>(15 * y) << 8 | 100u;
}

// A graphic of four texture pieces drawn with a blend graphic onto a
// trapezoid: every piece corner lands where the trapezoid's two triangles
// (top-left and bottom-right) put it, so the pieces meet on the diagonal
// from the top-right to the bottom-left corner; mirrored, the strip that
// would turn the other way is drawn all the same.
TEST_F(BlendGraphTest, APiecedGraphicOnAQuadrilateralFollowsItsTwoTriangles) {
  CREATEGRAPHPARAMS settings;
  GetCreateGraphParams(&settings);
  const int blend = MakeGraph(&settings, 32, 32, 0, 0, 0);
  settings.maxTextureSize = 8;
  const std::vector<uint8_t> png = SixteenSquarePng();
  const int graph = CreateGraphFromMemCore(&settings, png.data(), static_cast<int>(png.size()), nullptr, 0, 0, 0);
  ASSERT_GE(graph, 0);
  ASSERT_GE(blend, 0);
  ASSERT_EQ(4, GetGraphRecord(graph, 0)->pieceCount);
  SetDrawMode(0);
  ASSERT_EQ(0, SetBlendGraph(blend, 0, 0));

  // Corners top-left, top-right, bottom-right, bottom-left.
  ASSERT_EQ(0, DrawQuadGraphF(8, 8, 40, 8, 56, 40, 8, 40, graph, 0));
  std::vector<uint32_t> s = Screen();
  SaveScreenshot(s, "quad_blend_graph.png");
  EXPECT_EQ(SixteenSquareTexel(7, 7), At(s, 22, 22));  // the top-left piece
  EXPECT_EQ(SixteenSquareTexel(8, 7), At(s, 25, 22));  // the top-right piece, left of the sides' middle
  EXPECT_EQ(SixteenSquareTexel(15, 1), At(s, 38, 10));
  EXPECT_EQ(kBackground, At(s, 50, 10));  // outside the slanted side

  ClearDrawScreen(nullptr);
  ASSERT_EQ(0, DrawQuadGraphF(40, 8, 8, 8, 8, 40, 56, 40, graph, 0));
  s = Screen();
  SaveScreenshot(s, "quad_blend_graph_mirrored.png");
  EXPECT_EQ(SixteenSquareTexel(11, 7), At(s, 20, 22));
  EXPECT_EQ(SixteenSquareTexel(15, 1), At(s, 9, 10));
  EXPECT_EQ(SixteenSquareTexel(1, 1), At(s, 37, 10));
  EXPECT_EQ(kBackground, At(s, 50, 10));
  ASSERT_EQ(0, SetBlendGraph(-1, 0, 0));
}

}  // namespace
