/*
 * Tests the image loading runtime against a directory fixture that writes files and archives under
 * a key. It covers pictures recognised by content rather than by extension, pictures read out of
 * archives, user loader registration and stream position, paired alpha pictures, conversion to
 * bitmap info and bits, and alpha file names. The fixture counts live runtime blocks before and
 * after each test, so every image and block a test obtains must be released. In these calls the
 * fourth argument is 0 when a path is given and 1 when a memory block is given.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/gdi/dib.h"
#include "runtime/core/debug_alloc.h"
#include "runtime/file/archive_layer.h"
#include "runtime/image/image_loader.h"
#include "tests/runtime/image/loader_test_util.h"
#include "tests/support/file_fixture.h"
#include "tests/support/picture_encode.h"
#include "tests/support/picture_fixtures.h"

namespace {

using namespace fixtures;

// The same key goes to the fixture and to MakeArchive, so the archive written in
// PicturesInArchives can be opened through the fixture.
constexpr const char* kKey = "ImageKey";

// A 2x1 picture given as RGB triples: pixel 0 is red and pixel 1 is green. The tests expect its
// pixels to read back with a top byte of 0.
Bytes RedGreenPng() {
  PngSpec spec;
  spec.width = 2;
  spec.rows = {255, 0, 0, 0, 255, 0};
  return EncodePng(spec);
}

class ImageLoadTest : public file_test::ArchiveDirectoryTest {
 protected:
  ImageLoadTest() : ArchiveDirectoryTest(kKey) {}
  void SetUp() override {
    ArchiveDirectoryTest::SetUp();
    // The count is taken after the base set-up and compared after the base tear-down, so anything
    // the test body leaves allocated shows up as a difference.
    blocks_ = MemLiveBlockCount();
  }
  void TearDown() override {
    ArchiveDirectoryTest::TearDown();
    EXPECT_EQ(MemLiveBlockCount(), blocks_) << "runtime memory left behind";
  }
  int64_t blocks_ = 0;
};

TEST_F(ImageLoadTest, PicturesAreRecognisedByContent) {
  // A PNG named .bmp: the BMP loader refuses it, the PNG loader takes it.
  Write("a.bmp", RedGreenPng());
  BASEIMAGE image{};
  // The file holds PNG bytes under a .bmp name; a result of 0 shows that the loader is chosen by
  // content.
  ASSERT_EQ(CreateGraphImageFromFile("a.bmp", nullptr, 0, 0, &image, 0), 0);
  EXPECT_EQ(image.Width, 2);
  EXPECT_EQ(GetPixelBaseImageARGB8(&image, 1, 0), 0x0000FF00u);
  ReleaseBaseImage(&image);

  // From memory, mirrored on the way.
  Bytes bmp = MakeBmp(3, -1, 24, BI_RGB, {}, {1, 1, 1, 2, 2, 2, 3, 3, 3, 0, 0, 0});
  // The picture is 3 pixels wide and stored top-down (height -1), with pixels 1,1,1 / 2,2,2 /
  // 3,3,3 and 3 padding bytes. The last argument mirrors it, so byte 0 reads 3 and byte 6 reads 1.
  ASSERT_EQ(CreateGraphImageFromFile(nullptr, bmp.data(), bmp.size(), 1, &image, 1), 0);
  EXPECT_EQ(static_cast<uint8_t*>(image.Pixels)[0], 3);
  EXPECT_EQ(static_cast<uint8_t*>(image.Pixels)[6], 1);
  ReleaseBaseImage(&image);

  // A DXT picture mirrored is decoded first.
  DdsHeader h;
  h.fourCc = Code("DXT1");
  h.width = 8;
  // Width 8 gives two DXT1 blocks. The first block has colour0 0xFFFF, colour1 0 and all indices
  // 0, so it is white; the all-zero second block is black. After mirroring, white lands at x 4..7
  // and black at x 0..3.
  Bytes dds = Dds(h, {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  ASSERT_EQ(CreateGraphImageFromFile(nullptr, dds.data(), dds.size(), 1, &image, 1), 0);
  EXPECT_EQ(image.ColorData.Format, kColorFormatPlain);
  EXPECT_EQ(GetPixelBaseImageARGB8(&image, 7, 0), 0xFFFFFFFFu);
  EXPECT_EQ(GetPixelBaseImageARGB8(&image, 0, 0), 0xFF000000u);
  ReleaseBaseImage(&image);
}

TEST_F(ImageLoadTest, PicturesInArchives) {
  // Reading the path system\\title_logo.png reaches the file stored inside system.dat.
  Write("system.dat", file_test::MakeArchive({file_test::File("title_logo.png", RedGreenPng())}, 5, true, kKey));
  BASEIMAGE image{};
  ASSERT_EQ(CreateGraphImageFromFile("system\\title_logo.png", nullptr, 0, 0, &image, 0), 0);
  EXPECT_EQ(GetPixelBaseImageARGB8(&image, 0, 0), 0x00FF0000u);
  ReleaseBaseImage(&image);
  // A missing entry returns -1 and leaves Pixels null.
  EXPECT_EQ(CreateGraphImageFromFile("system\\missing.png", nullptr, 0, 0, &image, 0), -1);
  EXPECT_EQ(image.Pixels, nullptr);
}

// User loaders that note where the stream stood when they were called.
int64_t gFirstSaw = -1, gSecondSaw = -1;
// This loader consumes 5 bytes before refusing. NotingLoader still seeing position 0 shows that
// the stream is rewound before each loader is tried.
int ReadingLoader(STREAMDATA* s, BASEIMAGE*) {
  gFirstSaw = s->Functions.Tell(s->Stream);
  uint8_t buffer[5];
  s->Functions.Read(buffer, 1, 5, s->Stream);
  return -1;
}
int NotingLoader(STREAMDATA* s, BASEIMAGE*) {
  gSecondSaw = s->Functions.Tell(s->Stream);
  return -1;
}
// This loader builds a 7x1 image whatever the input is, so a width of 7 proves it ran ahead of the
// PNG loader.
int AcceptingLoader(STREAMDATA*, BASEIMAGE* image) { return CreateXRGB8ColorBaseImage(7, 1, image); }

TEST_F(ImageLoadTest, EveryLoaderStartsAtTheBeginning) {
  ASSERT_EQ(AddUserImageLoader(ReadingLoader), 0);
  ASSERT_EQ(AddUserImageLoader(NotingLoader), 0);
  // Registering the same loader a second time is refused.
  EXPECT_EQ(AddUserImageLoader(NotingLoader), -1);
  Bytes garbage(300, 0x17);
  BASEIMAGE image{};
  EXPECT_EQ(CreateGraphImageFromFile(nullptr, garbage.data(), garbage.size(), 1, &image, 0), -1);
  EXPECT_EQ(gFirstSaw, 0);
  EXPECT_EQ(gSecondSaw, 0);
  EXPECT_EQ(image.Pixels, nullptr);
  Write("garbage.png", garbage);
  EXPECT_EQ(CreateGraphImageFromFile("garbage.png", nullptr, 0, 0, &image, 0), -1);
  // Garbage read from a file and a file that does not exist both fail with -1.
  EXPECT_EQ(CreateGraphImageFromFile("nothing.png", nullptr, 0, 0, &image, 0), -1);

  // User loaders come before the built-in ones.
  ASSERT_EQ(AddUserImageLoader(AcceptingLoader), 0);
  Bytes png = RedGreenPng();
  ASSERT_EQ(CreateGraphImageFromFile(nullptr, png.data(), png.size(), 1, &image, 0), 0);
  EXPECT_EQ(image.Width, 7);
  ReleaseBaseImage(&image);
  // Each registered loader is removed so that later tests run without it; removing one that is not
  // registered returns -1.
  EXPECT_EQ(RemoveUserImageLoader(AcceptingLoader), 0);
  EXPECT_EQ(RemoveUserImageLoader(ReadingLoader), 0);
  EXPECT_EQ(RemoveUserImageLoader(NotingLoader), 0);
  EXPECT_EQ(RemoveUserImageLoader(NotingLoader), -1);
}

TEST_F(ImageLoadTest, AlphaPictures) {
  Write("img/face.png", RedGreenPng());
  BASEIMAGE image{}, alpha{};
  // No face_a.png: 1, the picture loaded.
  EXPECT_EQ(CreateGraphImageWithAlpha("img\\face.png", nullptr, 0, 0, nullptr, 0, 0, &image, &alpha, 0), 1);
  EXPECT_NE(image.Pixels, nullptr);
  EXPECT_EQ(alpha.Pixels, nullptr);
  ReleaseBaseImage(&image);

  PngSpec grey;
  grey.width = 2;
  // PNG colour type 0 is greyscale, so the alpha rows are the bytes 10 and 240.
  grey.colorType = 0;
  grey.rows = {10, 240};
  Write("img/face_a.png", EncodePng(grey));
  ASSERT_EQ(CreateGraphImageWithAlpha("img\\face.png", nullptr, 0, 0, nullptr, 0, 0, &image, &alpha, 0), 0);
  EXPECT_EQ(static_cast<uint8_t*>(alpha.Pixels)[1], 240);
  ReleaseBaseImage(&image);
  ReleaseBaseImage(&alpha);

  // Alpha from memory; another mode tries no alpha picture at all.
  Bytes greyPng = EncodePng(grey);
  // The alpha picture comes from memory (mode 1) and the last argument mirrors both pictures, so
  // 240 moves to pixel 0.
  ASSERT_EQ(CreateGraphImageWithAlpha("img\\face.png", nullptr, 0, 0, greyPng.data(), greyPng.size(), 1, &image,
                                      &alpha, 1),
            0);
  EXPECT_EQ(static_cast<uint8_t*>(alpha.Pixels)[0], 240);  // mirrored like the picture
  ReleaseBaseImage(&image);
  ReleaseBaseImage(&alpha);
  // Mode 2 looks for no alpha picture even though face_a.png exists.
  EXPECT_EQ(CreateGraphImageWithAlpha("img\\face.png", nullptr, 0, 0, nullptr, 0, 2, &image, &alpha, 0), 1);
  EXPECT_EQ(alpha.Pixels, nullptr);
  ReleaseBaseImage(&image);
  EXPECT_EQ(CreateGraphImageWithAlpha("img\\none.png", nullptr, 0, 0, nullptr, 0, 0, &image, &alpha, 0), -1);
}

TEST_F(ImageLoadTest, BitmapOutput) {
  // A 24-bit picture whose rows are already bitmap rows hands its own block.
  Bytes bmp = MakeBmp(4, -1, 24, BI_RGB, {}, Bytes(12, 9));
  BITMAPINFO* info = nullptr;
  void* bits = nullptr;
  ASSERT_EQ(CreateGraphImage(nullptr, bmp.data(), bmp.size(), 1, 1, 0, nullptr, &info, &bits), 0);
  // 40 is sizeof(BITMAPINFOHEADER); the negative height keeps the rows top-down.
  EXPECT_EQ(info->bmiHeader.biSize, 40u);
  EXPECT_EQ(info->bmiHeader.biBitCount, 24);
  EXPECT_EQ(info->bmiHeader.biHeight, -1);
  EXPECT_EQ(static_cast<uint8_t*>(bits)[11], 9);
  MemFree(bits);
  MemFree(info);

  // RGBA becomes 24-bit bits in a new block.
  PngSpec rgba;
  rgba.width = 3;
  rgba.colorType = 6;
  // The RGBA pixels (1,2,3,4), (5,6,7,8) and (9,10,11,12) become the BGR triples 3,2,1 / 7,6,5 /
  // 11,10,9 with alpha dropped. The 9-byte row is padded with zeros to 12.
  rgba.rows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  Bytes png = EncodePng(rgba);
  ASSERT_EQ(CreateGraphImage(nullptr, png.data(), png.size(), 1, 1, 0, nullptr, &info, &bits), 0);
  EXPECT_EQ(info->bmiHeader.biWidth, 3);
  EXPECT_EQ(Bytes(static_cast<uint8_t*>(bits), static_cast<uint8_t*>(bits) + 12),
            (Bytes{3, 2, 1, 7, 6, 5, 11, 10, 9, 0, 0, 0}));
  MemFree(bits);
  MemFree(info);
}

TEST(ConvertBaseImageToBmp, PaletteImagesShareOrCopy) {
  BASEIMAGE image{};
  COLORDATA grey;
  CreateGrayPaletteColorData(&grey);
  ASSERT_EQ(CreateBaseImageWithColorData(5, 2, &grey, &image), 0);  // pitch 8 = the bitmap row
  std::memset(image.Pixels, 4, 16);
  alignas(4) uint8_t block[kBitmapInfoBlockSize];
  BITMAPINFO* info = reinterpret_cast<BITMAPINFO*>(block);
  void* bits = nullptr;
  // Result 0 hands back the image's own pixels, which must not be freed. Result 1 means a new
  // block that the caller frees.
  EXPECT_EQ(ConvertBaseImageToBmp(&image, info, &bits, 0, 0), 0);
  EXPECT_EQ(bits, image.Pixels);
  EXPECT_EQ(info->bmiHeader.biBitCount, 8);
  EXPECT_EQ(info->bmiColors[200].rgbGreen, 200);
  EXPECT_EQ(ConvertBaseImageToBmp(&image, info, &bits, 1, 0), 1);
  EXPECT_NE(bits, image.Pixels);
  MemFree(bits);
  // With the colour flag it becomes 24-bit.
  EXPECT_EQ(ConvertBaseImageToBmp(&image, info, &bits, 0, 1), 1);
  EXPECT_EQ(info->bmiHeader.biBitCount, 24);
  // A 5-pixel 24-bit row is 15 bytes padded to 16. Byte 14 is the last channel of pixel 4, grey
  // index 4.
  EXPECT_EQ(static_cast<uint8_t*>(bits)[14], 4);
  MemFree(bits);
  ReleaseBaseImage(&image);
}

// _a goes before the last dot anywhere in the path, including a directory, or at the end when
// there is no dot.
TEST(MakeAlphaFileName, UnderscoreABeforeTheLastDot) {
  struct Case {
    const char* path;
    const char* want;
  } cases[] = {
      {"system\\title.png", "system\\title_a.png"},
      {"dir.x\\name", "dir_a.x\\name"},
      {"noext", "noext_a"},
      {"a.b.c", "a.b_a.c"},
      // Shift-JIS: the lead byte 0x95 takes its trail byte "\" with it.
      {"\x95\x5C.png", "\x95\x5C_a.png"},
  };
  for (const Case& c : cases) {
    char out[64];
    ASSERT_EQ(MakeAlphaFileName(c.path, out, sizeof(out)), 0);
    EXPECT_STREQ(out, c.want);
  }
  char tiny[8];
  EXPECT_EQ(MakeAlphaFileName("abcd.png", tiny, sizeof(tiny)), -1);
  // abc_a.png needs 10 bytes with its terminator, so 8 fails and 10 just fits.
  EXPECT_EQ(MakeAlphaFileName("abc.png", tiny, sizeof(tiny)), -1);
  char exact[10];
  EXPECT_EQ(MakeAlphaFileName("abc.png", exact, sizeof(exact)), 0);
  EXPECT_STREQ(exact, "abc_a.png");
}

}  // namespace
