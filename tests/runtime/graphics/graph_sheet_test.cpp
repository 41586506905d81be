// Picture sheets: a picture put into a rectangle of a shared graphic draws,
// measures and survives a lost device exactly as it does loaded alone.
#include <fstream>

#include "runtime/graphics/device_restore.h"
#include "runtime/graphics/device_wrappers.h"
#include "runtime/graphics/graph_handle.h"
#include "runtime/image/image_api.h"
#include "tests/support/draw_fixture.h"

namespace {

constexpr int kSide = 12;

// A 12 x 12 picture with an alpha channel: colour ramps, a soft alpha edge
// and a few pixels in the key colour.
std::vector<uint8_t> AlphaPicturePng() {
  PngSpec spec;
  spec.width = kSide;
  spec.height = kSide;
  spec.colorType = 6;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const bool key = (x + 2 * y) % 7 == 0;
      spec.rows.push_back(key ? 255 : static_cast<uint8_t>(x * 20));
      spec.rows.push_back(key ? 0 : static_cast<uint8_t>(y * 20));
      spec.rows.push_back(key ? 255 : static_cast<uint8_t>(200 - x * 10));
      spec.rows.push_back(static_cast<uint8_t>(x == 0 || y == kSide - 1 ? 96 : 255));
    }
  }
  return EncodePng(spec);
}

class GraphSheetTest : public DrawFixture {
 protected:
  void SetUp() override {
    DrawFixture::SetUp();
    SetDrawMode(kDrawModeBilinear);
    WriteFile("alpha.png", AlphaPicturePng());
    WriteFile("plain.png", TestPicturePng());
  }
  void WriteFile(const char* name, const std::vector<uint8_t>& bytes) {
    std::ofstream(directory_.path() / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::string Path(const char* name) { return directory_.DosPath() + "\\" + name; }
  // The whole of a sheet's texture memory.
  static std::vector<uint8_t> SheetBytes(int sheet) {
    IDirect3DTexture9* texture = GetGraphRecord(sheet, 0)->orig->textures[0].texture;
    D3DSURFACE_DESC desc = {};
    texture->GetLevelDesc(0, &desc);
    D3DLOCKED_RECT locked = {};
    if (FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY))) return {};
    const auto* bits = static_cast<const uint8_t*>(locked.pBits);
    std::vector<uint8_t> bytes(bits, bits + static_cast<size_t>(locked.Pitch) * desc.Height);
    texture->UnlockRect(0);
    return bytes;
  }
  // The picture decoded as a load decodes it.
  bool Decode(const char* name, BASEIMAGE* rgb, BASEIMAGE* alpha) {
    *rgb = BASEIMAGE{};
    *alpha = BASEIMAGE{};
    return CreateGraphImageWithAlpha(Path(name).c_str(), nullptr, 0, 0, nullptr, 0, 0, rgb, alpha, 0) >= 0;
  }
  // Draws the picture whole, stretched, scaled and turned, under alpha and
  // additive blending: every way the game draws its pictures.
  std::vector<uint32_t> DrawEveryWay(int graph) {
    ClearDrawScreen(nullptr);
    DrawGraph(2, 2, graph, 1);
    DrawExtendGraph(18, 2, 40, 15, graph, 1);
    DrawRotateGraph(52, 10, 1.5, 0.0, graph, 1, 0);
    DrawRotateGraph(12, 32, 1.3, 0.7, graph, 1, 0);
    SetDrawBlendMode(kBlendModeAlpha, 150);
    DrawRotateGraph(34, 32, 0.6, 0.0, graph, 1, 0);
    SetDrawBlendMode(kBlendModeAdd, 200);
    DrawRotateGraph(52, 36, 1.2, 0.0, graph, 1, 0);
    SetDrawBlendMode(kBlendModeNone, 255);
    return Screen();
  }
};

