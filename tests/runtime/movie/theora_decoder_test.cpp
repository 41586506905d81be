// The Theora decoder over movies made here: headers and index, frames in
// order, jumps, the wrap of a looping movie, seeks, other chroma samplings,
// and files that are not (or no longer) Theora movies.
#include <gtest/gtest.h>

#include <algorithm>

#include "runtime/movie/theora_decoder.h"
#include "runtime/movie/yuv_tables.h"
#include "tests/support/memory_file_table.h"
#include "tests/support/movie_encode.h"
#include "tests/support/sound_data.h"

namespace {

// Codec loss allowed on a flat grey.
constexpr int kGreyTolerance = 4;

class TheoraDecoderTest : public ::testing::Test {
 protected:
  void SetUp() override { InitYuvTables(); }
  void TearDown() override {
    if (decoder_ != nullptr) CloseTheoraDecoder(decoder_);
  }
  THEORADECODER* Open(const std::vector<uint8_t>& bytes) {
    bytes_ = bytes;
    file_ = MemoryFile{bytes_.data(), bytes_.size(), 0};
    decoder_ = OpenTheoraDecoder(MemoryFileTable(), MemoryFileHandle(&file_), 10, 0);
    return decoder_;
  }
  // The grey at the image's centre after bringing it to the current frame.
  int Grey() {
    GetTheoraFrameImage(decoder_, 1, 0, 0);
    const BASEIMAGE* image = GetTheoraImage(decoder_);
    const uint8_t* p = static_cast<const uint8_t*>(image->Pixels) + (image->Height / 2) * image->Pitch +
                       (image->Width / 2) * 4;
    return p[1];
  }
  void ExpectFrameShown(int frame) {
    ASSERT_EQ(frame, GetTheoraCurrentFrame(decoder_));
    EXPECT_NEAR(MovieFrameGrey(frame), Grey(), kGreyTolerance) << "frame " << frame;
  }
  std::vector<uint8_t> bytes_;
  MemoryFile file_;
  THEORADECODER* decoder_ = nullptr;
};

TEST_F(TheoraDecoderTest, OpensAtFrameZeroWithItsInfo) {
  MovieSpec spec;
  spec.width = 48;
  spec.height = 36;  // coded as 48 x 48
  spec.fpsNumerator = 25;
  spec.frames = 12;
  ASSERT_NE(nullptr, Open(EncodeTheoraMovie(spec)));
  THEORAINFO info;
  GetTheoraInfo(decoder_, &info);
  EXPECT_DOUBLE_EQ(25.0, info.frameRate);
  EXPECT_EQ(12, info.frameCount);
  EXPECT_EQ(48, info.width);
  EXPECT_EQ(48, info.height);
  EXPECT_EQ(nullptr, GetTheoraDecoderField(decoder_));  // no device here
  ExpectFrameShown(0);
  EXPECT_EQ(0, GetTheoraFrameImage(decoder_, 1, 0, 0)) << "nothing new to convert";
}

TEST_F(TheoraDecoderTest, FramesInOrderJumpsAndTheWrapOfALoop) {
  MovieSpec spec;
  spec.frames = 30;
  spec.keyInterval = 8;
  ASSERT_NE(nullptr, Open(EncodeTheoraMovie(spec)));
  EXPECT_GT(decoder_->pageCount, 10);
  for (int f = 1; f < 6; ++f) {
    AdvanceTheoraFrame(decoder_, 1);
    ExpectFrameShown(f);
  }
  AdvanceTheoraFrame(decoder_, 20);  // far ahead of the stock
  ExpectFrameShown(25);
  AdvanceTheoraFrame(decoder_, 4);
  ExpectFrameShown(29);
  AdvanceTheoraFrame(decoder_, 3);  // round the end of a looping movie
  ExpectFrameShown(2);
  AdvanceTheoraFrame(decoder_, 0);
  ExpectFrameShown(2);
}

TEST_F(TheoraDecoderTest, SeeksClampToTheMovie) {
  MovieSpec spec;
  spec.frames = 20;
  spec.keyInterval = 4;
  ASSERT_NE(nullptr, Open(EncodeTheoraMovie(spec)));
  SeekTheoraFrame(decoder_, 13);
  ExpectFrameShown(13);
  SeekTheoraFrame(decoder_, 13);  // the current frame: nothing to do
  EXPECT_EQ(0, GetTheoraFrameImage(decoder_, 1, 0, 0));
  SeekTheoraFrame(decoder_, -5);
  ExpectFrameShown(0);
  // Beyond the end: the last frame, which can come.
  SeekTheoraFrame(decoder_, 500);
  ExpectFrameShown(19);
}

TEST_F(TheoraDecoderTest, OtherSamplingsUseTheFloatingPointRule) {
  for (int chroma : {2, 3}) {
    MovieSpec spec;
    spec.chroma = chroma;
    spec.frames = 4;
    ASSERT_NE(nullptr, Open(EncodeTheoraMovie(spec))) << chroma;
    AdvanceTheoraFrame(decoder_, 3);
    const int luma = MovieFrameLuma(3);
    EXPECT_NEAR(static_cast<int>((luma - 16) * 1.164f), Grey(), kGreyTolerance) << chroma;
    CloseTheoraDecoder(decoder_);
    decoder_ = nullptr;
  }
}

TEST_F(TheoraDecoderTest, RefusesWhatIsNotATheoraMovie) {
  MovieSpec spec;
  const std::vector<uint8_t> movie = EncodeTheoraMovie(spec);
  std::vector<int16_t> tone(4000, 1000);
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
      {"empty", {}},
      {"not Ogg", {'R', 'I', 'F', 'F', 0, 0, 0, 0}},
      {"Ogg signature only", {'O', 'g', 'g', 'S'}},
      {"Ogg Vorbis sound", EncodeOggVorbis(tone, 22050, 1)},
      {"headers cut short", std::vector<uint8_t>(movie.begin(), movie.begin() + 100)},
      {"garbage after the signature", [] {
         std::vector<uint8_t> g(5000);
         for (size_t i = 0; i < g.size(); ++i) g[i] = static_cast<uint8_t>(i * 7919 >> 3);
         g[0] = 'O'; g[1] = 'g'; g[2] = 'g'; g[3] = 'S';
         return g;
       }()},
  };
  for (const auto& [name, bytes] : cases) {
    EXPECT_EQ(nullptr, Open(bytes)) << name;
    decoder_ = nullptr;
  }
}

TEST_F(TheoraDecoderTest, ACutFileShowsWhatItHolds) {
  MovieSpec spec;
  spec.frames = 40;
  const std::vector<uint8_t> movie = EncodeTheoraMovie(spec);
  // Cut in the middle of the tenth page from the end: the frames of the
  // whole pages remain.
  std::vector<size_t> pages;
  for (size_t i = 0; i + 4 <= movie.size(); ++i) {
    if (std::equal(movie.begin() + i, movie.begin() + i + 4, "OggS")) pages.push_back(i);
  }
  ASSERT_GT(pages.size(), 20u);
  const size_t cut = pages[pages.size() - 10] + 10;
  ASSERT_NE(nullptr, Open(std::vector<uint8_t>(movie.begin(), movie.begin() + cut)));
  THEORAINFO info;
  GetTheoraInfo(decoder_, &info);
  EXPECT_GT(info.frameCount, 5);
  EXPECT_LT(info.frameCount, 40);
  AdvanceTheoraFrame(decoder_, info.frameCount - 1);
  ExpectFrameShown(info.frameCount - 1);
}

}  // namespace
