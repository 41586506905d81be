/*
 * Checks the BGRA, TGA and DDS loaders on pictures built with the fixture helpers, comparing
 * result, pitch, colour masks, row bytes and decoded ARGB pixels with values worked out by hand.
 * Each family has a MalformedInput table whose every case must load with -1. The TGA cases cover
 * orientation bits, run-length packets and colour maps. The DDS cases cover DXT chains kept
 * compressed, mask formats with a header pitch and mip levels, and the band reader BeginDdsRows,
 * ReadDdsRows and EndDdsRows, which refuses block formats, mip chains and short files at the
 * header.
 */
#include <gtest/gtest.h>

#include "runtime/image/image_loader.h"
#include "tests/runtime/image/loader_test_util.h"
#include "tests/support/picture_fixtures.h"

namespace {

using namespace fixtures;

// ---------------------------------------------------------------- BGRA

TEST(BgraLoader, EightAndSixteenBitChannels) {
  Loaded eight;
  // Bgra takes the channel word, width, height and pixel bytes; 8-bit channels pass through
  // unchanged, 8 bytes for the 2-pixel row.
  RunLoader(LoadBgraImage, Bgra(0x08080808, 2, 1, {1, 2, 3, 4, 5, 6, 7, 8}), &eight);
  ASSERT_EQ(eight.result, 0);
  EXPECT_EQ(eight.image.Pitch, 8);
  EXPECT_EQ(eight.image.ColorData.AlphaMask, 0xFF000000u);
  EXPECT_EQ(eight.image.ColorData.UnusedMask, 0u);
  EXPECT_EQ(Bytes(eight.Row(0), eight.Row(0) + 8), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));

  // Each 16-bit channel keeps its high byte: blue, green, red, alpha.
  Loaded sixteen;
  // Each channel is little-endian and keeps its high byte, so 0x11, 0xB0 gives 0xB0 and the second
  // row's 0x00, 0x01 gives 1.
  RunLoader(LoadBgraImage, Bgra(0x10101010, 1, 2, {0x11, 0xB0, 0x22, 0xB1, 0x33, 0xB2, 0x44, 0xB3,  //
                                                   0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0xFF, 0x04}),
            &sixteen);
  ASSERT_EQ(sixteen.result, 0);
  EXPECT_EQ(Bytes(sixteen.Row(0), sixteen.Row(0) + 4), (Bytes{0xB0, 0xB1, 0xB2, 0xB3}));
  EXPECT_EQ(Bytes(sixteen.Row(1), sixteen.Row(1) + 4), (Bytes{1, 2, 3, 4}));
}

