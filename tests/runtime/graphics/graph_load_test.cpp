// Loading graphics from files and memory, dividing pictures, and surviving
// a lost device with every handle and pixel.
#include <atomic>
#include <cstring>
#include <fstream>
#include <utility>

#include "runtime/core/async_load.h"
#include "runtime/core/text_encoding.h"
#include "runtime/core/thread.h"
#include "runtime/file/archive_layer.h"
#include "runtime/file/file_api.h"
#include "runtime/graphics/device_layer.h"
#include "runtime/graphics/device_restore.h"
#include "runtime/graphics/device_wrappers.h"
#include "runtime/graphics/graph_handle.h"
#include "runtime/image/image_api.h"
#include "tests/support/draw_fixture.h"
#include "tools/archiver/archive_writer.h"

namespace {

// A 32 x 24 picture: 4 x 3 tiles of 8 x 8, each tile one colour.
uint32_t TileColour(int column, int row) {
  // Packs the tile's colour as 0xRRGGBB: red is column * 60, green is row * 80 and blue is always
  // 40. For example, column 3 and row 2 give 180, 160 and 40, which is 0xB4A028. Every column from
  // 0 to 3 and row from 0 to 2 stays within one byte per channel.
  return (static_cast<uint32_t>(column * 60) << 16) | (static_cast<uint32_t>(row * 80) << 8) | 40u;
}

// Builds the PNG as three bytes per pixel in red, green, blue order, row by row. Each pixel takes
// the colour of its tile (x / 8, y / 8), so pixel (17, 9) falls in tile (2, 1).
std::vector<uint8_t> TilesPng() {
  PngSpec spec;
  spec.width = 32;
  spec.height = 24;
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 32; ++x) {
      const uint32_t c = TileColour(x / 8, y / 8);
      spec.rows.push_back(static_cast<uint8_t>(c >> 16));
      spec.rows.push_back(static_cast<uint8_t>(c >> 8));
      spec.rows.push_back(static_cast<uint8_t>(c));
    }
  }
  return EncodePng(spec);
}

// Counts the pictures offered to the loaders: one per decoding.
int gOffered = 0;
// Each call counts one decoding and returns -1, so this loader never supplies an image itself.
int CountingLoader(STREAMDATA*, BASEIMAGE*) {
  ++gOffered;
  return -1;
}