TEST_F(GraphSheetTest, APictureInASheetDrawsAsItDoesAlone) {
  const int alone = LoadGraph(Path("alpha.png").c_str());
  ASSERT_GE(alone, 0);
  const std::vector<uint32_t> expected = DrawEveryWay(alone);

  BASEIMAGE rgb;
  BASEIMAGE alpha;
  ASSERT_TRUE(Decode("alpha.png", &rgb, &alpha));
  const int sheet = MakeSheetGraph(64, 64, 1);
  ASSERT_GE(sheet, 0);
  // Neighbours in the sheet that must not bleed in: the picture twice more.
  const int left = CreateGraphInSheet(sheet, 2, 20, 2, &rgb, nullptr, Path("alpha.png").c_str());
  const int placed = CreateGraphInSheet(sheet, 18, 20, 2, &rgb, nullptr, Path("alpha.png").c_str());
  const int below = CreateGraphInSheet(sheet, 18, 36, 2, &rgb, nullptr, Path("alpha.png").c_str());
  ReleaseBaseImage(&rgb);
  ASSERT_GE(left, 0);
  ASSERT_GE(placed, 0);
  ASSERT_GE(below, 0);
  int w = 0;
  int h = 0;
  ASSERT_EQ(0, GetGraphSize(placed, &w, &h));
  EXPECT_EQ(kSide, w);
  EXPECT_EQ(kSide, h);
  EXPECT_EQ(GetGraphRecord(left, 0)->orig, GetGraphRecord(placed, 0)->orig);
  EXPECT_EQ(expected, DrawEveryWay(placed));
  // The pictures keep the sheet when its own handle goes.
  EXPECT_EQ(0, DeleteGraph(sheet));
  EXPECT_EQ(expected, DrawEveryWay(placed));

  // After a lost device each picture fills its rectangle and edge again.
  PlatformD3d9LoseDevices();
  ASSERT_EQ(0, ResetGraphicsDevice());
  ASSERT_EQ(1, IsHardwareMode());
  EXPECT_EQ(expected, DrawEveryWay(placed));
}

// Pictures whose places are taken from their headers alone and filled on
// the loading workers, from their rows or from their decoded images, leave
// the sheet byte for byte as the pictures put in whole do: with and without
// alpha, and a wide picture that takes several bands. A picture damaged in
// its data reports it.
TEST_F(GraphSheetTest, PicturesFilledOnTheWorkersAreThosePutInWhole) {
  PngSpec wide;
  wide.width = 1100;
  wide.height = 40;
  for (int i = 0; i < wide.width * wide.height * 3; ++i) wide.rows.push_back(static_cast<uint8_t>(i * 7 + i / 3301));
  WriteFile("wide.png", EncodePng(wide));
  std::vector<uint8_t> damaged = EncodePng(wide);
  damaged.resize(damaged.size() - 200);
  WriteFile("damaged.png", damaged);
  const struct {
    const char* name;
    int alpha;
    int x, y;
    bool rows;  // read from its rows, else decoded whole
  } pictures[] = {{"alpha.png", 1, 2, 2, true},
                  {"alpha.png", 1, 18, 2, false},
                  {"plain.png", 0, 2, 2, true},
                  {"wide.png", 0, 2, 60, true},
                  {"plain.png", 0, 1120, 60, false},
                  {"wide.png", 1, 2, 60, false}};
  std::vector<int> graphs;
  std::vector<BASEIMAGE> images;
  std::vector<PICTUREROWS*> rows;
  const int sheets[2][2] = {{MakeSheetGraph(2048, 128, 0), MakeSheetGraph(2048, 128, 1)},
                            {MakeSheetGraph(2048, 128, 0), MakeSheetGraph(2048, 128, 1)}};
  for (const auto& p : pictures) {
    SCOPED_TRACE(p.name);
    BASEIMAGE rgb;
    BASEIMAGE alpha;
    ASSERT_TRUE(Decode(p.name, &rgb, &alpha));
    const int whole = CreateGraphInSheet(sheets[0][p.alpha], p.x, p.y, 2, &rgb, nullptr, Path(p.name).c_str());
    PICTUREROWS* reader = nullptr;
    BASEIMAGE header = rgb;
    if (p.rows) {
      ReleaseBaseImage(&rgb);
      reader = OpenPictureRows(Path(p.name).c_str(), &header);
      ASSERT_NE(reader, nullptr);
      rgb = header;
    }
    header.Pixels = nullptr;
    const int graph = CreateGraphInSheet(sheets[1][p.alpha], p.x, p.y, 2, &header, nullptr, Path(p.name).c_str());
    // Either both take the picture or neither does.
    EXPECT_EQ(whole >= 0, graph >= 0);
    if (graph < 0) {
      ClosePictureRows(reader);
      if (!p.rows) ReleaseBaseImage(&rgb);
      continue;
    }
    graphs.push_back(graph);
    images.push_back(rgb);
    rows.push_back(reader);
  }
  EXPECT_EQ(graphs.size(), 5u);  // all but the picture without alpha in the sheet with alpha
  std::vector<int> results(graphs.size(), -1);
  ASSERT_EQ(0, FillGraphsInSheets(static_cast<int>(graphs.size()), graphs.data(), images.data(), rows.data(), 2,
                                  results.data()));
  EXPECT_EQ(results, std::vector<int>(graphs.size(), 0));
  for (int alpha : {0, 1}) {
    const std::vector<uint8_t> whole = SheetBytes(sheets[0][alpha]);
    ASSERT_FALSE(whole.empty());
    EXPECT_TRUE(whole == SheetBytes(sheets[1][alpha])) << "alpha " << alpha;
  }

  BASEIMAGE header;
  PICTUREROWS* reader = OpenPictureRows(Path("damaged.png").c_str(), &header);
  ASSERT_NE(reader, nullptr);
  const int graph = CreateGraphInSheet(sheets[1][0], 2, 2, 2, &header, nullptr, Path("damaged.png").c_str());
  ASSERT_GE(graph, 0);
  int result = 0;
  ASSERT_EQ(0, FillGraphsInSheets(1, &graph, &header, &reader, 2, &result));
  EXPECT_EQ(-1, result);
}