TEST(BgraLoader, MalformedInput) {
  // The cut cases are one byte short, 15 of the 16 needed by 2 x 2 at 8 bits or 2 x 1 at 16 bits;
  // huge declares 0x40000000 squared pixels with only 16 bytes behind it.
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"no alpha bits", Bgra(0x00080808, 1, 1, Bytes(4, 0))},
      {"wrong magic", Bytes{'B', 'G', 'R', 'B', 8, 8, 8, 8, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
      {"header cut", Bytes{'B', 'G', 'R', 'A', 8, 8, 8, 8, 1, 0}},
      {"pixels cut", Bgra(0x08080808, 2, 2, Bytes(15, 0))},
      {"16-bit pixels cut", Bgra(0x10101010, 2, 1, Bytes(15, 0))},
      {"width 0", Bgra(0x08080808, 0, 2, {})},
      {"huge", Bgra(0x08080808, 0x40000000, 0x40000000, Bytes(16, 0))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded l;
    RunLoader(LoadBgraImage, c.bytes, &l);
    EXPECT_EQ(l.result, -1);
  }
}

// ---------------------------------------------------------------- TGA

TEST(TgaLoader, TrueColourOrientation) {
  TgaHeader h;
  h.width = 2;
  h.height = 2;
  h.descriptor = 0;  // bottom-up
  // Rows are given bottom row first, so the loaded Row(0) is the second group, pixels 3 and 4.
  Bytes rows = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
  Loaded up;
  RunLoader(LoadTgaImage, Tga(h, rows), &up);
  ASSERT_EQ(up.result, 0);
  // Two 3-byte pixels, with red in the third byte.
  EXPECT_EQ(up.image.Pitch, 6);
  EXPECT_EQ(up.image.ColorData.RedMask, 0x00FF0000u);
  EXPECT_EQ(Bytes(up.Row(0), up.Row(0) + 6), (Bytes{3, 3, 3, 4, 4, 4}));

  h.descriptor = 0x30;  // top-down, right to left
  Loaded mirrored;
  RunLoader(LoadTgaImage, Tga(h, rows), &mirrored);
  ASSERT_EQ(mirrored.result, 0);
  // Top-down keeps the first given row on top, and right to left reverses its pixels, giving 2
  // then 1.
  EXPECT_EQ(Bytes(mirrored.Row(0), mirrored.Row(0) + 6), (Bytes{2, 2, 2, 1, 1, 1}));

  // An ID field is skipped; 32-bit keeps alpha; 16-bit has its top bit unused.
  TgaHeader h32;
  h32.idLength = 3;
  h32.depth = 32;
  Loaded a;
  // The three ID bytes are skipped, so the 32-bit pixel 10, 20, 30, 40 comes out unchanged.
  RunLoader(LoadTgaImage, Tga(h32, {'a', 'b', 'c', 10, 20, 30, 40}), &a);
  ASSERT_EQ(a.result, 0);
  EXPECT_EQ(a.image.ColorData.AlphaMask, 0xFF000000u);
  EXPECT_EQ(Bytes(a.Row(0), a.Row(0) + 4), (Bytes{10, 20, 30, 40}));
  TgaHeader h16;
  h16.depth = 16;
  Loaded b;
  RunLoader(LoadTgaImage, Tga(h16, {0xFF, 0xFF}), &b);
  ASSERT_EQ(b.result, 0);
  // 0x7C00 is the five red bits of a 5-5-5 pixel; bit 15 is unused rather than alpha, so
  // AlphaWidth stays 0.
  EXPECT_EQ(b.image.ColorData.RedMask, 0x7C00u);
  EXPECT_EQ(b.image.ColorData.UnusedMask, 0x8000u);
  EXPECT_EQ(b.image.ColorData.AlphaWidth, 0);
  EXPECT_EQ(b.image.Pitch, 2);
}

TEST(TgaLoader, RunLengthPacketsAndColourMaps) {
  // 0x83 and one pixel: four equal pixels; then a raw packet of two.
  Loaded rle;
  RunLoader(LoadTgaImage, TgaRunLengthPicture(), &rle);
  ASSERT_EQ(rle.result, 0);
  EXPECT_EQ(Bytes(rle.Row(0), rle.Row(0) + 9), (Bytes{7, 8, 9, 7, 8, 9, 7, 8, 9}));
  EXPECT_EQ(Bytes(rle.Row(1), rle.Row(1) + 9), (Bytes{7, 8, 9, 1, 2, 3, 4, 5, 6}));

  // A run longer than the picture is cut at its last pixel.
  TgaHeader h;
  h.type = 10;
  h.width = 3;
  h.height = 1;
  Loaded longRun;
  // 0xFF has the top bit set: a run of 0x7F + 1 = 128 copies of 1, 2, 3, of which only three fit;
  // the last byte of pixel 3 is still 3.
  RunLoader(LoadTgaImage, Tga(h, {0xFF, 1, 2, 3}), &longRun);
  ASSERT_EQ(longRun.result, 0);
  EXPECT_EQ(longRun.Row(0)[8], 3);

  // Type 9 with a 24-bit map: index 5 becomes entry 5's bytes.
  TgaHeader mapped = ColourMappedHeader(9, 0, 6, 24);
  mapped.width = 2;
  Bytes map;
  // Entry i is i, 10 * i, 0xAB, so entry 5 is 5, 50, 0xAB.
  for (int i = 0; i < 6; ++i) PutBytes(map, {static_cast<uint8_t>(i), static_cast<uint8_t>(10 * i), 0xAB});
  Bytes body = map;
  // 0x81 is a run of two pixels of index 5.
  PutBytes(body, {0x81, 5});
  Loaded m;
  RunLoader(LoadTgaImage, Tga(mapped, body), &m);
  ASSERT_EQ(m.result, 0);
  EXPECT_EQ(m.image.ColorData.PixelByte, 3);
  EXPECT_EQ(Bytes(m.Row(0), m.Row(0) + 6), (Bytes{5, 50, 0xAB, 5, 50, 0xAB}));

  // Type 1 with a map that starts at entry 250 and runs past the 256 the map
  // holds: the entries that fit are kept, indices outside stay black.
  TgaHeader plainMap = ColourMappedHeader(1, 250, 10, 16);
  plainMap.width = 3;
  Bytes entries;
  // Entries 0x1000 to 0x1009 land at indices 250 to 259; only 250 to 255 fit.
  for (int i = 0; i < 10; ++i) Put16(entries, 0x1000 + i);
  // Indices 250, 255 and 3 give 0x1000 and 0x1005 stored little-endian, then 0, 0 for index 3,
  // which the map never set.
  PutBytes(entries, {250, 255, 3});
  Loaded pm;
  RunLoader(LoadTgaImage, Tga(plainMap, entries), &pm);
  ASSERT_EQ(pm.result, 0);
  EXPECT_EQ(Bytes(pm.Row(0), pm.Row(0) + 6), (Bytes{0x00, 0x10, 0x05, 0x10, 0, 0}));
}

TEST(TgaLoader, MalformedInput) {
  TgaHeader good;
  good.width = 2;
  good.height = 2;
  TgaHeader xOrigin = good;
  xOrigin.xOrigin = 1;
  TgaHeader wide = good;
  wide.width = 8193;
  TgaHeader grey = good;
  grey.type = 3;
  TgaHeader depth8 = good;
  depth8.depth = 8;
  TgaHeader rle = good;
  rle.type = 10;
  TgaHeader mapped = good;
  mapped.type = 1;
  mapped.entryBits = 24;
  mapped.mapLength = 200;
  // Each header differs from good in one field. The packet cases give too few bytes: a run of 2
  // then a raw packet of 2 with one pixel; a raw packet of 4 with 5 bytes; a run covering 3 of the
  // 4 pixels followed by the footer. The map case gives 100 of the 600 bytes of 200 24-bit
  // entries.
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"x origin 1", Tga(xOrigin, Bytes(12, 0))},
      {"8,193 wide", Tga(wide, Bytes(8193 * 2 * 3, 0))},
      {"greyscale type", Tga(grey, Bytes(12, 0))},
      {"8-bit true colour", Tga(depth8, Bytes(4, 0))},
      {"height 0", Tga([] { TgaHeader h; h.height = 0; return h; }(), {})},
      {"header cut", Bytes{0, 0, 2, 0, 0}},
      {"pixels cut", Tga(good, Bytes(11, 0))},
      {"packets run out", Tga(rle, {0x81, 1, 2, 3, 0x01, 4, 5, 6})},
      {"raw packet cut", Tga(rle, {0x03, 1, 2, 3, 4, 5})},
      {"packets end in the footer", Tga(rle, {0x82, 1, 2, 3}, true)},
      {"map cut", Tga(mapped, Bytes(100, 0))},
      {"ID field past the end", Tga([] { TgaHeader h; h.idLength = 200; return h; }(), Bytes(3, 0))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded l;
    RunLoader(LoadTgaImage, c.bytes, &l);
    EXPECT_EQ(l.result, -1);
  }
}