class GraphLoadTest : public DrawFixture {
 protected:
  // Writes the tile picture into the fixture's directory and keeps its path in the backslash form
  // the loaders take.
  void SetUp() override {
    DrawFixture::SetUp();
    const std::vector<uint8_t> png = TilesPng();
    std::ofstream(directory_.path() / "tiles.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    path_ = directory_.DosPath() + "\\tiles.png";
  }
  void TearDown() override {
    // Switches loading back to synchronous so the next test does not start with workers enabled.
    SetAsyncLoadDefault(0);
    DrawFixture::TearDown();
  }
  // Serves the workers' main-thread calls until every load has ended.
  void WaitForLoads() {
    // Loops until the task count reaches zero, so a load that never ends would hang the test. The
    // one-millisecond sleep keeps the loop from spinning.
    while (GetAsyncTaskCount() > 0) {
      RunMainThreadCalls();
      SleepWrap(1);
    }
  }
  // Each tile drawn at (i * 6, 0); its colour read back at (i * 6 + 2, 2).
  void ExpectTilesDrawn(const int* handles, int count) {
    ClearDrawScreen(nullptr);
    // Tiles are 8 wide but placed 6 apart, so each one overlaps the next. The sample at i * 6 + 2
    // still lies inside tile i, because tile i + 1 only starts at i * 6 + 6. Index i is row-major
    // over four columns, so i = 9 is column 1, row 2.
    for (int i = 0; i < count; ++i) EXPECT_EQ(0, DrawGraph(i * 6, 0, handles[i], 0)) << i;
    const std::vector<uint32_t> s = Screen();
    for (int i = 0; i < count; ++i) EXPECT_EQ(TileColour(i % 4, i / 4), At(s, i * 6 + 2, 2)) << i;
  }
  std::string path_;
};

TEST_F(GraphLoadTest, DividedPictureFillsRowsOfTiles) {
  int handles[10] = {};
  // Asks for 10 of the 12 tiles in a 4 x 3 grid of 8 x 8, so the third row holds only its first
  // two tiles.
  ASSERT_EQ(0, LoadDivGraph(path_.c_str(), 10, 4, 3, 8, 8, handles));
  for (int i = 0; i < 10; ++i) {
    GRAPHHANDLEDATA* tile = GetGraphRecord(handles[i], 0);
    ASSERT_NE(nullptr, tile) << i;
    // Tile i starts at ((i % 4) * 8, (i / 4) * 8) in the shared image; i = 6 gives (16, 8).
    EXPECT_EQ((i % 4) * 8, tile->imageX) << i;
    EXPECT_EQ((i / 4) * 8, tile->imageY) << i;
    EXPECT_EQ(8, tile->width);
    DrawGraph(i * 6, 0, handles[i], 0);
  }
  const std::vector<uint32_t> s = Screen();
  for (int i = 0; i < 10; ++i) EXPECT_EQ(TileColour(i % 4, i / 4), At(s, i * 6 + 2, 2)) << i;
  // Tiles share one image; deleting all but one keeps it.
  for (int i = 1; i < 10; ++i) DeleteGraph(handles[i]);
  GRAPHHANDLEDATA* last = GetGraphRecord(handles[0], 0);
  ASSERT_NE(nullptr, last);
  // Nine of the ten tiles were deleted, so the shared image is left with a single reference.
  EXPECT_EQ(1, last->orig->refCount);
}

TEST_F(GraphLoadTest, LoadsOnTheWorkersFillTheirHandlesLater) {
  // With loading on the workers, every load below returns a handle at once and finishes later.
  SetAsyncLoadDefault(1);
  const int before = GraphHandleManage.count;
  const int whole = LoadGraph(path_.c_str());
  int tiles[10] = {};
  ASSERT_EQ(0, LoadDivGraph(path_.c_str(), 10, 4, 3, 8, 8, tiles));
  const std::string missing = directory_.DosPath() + "\\missing.png";
  const int lost = LoadGraph(missing.c_str());
  int lostTiles[2] = {};
  // Unlike the synchronous call in RefusedLoadsCreateNothing, a missing file still returns 0 here,
  // because the failure only shows once the load runs.
  ASSERT_EQ(0, LoadDivGraph(missing.c_str(), 2, 2, 1, 8, 8, lostTiles));
  // Every handle exists at once; the loads run behind them.
  ASSERT_GE(whole, 0);
  ASSERT_GE(lost, 0);
  for (int tile : tiles) EXPECT_GE(tile, 0);
  // The workers' texture work waits for this thread, so the handles still
  // load: drawing them is refused.
  EXPECT_EQ(nullptr, GetGraphRecord(whole, 0));
  EXPECT_EQ(-1, DrawGraph(0, 0, whole, 0));
  EXPECT_EQ(-1, DrawGraph(0, 0, tiles[9], 0));
  WaitForLoads();
  GRAPHHANDLEDATA* record = GetGraphRecord(whole, 0);
  ASSERT_NE(nullptr, record);
  EXPECT_EQ(32, record->width);
  EXPECT_EQ(24, record->height);
  ExpectTilesDrawn(tiles, 10);
  // Failed loads deleted their handles (the divided one its base graphic).
  EXPECT_EQ(nullptr, GetGraphRecord(lost, 1));
  EXPECT_EQ(nullptr, GetGraphRecord(lostTiles[0], 1));
  // Only the whole picture and its ten tiles remain counted; the two failed loads removed
  // everything they had made.
  EXPECT_EQ(before + 11, GraphHandleManage.count);
  // The failed load still logs the missing-file message naming the path.
  EXPECT_TRUE(Logged((std::string(SJIS("画像ファイル ")) + missing + SJIS(" がありません")).c_str()));
  // An empty graphic made on a worker.
  const int empty = MakeGraph(16, 8);
  WaitForLoads();
  ASSERT_NE(nullptr, GetGraphRecord(empty, 0));
  EXPECT_EQ(16, GetGraphRecord(empty, 0)->width);
}

TEST_F(GraphLoadTest, PicturesComeFromTheArchiveNamedAfterTheirFolder) {
  archiver::Member member;
  member.path = "tiles.png";
  member.data = TilesPng();
  archiver::Options options;
  options.keyString = "PictureKey";
  std::vector<uint8_t> archive;
  std::string error;
  // The archive is built with the same key string that SetArchiveKey sets below, so the runtime
  // can read its members.
  ASSERT_TRUE(archiver::BuildArchive({member}, options, &archive, &error)) << error;
  std::ofstream(directory_.path() / "pics.dat", std::ios::binary)
      .write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
  SetUseArchiveFlag(1);
  SetArchiveExtension("dat");
  SetArchiveKey("PictureKey");
  // There is no pics folder on disk: this path is served from pics.dat, the archive named after
  // the folder with the extension set above.
  const std::string inArchive = directory_.DosPath() + "\\pics\\tiles.png";
  int tiles[10] = {};
  // Runs the same loads once synchronously and once on the workers; both must produce the same
  // pixels.
  for (int async : {0, 1}) {
    SCOPED_TRACE(async);
    SetAsyncLoadDefault(async);
    ASSERT_EQ(0, LoadDivGraph(inArchive.c_str(), 10, 4, 3, 8, 8, tiles));
    const int whole = LoadGraph(inArchive.c_str());
    WaitForLoads();
    EXPECT_NE(nullptr, GetGraphRecord(whole, 0));
    ExpectTilesDrawn(tiles, 10);
  }
  // Closes the archive and clears the key and extension, so later tests read plain files.
  CloseUnusedArchives();
  SetArchiveKey(nullptr);
  SetArchiveExtension(nullptr);
}

// Records whether pictures were offered to the loaders on a loading worker.
std::atomic<int> gOfferedOnWorker{0};
std::atomic<int> gOfferedElsewhere{0};
// Counters are atomic because this loader runs on several threads at once. A worker index of 0 or
// more marks a loading worker.
int WhereLoader(STREAMDATA*, BASEIMAGE*) {
  (GetAsyncWorkerIndex() >= 0 ? gOfferedOnWorker : gOfferedElsewhere)++;
  return -1;
}

// Pictures decoded together on the workers come out as each decoded alone:
// from an archive (compressed members opened side by side), with an alpha
// picture beside one, a missing one, and a large one.
TEST_F(GraphLoadTest, PicturesDecodedTogetherOnTheWorkersAsEachAlone) {
  // keyed_a.png sits beside keyed.png as its alpha picture, which is why results[1] is expected to
  // be 0.
  std::vector<archiver::Member> members(4);
  members[0].path = "tiles.png";
  members[0].data = TilesPng();
  members[1].path = "keyed.png";
  members[1].data = TilesPng();
  members[2].path = "keyed_a.png";
  members[2].data = TilesPng();
  PngSpec large;
  large.width = 700;
  large.height = 500;
  // Colour type 6 is RGBA, giving 700 x 500 pixels of four bytes each.
  large.colorType = 6;
  for (int y = 0; y < large.height; ++y) {
    for (int x = 0; x < large.width; ++x) {
      // Each pixel's bytes are the low byte of x, the low byte of y, their XOR, and an alpha of
      // 200.
      for (uint8_t v : {static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x ^ y), uint8_t{200}}) {
        large.rows.push_back(v);
      }
    }
  }
  members[3].path = "large.png";
  members[3].data = EncodePng(large);
  archiver::Options options;
  options.keyString = "PictureKey";
  std::vector<uint8_t> archive;
  std::string error;
  ASSERT_TRUE(archiver::BuildArchive(members, options, &archive, &error)) << error;
  std::ofstream(directory_.path() / "pics.dat", std::ios::binary)
      .write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
  SetUseArchiveFlag(1);
  SetArchiveExtension("dat");
  SetArchiveKey("PictureKey");
  const std::string folder = directory_.DosPath() + "\\pics\\";
  std::vector<std::string> names;
  // Eight rounds of four names give 32 paths. missing.png is in neither the archive nor the
  // folder.
  for (int round = 0; round < 8; ++round) {
    for (const char* name : {"tiles.png", "keyed.png", "missing.png", "large.png"}) names.push_back(folder + name);
  }
  std::vector<const char*> paths;
  // The c_str pointers stay valid because names is not changed after this point.
  for (const std::string& n : names) paths.push_back(n.c_str());
  const int count = static_cast<int>(paths.size());
  std::vector<BASEIMAGE> images(paths.size());
  std::vector<BASEIMAGE> alphas(paths.size());
  // 99 is a marker that no real result uses, so an entry left unwritten would fail the comparison.
  std::vector<int> results(paths.size(), 99);
  ASSERT_EQ(0, AddUserImageLoader(WhereLoader));
  gOfferedOnWorker = 0;
  gOfferedElsewhere = 0;
  ASSERT_EQ(0, CreateGraphImagesWithAlpha(count, paths.data(), images.data(), alphas.data(), results.data()));
  RemoveUserImageLoader(WhereLoader);
  // Shows that at least part of the decoding ran on a worker thread.
  EXPECT_GT(gOfferedOnWorker.load(), 0);
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(paths[i]);
    BASEIMAGE image = {};
    BASEIMAGE alpha = {};
    // Decodes each path alone as the reference for the batch result.
    const int result = CreateGraphImageWithAlpha(paths[i], nullptr, 0, 0, nullptr, 0, 0, &image, &alpha, 0);
    EXPECT_EQ(result, results[i]);
    if (result >= 0 && results[i] >= 0) {
      for (auto [one, together] : {std::pair{&image, &images[i]}, std::pair{&alpha, &alphas[i]}}) {
        // An alpha image exists only when the result is 0, so otherwise only the colour image is
        // compared.
        if (one == &alpha && result != 0) break;
        ASSERT_EQ(one->Width, together->Width);
        ASSERT_EQ(one->Height, together->Height);
        ASSERT_EQ(one->Pitch, together->Pitch);
        EXPECT_EQ(0, std::memcmp(&one->ColorData, &together->ColorData, sizeof(COLORDATA)));
        EXPECT_EQ(0, std::memcmp(one->Pixels, together->Pixels, static_cast<size_t>(one->Pitch) * one->Height));
      }
    }
    // Releases each image only under the same result rule that says it was filled.
    if (result >= 0) ReleaseBaseImage(&image);
    if (result == 0) ReleaseBaseImage(&alpha);
    if (results[i] >= 0) ReleaseBaseImage(&images[i]);
    if (results[i] == 0) ReleaseBaseImage(&alphas[i]);
  }
  EXPECT_EQ(0, results[1]);   // the alpha picture came too
  EXPECT_EQ(-1, results[2]);  // missing
  // A null path array with a count of 1 is refused, while a count of zero succeeds with no arrays
  // at all.
  EXPECT_EQ(-1, CreateGraphImagesWithAlpha(1, nullptr, images.data(), alphas.data(), results.data()));
  EXPECT_EQ(0, CreateGraphImagesWithAlpha(0, nullptr, nullptr, nullptr, nullptr));
  CloseUnusedArchives();
  SetArchiveKey(nullptr);
  SetArchiveExtension(nullptr);
}

