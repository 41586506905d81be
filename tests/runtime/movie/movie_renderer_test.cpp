// The runtime's video renderer filter on its own: the media types it takes
// (in its order), the sizes and pitches it sets up, and the samples it
// turns into an upright frame buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/movie/movie_renderer.h"

namespace {

// A sample over bytes of the test's own.
class TestSample final : public IMediaSample {
 public:
  // The sample keeps its own copy of the bytes, and GetPointer hands out their start.
  explicit TestSample(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // AddRef and Release count nothing; each sample lives on the test's stack, so no release may
  // free it.
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetPointer(BYTE** buffer) override {
    *buffer = bytes_.data();
    return S_OK;
  }
  // GetSize and GetActualDataLength both give the full vector size, so a short vector stands for a
  // short sample.
  LONG STDMETHODCALLTYPE GetSize() override { return static_cast<LONG>(bytes_.size()); }
  // No time is set, and setters other than these accept and ignore their input.
  HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME*, REFERENCE_TIME*) override { return VFW_E_SAMPLE_TIME_NOT_SET; }
  HRESULT STDMETHODCALLTYPE SetTime(REFERENCE_TIME*, REFERENCE_TIME*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE IsSyncPoint() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetSyncPoint(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE IsPreroll() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE SetPreroll(BOOL) override { return S_OK; }
  LONG STDMETHODCALLTYPE GetActualDataLength() override { return static_cast<LONG>(bytes_.size()); }
  HRESULT STDMETHODCALLTYPE SetActualDataLength(LONG) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetMediaType(AM_MEDIA_TYPE** type) override {
    *type = nullptr;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE SetMediaType(AM_MEDIA_TYPE*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE IsDiscontinuity() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE SetDiscontinuity(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetMediaTime(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetMediaTime(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }

 private:
  std::vector<uint8_t> bytes_;
};

// Builds a video type whose VIDEOINFOHEADER holds only width and height, all other fields zero; a
// negative height is the top-down form for RGB.
CMediaType VideoType(const GUID& subtype, int width, int height) {
  CMediaType type;
  type.SetType(&MEDIATYPE_Video);
  type.SetSubtype(&subtype);
  type.SetFormatType(&FORMAT_VideoInfo);
  VIDEOINFOHEADER info{};
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  type.SetFormat(reinterpret_cast<const BYTE*>(&info), sizeof(info));
  return type;
}

// Each test gets a new renderer, released through NonDelegatingRelease in TearDown.
class MovieRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The result starts at E_FAIL, so S_OK afterwards shows CreateMovieRenderer wrote it.
    HRESULT result = E_FAIL;
    renderer_ = CreateMovieRenderer(nullptr, &result);
    ASSERT_NE(nullptr, renderer_);
    EXPECT_EQ(S_OK, result);
  }
  void TearDown() override { renderer_->NonDelegatingRelease(); }
  // Takes the type as a connection does: checked, then set.
  HRESULT Connect(const CMediaType& type) {
    HRESULT hr = renderer_->CheckMediaType(&type);
    // SetMediaType runs only when the check passes; the first failing HRESULT is returned.
    return FAILED(hr) ? hr : renderer_->SetMediaType(&type);
  }
  Zq_CMovieRenderer* renderer_ = nullptr;
};

TEST_F(MovieRendererTest, TakesEightVideoSubtypesInItsOrder) {
  struct Case {
    const GUID* subtype;
    int code;
  };
  // The code the renderer stores in formatCode for each subtype, 7 for NV11 down to 0 for RGB24.
  const Case cases[] = {
      {&MEDIASUBTYPE_NV11, 7}, {&MEDIASUBTYPE_YVYU, 6}, {&MEDIASUBTYPE_UYVY, 5},  {&MEDIASUBTYPE_YUY2, 4},
      {&MEDIASUBTYPE_NV12, 3}, {&MEDIASUBTYPE_YV12, 2}, {&MEDIASUBTYPE_RGB32, 1}, {&MEDIASUBTYPE_RGB24, 0},
  };
  for (const Case& c : cases) {
    const CMediaType type = VideoType(*c.subtype, 4, 4);
    ASSERT_EQ(S_OK, renderer_->CheckMediaType(&type));
    EXPECT_EQ(c.code, renderer_->formatCode);
  }
  // A null type gives E_POINTER, a format block other than VideoInfo gives E_INVALIDARG, and an
  // audio major type or a non-video subtype gives E_FAIL.
  EXPECT_EQ(E_POINTER, renderer_->CheckMediaType(nullptr));
  CMediaType wrongFormat = VideoType(MEDIASUBTYPE_RGB32, 4, 4);
  wrongFormat.SetFormatType(&FORMAT_WaveFormatEx);
  EXPECT_EQ(E_INVALIDARG, renderer_->CheckMediaType(&wrongFormat));
  CMediaType audio = VideoType(MEDIASUBTYPE_RGB32, 4, 4);
  audio.SetType(&MEDIATYPE_Audio);
  EXPECT_EQ(E_FAIL, renderer_->CheckMediaType(&audio));
  const CMediaType unknown = VideoType(MEDIASUBTYPE_PCM, 4, 4);
  EXPECT_EQ(E_FAIL, renderer_->CheckMediaType(&unknown));
}

TEST_F(MovieRendererTest, SizesAndPitchesOfEachKind) {
  ASSERT_EQ(S_OK, Connect(VideoType(MEDIASUBTYPE_RGB24, 5, 3)));
  // (5 + 1) × 3 = 18, cleared to 16; a positive RGB height means bottom-up, and RGB needs no
  // conversion image.
  EXPECT_EQ(16, renderer_->pitch) << "(5 + 1) x 3 with the two low bits cleared";
  EXPECT_EQ(1, renderer_->bottomUp);
  EXPECT_EQ(nullptr, renderer_->conversionImage);
  // RGB32 at 5 × -3: pitch 5 × 4 = 20, top-down, with the height stored as 3.
  ASSERT_EQ(S_OK, Connect(VideoType(MEDIASUBTYPE_RGB32, 5, -3)));
  EXPECT_EQ(20, renderer_->pitch);
  EXPECT_EQ(0, renderer_->bottomUp);
  EXPECT_EQ(3, renderer_->height);
  // YUY2 at 6 wide gives 24, which is 6 × 4, and YUV types get a conversion image.
  ASSERT_EQ(S_OK, Connect(VideoType(MEDIASUBTYPE_YUY2, 6, 4)));
  EXPECT_EQ(24, renderer_->pitch);
  EXPECT_EQ(0, renderer_->bottomUp) << "YUV frames are never reversed";
  ASSERT_NE(nullptr, renderer_->conversionImage);
  // Sizes from the upstream filter are checked before anything is sized.
  EXPECT_EQ(E_INVALIDARG, Connect(VideoType(MEDIASUBTYPE_RGB32, 0, 3)));
  EXPECT_EQ(E_INVALIDARG, Connect(VideoType(MEDIASUBTYPE_RGB32, 5, kMovieRendererMaxSide + 1)));
  CMediaType shortFormat = VideoType(MEDIASUBTYPE_RGB32, 4, 4);
  BYTE head[8];
  std::memcpy(head, shortFormat.Format(), sizeof(head));
  shortFormat.SetFormat(head, sizeof(head));
  EXPECT_EQ(E_INVALIDARG, Connect(shortFormat));
}

TEST_F(MovieRendererTest, SamplesArriveUprightInTheFrameBuffer) {
  // RGB24, 5 x 3, bottom-up: row r of the sample is row 2 - r of the frame.
  ASSERT_EQ(S_OK, Connect(VideoType(MEDIASUBTYPE_RGB24, 5, 3)));
  // Three 16-byte rows filled with 10, 11 and 12; upright, row 0 of the frame starts with 12 and
  // row 2 with 10.
  std::vector<uint8_t> rows(16 * 3);
  for (int r = 0; r < 3; ++r) std::memset(rows.data() + r * 16, 10 + r, 16);
  TestSample upsideDown(rows);
  ASSERT_EQ(S_OK, renderer_->DoRenderSample(&upsideDown));
  // A complete sample sets newFrame to 1.
  EXPECT_EQ(1, renderer_->newFrame.load());
  for (int r = 0; r < 3; ++r) EXPECT_EQ(12 - r, renderer_->frameBuffer[r * 16]) << r;

  // Top-down RGB32 in one piece; a sample shorter than its frame is dropped.
  ASSERT_EQ(S_OK, Connect(VideoType(MEDIASUBTYPE_RGB32, 2, -2)));
  // Connecting a new type clears newFrame.
  EXPECT_EQ(0, renderer_->newFrame.load());
  // 2 × 2 at 4 bytes each is 16 bytes, copied byte for byte because the frame is top-down.
  std::vector<uint8_t> pixels(16);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i);
  TestSample topDown(pixels);
  ASSERT_EQ(S_OK, renderer_->DoRenderSample(&topDown));
  EXPECT_EQ(0, std::memcmp(pixels.data(), renderer_->frameBuffer, 16));
  // newFrame is cleared by hand so the effect of the 15-byte sample, one byte short, shows: S_OK,
  // but newFrame stays 0 and the buffer keeps the previous frame.
  renderer_->newFrame = 0;
  TestSample cut(std::vector<uint8_t>(15, 0xEE));
  EXPECT_EQ(S_OK, renderer_->DoRenderSample(&cut));
  EXPECT_EQ(0, renderer_->newFrame.load());
  EXPECT_EQ(0, std::memcmp(pixels.data(), renderer_->frameBuffer, 16));
  // A null sample gives E_POINTER.
  EXPECT_EQ(E_POINTER, renderer_->DoRenderSample(nullptr));

  // YV12 goes through its converter: grey stays grey.
  ASSERT_EQ(S_OK, Connect(VideoType(MEDIASUBTYPE_YV12, 2, 2)));
  // A 2 × 2 YV12 sample is 4 luma bytes and one byte each of V and U, all 128 here; the three
  // colour bytes of pixel 0 must each come out within 2 of 128.
  TestSample yv12({128, 128, 128, 128, 128, 128});
  ASSERT_EQ(S_OK, renderer_->DoRenderSample(&yv12));
  EXPECT_NEAR(128, renderer_->frameBuffer[0], 2);
  EXPECT_NEAR(128, renderer_->frameBuffer[1], 2);
  EXPECT_NEAR(128, renderer_->frameBuffer[2], 2);
}

}  // namespace