// ---------------------------------------------------------------- DDS

TEST(DdsLoader, BlockFormatsAndMipLevels) {
  DdsHeader h;
  h.fourCc = Code("DXT1");
  h.width = h.height = 256;
  h = WithMipLevels(h, 9);
  // DXT1 is 8 bytes per 4 x 4 block: 256 x 256 is 4096 blocks or 32768 bytes, each level a quarter
  // of the last down to 4 x 4. The 2 x 2 and 1 x 1 levels still take a whole block, 43704 bytes in
  // all.
  const int total = 32768 + 8192 + 2048 + 512 + 128 + 32 + 8 + 8 + 8;
  Bytes data(total, 0x11);
  // A marked last byte shows the whole chain was copied.
  data[total - 1] = 0x99;
  Loaded l;
  RunLoader(LoadDdsImage, Dds(h, data), &l);
  ASSERT_EQ(l.result, 0);
  EXPECT_EQ(l.image.ColorData.Format, kColorFormatDxt1);
  EXPECT_EQ(l.image.ColorData.ColorBitDepth, 4);
  // Block formats stay compressed, so there is no row pitch.
  EXPECT_EQ(l.image.Pitch, 0);
  EXPECT_EQ(l.image.MipCount, 9);
  EXPECT_EQ(GetBaseImageDataSize(&l.image), total);
  EXPECT_EQ(static_cast<uint8_t*>(l.image.Pixels)[total - 1], 0x99);

  // The mip-map flag without the caps bits: one level.
  h.caps = 0x1008;
  Loaded one;
  RunLoader(LoadDdsImage, Dds(h, Bytes(32768, 0)), &one);
  ASSERT_EQ(one.result, 0);
  // Without the caps bits the level count is ignored and MipCount reads 0 for a single level; the
  // 32768 bytes are only the top level.
  EXPECT_EQ(one.image.MipCount, 0);

  // DXT5, 4 x 4, decoded on demand: alpha from the interpolated table.
  DdsHeader h5;
  h5.fourCc = Code("DXT5");
  // Alpha indices of pixels 0, 1, 2: 0, 1, 2; every other pixel 0.
  Bytes block = {255, 0, 0x88, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
  Loaded five;
  RunLoader(LoadDdsImage, Dds(h5, block), &five);
  ASSERT_EQ(five.result, 0);
  EXPECT_EQ(five.image.ColorData.ColorBitDepth, 8);
  // ConvertNormalFormatBaseImage decodes the block to a 4 x 4 image of 4-byte pixels, hence pitch
  // 16, which GetPixelBaseImageARGB8 then reads.
  ASSERT_EQ(ConvertNormalFormatBaseImage(&five.image), 0);
  EXPECT_EQ(five.image.Pitch, 16);
  EXPECT_EQ(GetPixelBaseImageARGB8(&five.image, 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(GetPixelBaseImageARGB8(&five.image, 1, 0), 0x00FFFFFFu);
  EXPECT_EQ(GetPixelBaseImageARGB8(&five.image, 2, 0) >> 24, 218u);
}

TEST(DdsLoader, MaskFormats) {
  // A Direct3D format number: A8R8G8B8.
  DdsHeader argb;
  argb.fourCc = 21;
  argb.width = 2;
  argb.height = 1;
  Loaded a;
  RunLoader(LoadDdsImage, Dds(argb, {1, 2, 3, 4, 5, 6, 7, 8}), &a);
  ASSERT_EQ(a.result, 0);
  EXPECT_EQ(a.image.ColorData.ColorBitDepth, 32);
  EXPECT_EQ(a.image.ColorData.AlphaMask, 0xFF000000u);
  EXPECT_EQ(a.image.Pitch, 8);
  // Bytes 5, 6, 7, 8 read little-endian as 0x08070605, with alpha 8 on top.
  EXPECT_EQ(GetPixelBaseImageARGB8(&a.image, 1, 0), 0x08070605u);

  // RGB masks with a row pitch from the header, and two mip levels.
  const DdsHeader rgb = WithMipLevels(Rgb565Header(2, 2, 6), 2);
  // Level sizes 12 and 12 / 4.
  Bytes data = {0x00, 0xF8, 0x1F, 0x00, 0xEE, 0xEE, 0xE0, 0x07, 0, 0, 0xEE, 0xEE, 0x34, 0x12, 0x56};
  Loaded r;
  RunLoader(LoadDdsImage, Dds(rgb, data), &r);
  ASSERT_EQ(r.result, 0);
  EXPECT_EQ(r.image.Pitch, 6);
  EXPECT_EQ(r.image.MipCount, 2);
  // Full red 0xF800 widens to 0xF8 and full green 0x07E0 to 0xFC, with alpha 0 since the masks
  // have no alpha.
  EXPECT_EQ(GetPixelBaseImageARGB8(&r.image, 0, 0), 0x00F80000u);
  EXPECT_EQ(GetPixelBaseImageARGB8(&r.image, 0, 1), 0x0000FC00u);
  EXPECT_EQ(static_cast<uint8_t*>(r.image.Pixels)[14], 0x56);
  Loaded cut;
  // One byte short in the second level fails the whole load.
  RunLoader(LoadDdsImage, Dds(rgb, Bytes(data.begin(), data.end() - 1)), &cut);
  EXPECT_EQ(cut.result, -1);
}

TEST(DdsLoader, MalformedInput) {
  DdsHeader dxt;
  dxt.fourCc = Code("DXT3");
  DdsHeader unknown = dxt;
  unknown.fourCc = Code("ATI2");
  DdsHeader tableWithMoreFlags;
  tableWithMoreFlags.fourCc = 21;
  tableWithMoreFlags.pixelFlags = 0x5;
  DdsHeader oddBits;
  oddBits.pixelFlags = 0x40;
  oddBits.rgbBits = 12;
  DdsHeader shortPitch;
  shortPitch.pixelFlags = 0x40;
  shortPitch.rgbBits = 32;
  shortPitch.masks[0] = 0xFF0000;
  shortPitch.flags |= 0x8;
  shortPitch.pitch = 8;
  const DdsHeader manyLevels = WithMipLevels(dxt, 0xFFFFFFFF);
  DdsHeader zeroWidth = dxt;
  zeroWidth.width = 0;
  DdsHeader huge = dxt;
  huge.width = huge.height = 0x10000;
  DdsHeader noFormat;
  noFormat.pixelFlags = 0x2;
  Bytes goodFile = Dds(dxt, Bytes(16, 0));
  Bytes badMagic = goodFile;
  // Byte 2 lies in the four-byte magic, so the file no longer reads as DDS.
  badMagic[2] = 'T';
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"magic", badMagic},
      {"header cut", Bytes(goodFile.begin(), goodFile.begin() + 100)},
      {"data cut", Bytes(goodFile.begin(), goodFile.end() - 1)},
      {"unknown FourCC", Dds(unknown, Bytes(16, 0))},
      {"format number with more flags", Dds(tableWithMoreFlags, Bytes(64, 0))},
      {"12-bit pixels", Dds(oddBits, Bytes(64, 0))},
      {"pitch shorter than a row", Dds(shortPitch, Bytes(64, 0))},
      {"absurd level count", Dds(manyLevels, Bytes(64, 0))},
      {"width 0", Dds(zeroWidth, Bytes(16, 0))},
      {"65,536 a side", Dds(huge, Bytes(16, 0))},
      {"no pixel format", Dds(noFormat, Bytes(64, 0))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded l;
    RunLoader(LoadDdsImage, c.bytes, &l);
    EXPECT_EQ(l.result, -1);
  }
}

// Read a band of rows at a time, a one-level DDS in a plain format gives the
// rows, pitch and colour data of the whole decoding; block formats, mip
// chains and files cut short are refused at the header.
TEST(DdsLoader, RowsReadInBandsAreTheWholePicture) {
  DdsHeader argb;
  argb.fourCc = 21;
  argb.width = 3;
  argb.height = 5;
  DdsHeader padded;  // 24-bit rows of 6 bytes, 9 apart
  padded.pixelFlags = 0x40;
  padded.rgbBits = 24;
  padded.masks[0] = 0xFF0000;
  padded.masks[1] = 0xFF00;
  padded.masks[2] = 0xFF;
  padded.flags |= 0x8;
  padded.pitch = 9;
  padded.width = 2;
  padded.height = 3;
  const DdsHeader oneLevel = WithMipLevels(argb, 1);  // a mip count of 1 is one level
  for (const DdsHeader& h : {argb, padded, oneLevel}) {
    // With a pitch set the data is pitch times height, otherwise 4 bytes a pixel: 9 x 3 = 27 for
    // padded and 3 x 4 x 5 = 60 for the other two.
    const size_t size = static_cast<size_t>(h.pitch != 0 ? h.pitch : h.width * 4) * h.height;
    Bytes data(size);
    // i * 13 + 1 makes neighbouring bytes differ, so a row read at the wrong offset shows.
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 13 + 1);
    const Bytes bytes = Dds(h, data);
    Loaded whole;
    RunLoader(LoadDdsImage, bytes, &whole);
    ASSERT_EQ(whole.result, 0);
    // At the file's pitch (read in one go) and into wider rows.
    for (const int extra : {0, 5}) {
      SCOPED_TRACE(extra);
      ExpectBandsAreTheWholePicture(bytes, whole, BeginDdsRows, ReadDdsRows, EndDdsRows, extra);
    }
  }

  DdsHeader dxt;
  dxt.fourCc = Code("DXT1");
  const DdsHeader chain = WithMipLevels(argb, 2);
  // The cut case holds 59 of the 60 bytes a 3 x 5 picture of four-byte pixels needs.
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {{"block format", Dds(dxt, Bytes(8, 0))},
               {"mip chain", Dds(chain, Bytes(60 + 15, 0))},
               {"cut short", Dds(argb, Bytes(59, 0))},
               {"not a DDS", Bytes(200, 'x')}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    STREAMDATA stream;
    ASSERT_TRUE(OpenMemoryStreamData(c.bytes.data(), c.bytes.size(), &stream));
    BASEIMAGE header{};
    DDSROWREADER* reader = BeginDdsRows(&stream, &header);
    // Every case is refused at the header.
    EXPECT_EQ(reader, nullptr);
    // EndDdsRows is called with the null reader as well, in every case.
    EndDdsRows(reader);
    stream.Functions.Close(stream.Stream);
  }
}

}  // namespace