TEST_F(GraphLoadTest, RefusedLoadsCreateNothing) {
  const int before = GraphHandleManage.count;
  int handles[4] = {};
  // A count of zero is refused before anything is made, just like the missing file loaded
  // synchronously.
  EXPECT_EQ(-1, LoadDivGraph(path_.c_str(), 0, 4, 3, 8, 8, handles));
  const std::string missing = directory_.DosPath() + "\\missing.png";
  EXPECT_EQ(-1, LoadGraph(missing.c_str()));
  EXPECT_TRUE(Logged((std::string(SJIS("画像ファイル ")) + missing + SJIS(" がありません")).c_str()));
  EXPECT_EQ(-1, LoadDivGraph(missing.c_str(), 4, 4, 1, 8, 8, handles));
  // None of the refused loads left a handle behind.
  EXPECT_EQ(before, GraphHandleManage.count);
}

TEST_F(GraphLoadTest, LostDeviceKeepsHandlesAndPixels) {
  const int picture = LoadTestPicture();
  int tiles[12] = {};
  // Twelve tiles cover the whole 32 x 24 picture.
  ASSERT_EQ(0, LoadDivGraph(path_.c_str(), 12, 4, 3, 8, 8, tiles));
  ASSERT_GE(picture, 0);
  auto drawAll = [&]() {
    ClearDrawScreen(nullptr);
    DrawGraph(2, 2, picture, 1);
    // Places the tiles 8 apart, so they rebuild the picture edge to edge.
    for (int i = 0; i < 12; ++i) DrawGraph(12 + (i % 4) * 8, 12 + (i / 4) * 8, tiles[i], 0);
    return Screen();
  };
  const std::vector<uint32_t> before = drawAll();

  // The counting loader is installed only around the reset, so it counts just the decodings done
  // to rebuild the graphics.
  ASSERT_EQ(0, AddUserImageLoader(CountingLoader));
  gOffered = 0;
  PlatformD3d9LoseDevices();
  // The device reports itself lost until ResetGraphicsDevice rebuilds it.
  EXPECT_NE(D3D_OK, Direct3DDevice9_TestCooperativeLevel());
  ASSERT_EQ(0, ResetGraphicsDevice());
  RemoveUserImageLoader(CountingLoader);
  ASSERT_EQ(1, IsHardwareMode());
  EXPECT_EQ(D3D_OK, Direct3DDevice9_TestCooperativeLevel());
  // The memory picture and the file each decoded once: the twelve tiles
  // share one decoding.
  EXPECT_EQ(2, gOffered);
  EXPECT_NE(nullptr, GetGraphRecord(picture, 0));
  for (int tile : tiles) EXPECT_NE(nullptr, GetGraphRecord(tile, 0));
  // The rebuilt textures must reproduce the same screen pixel for pixel.
  EXPECT_EQ(before, drawAll());
}

TEST_F(GraphLoadTest, ARebuildWaitsForLoadsOnTheWorkers) {
  SetAsyncLoadDefault(1);
  int tiles[10] = {};
  ASSERT_EQ(0, LoadDivGraph(path_.c_str(), 10, 4, 3, 8, 8, tiles));
  PlatformD3d9LoseDevices();
  // The reset is called while the divided load may still be running. Afterwards no task is left,
  // and the tiles draw without calling WaitForLoads.
  ASSERT_EQ(0, ResetGraphicsDevice());
  EXPECT_EQ(0, GetAsyncTaskCount());
  ExpectTilesDrawn(tiles, 10);
}

TEST_F(GraphLoadTest, LostFlagTellsTheHolder) {
  const int picture = LoadTestPicture();
  int lost = 7;
  // Setting the flag writes 0 at once, replacing the 7.
  ASSERT_EQ(0, SetGraphLostFlag(picture, &lost));
  EXPECT_EQ(0, lost);
  DeleteGraph(picture);
  // Deleting the graphic sets the flag to 1, and the deleted handle then refuses a new flag.
  EXPECT_EQ(1, lost);
  EXPECT_EQ(-1, SetGraphLostFlag(picture, &lost));
}

}  // namespace