TEST_F(GraphSheetTest, PicturesThatWouldChangeStayOut) {
  BASEIMAGE rgb;
  BASEIMAGE alpha;
  ASSERT_TRUE(Decode("plain.png", &rgb, &alpha));
  const int sheet = MakeSheetGraph(32, 32, 1);
  ASSERT_GE(sheet, 0);
  const int before = GraphHandleManage.count;
  const std::string path = Path("plain.png");
  // A picture without alpha is drawn with its colour key, not blended.
  EXPECT_EQ(-1, CreateGraphInSheet(sheet, 4, 4, 2, &rgb, nullptr, path.c_str()));
  const int plainSheet = MakeSheetGraph(32, 32, 0);
  ASSERT_GE(plainSheet, 0);
  const struct {
    int x, y, edge;
  } outside[] = {{1, 4, 2}, {4, 0, 1}, {25, 4, 2}, {4, 23, 2}, {4, 4, -1}};
  for (const auto& c : outside) {
    EXPECT_EQ(-1, CreateGraphInSheet(plainSheet, c.x, c.y, c.edge, &rgb, nullptr, path.c_str())) << c.x << "," << c.y;
  }
  EXPECT_EQ(before + 1, GraphHandleManage.count);
  // A changed transparent colour would key other pixels.
  SetTransColor(0, 0, 0);
  EXPECT_EQ(-1, CreateGraphInSheet(plainSheet, 4, 4, 2, &rgb, nullptr, path.c_str()));
  SetTransColor(255, 0, 255);
  const int placed = CreateGraphInSheet(plainSheet, 4, 4, 2, &rgb, nullptr, path.c_str());
  EXPECT_GE(placed, 0);
  ReleaseBaseImage(&rgb);
  const int alone = LoadTestPicture();
  ASSERT_GE(alone, 0);
  EXPECT_EQ(DrawEveryWay(alone), DrawEveryWay(placed));
}

}  // namespace
