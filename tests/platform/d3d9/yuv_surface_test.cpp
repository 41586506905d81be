// YUV off-screen surfaces: the colour each Y, U, V gives, and the three
// layouts written through LockRect and copied by StretchRect onto a render
// target, converted and scaled.
#include "platform/d3d9/yuv_surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/platform/d3d9/d3d9_fixture.h"

namespace {

// Channels may differ by one step from the exact BT.601 value (fixed-point
// coefficients).
constexpr int kTolerance = 1;

// BT.601 studio range, computed independently in double precision.
void ReferenceRgb(int y, int u, int v, int rgb[3]) {
  // Studio range: Y 16..235 is stretched to 0..255 by 255/219, and U and V, centred on 128, by
  // 255/224. For example, y 235 gives 219 * 255 / 219 = 255.
  const double luma = (y - 16) * 255.0 / 219.0;
  const double cb = (u - 128) * 255.0 / 224.0;
  const double cr = (v - 128) * 255.0 / 224.0;
  // BT.601 weights for R, G and B from luma and the two colour differences; each is then clamped
  // to 0..255 and rounded to nearest.
  const double values[3] = {luma + 1.402 * cr, luma - 0.344136 * cb - 0.714136 * cr, luma + 1.772 * cb};
  for (int i = 0; i < 3; ++i) rgb[i] = static_cast<int>(std::lround(std::fmin(255.0, std::fmax(0.0, values[i]))));
}

struct YuvCase {
  int y, u, v;
  int r, g, b;  // what the colour is meant to be
};

// The primaries and greys as BT.601 codes them.
const YuvCase kNamedColours[] = {
    {16, 128, 128, 0, 0, 0},        {235, 128, 128, 255, 255, 255}, {126, 128, 128, 128, 128, 128},
    {81, 90, 240, 255, 0, 0},       {145, 54, 34, 0, 255, 0},       {41, 240, 110, 0, 0, 255},
    {210, 16, 146, 255, 255, 0},    {170, 166, 16, 0, 255, 255},    {106, 202, 222, 255, 0, 255},
};

// The first loop checks named colours, and the last samples Y every 3, U every 5 and V every 7
// steps. That is 86 x 52 x 37 combinations, all against the double-precision reference.
TEST(YuvColour, NamedColoursAndEverySampleWithinOneStep) {
  for (const YuvCase& c : kNamedColours) {
    uint8_t rgb[3];
    D3d9YuvToRgb(c.y, c.u, c.v, rgb);
    EXPECT_NEAR(rgb[0], c.r, kTolerance) << c.y << "," << c.u << "," << c.v;
    EXPECT_NEAR(rgb[1], c.g, kTolerance) << c.y << "," << c.u << "," << c.v;
    EXPECT_NEAR(rgb[2], c.b, kTolerance) << c.y << "," << c.u << "," << c.v;
  }
  // Black and white are exact: nothing of the picture's ends is lost.
  uint8_t rgb[3];
  D3d9YuvToRgb(16, 128, 128, rgb);
  EXPECT_EQ(0, rgb[0] + rgb[1] + rgb[2]);
  D3d9YuvToRgb(235, 128, 128, rgb);
  EXPECT_EQ(3 * 255, rgb[0] + rgb[1] + rgb[2]);
  for (int y = 0; y < 256; y += 3) {
    for (int u = 0; u < 256; u += 5) {
      for (int v = 0; v < 256; v += 7) {
        int want[3];
        ReferenceRgb(y, u, v, want);
        D3d9YuvToRgb(y, u, v, rgb);
        // ASSERT stops the sweep at the first miss instead of reporting thousands of failures.
        for (int i = 0; i < 3; ++i) ASSERT_NEAR(rgb[i], want[i], kTolerance) << y << "," << u << "," << v << " #" << i;
      }
    }
  }
}

class YuvSurfaces : public D3d9Fixture {
 protected:
  // Every test here starts with a 16 x 16 X8R8G8B8 device; when the base fixture skipped, Create
  // is not tried.
  void SetUp() override {
    D3d9Fixture::SetUp();
    if (IsSkipped()) return;
    ASSERT_EQ(Create(D3DFMT_X8R8G8B8, 16, 16), D3D_OK);
  }
};

// Both sides are even, as YV12 needs. kW / 2 = 3 chroma columns and kH / 2 = 2 chroma rows match
// the tables' dimensions.
constexpr UINT kW = 6;
constexpr UINT kH = 4;

// The picture written into each layout: luma per pixel, chroma per 2 x 2
// block (YV12) or per pair of pixels (YUY2, UYVY), which the test picture
// keeps equal for both rows of a block.
int LumaAt(UINT x, UINT y) { return 30 + static_cast<int>(x) * 30 + static_cast<int>(y) * 7; }
// Indexed [x / 2][y / 2]. For example, pixel (3, 2) takes U from kBlockU[1][1] = 240.
const int kBlockU[3][2] = {{90, 128}, {54, 240}, {16, 202}};
const int kBlockV[3][2] = {{240, 128}, {34, 110}, {146, 222}};
int UAt(UINT x, UINT y) { return kBlockU[x / 2][y / 2]; }
int VAt(UINT x, UINT y) { return kBlockV[x / 2][y / 2]; }

// Lays the picture out using lock.Pitch. For YV12 a full Y plane of kH rows is followed by the V
// plane and then the U plane, each at half pitch and half height. With pitch 8, V starts at byte
// 32 and U at byte 32 + 4 * 2 = 40.
void WritePicture(D3DFORMAT format, const D3DLOCKED_RECT& lock) {
  auto* bits = static_cast<uint8_t*>(lock.pBits);
  const size_t pitch = static_cast<size_t>(lock.Pitch);
  if (format == D3DFMT_YV12) {
    uint8_t* vPlane = bits + pitch * kH;
    uint8_t* uPlane = vPlane + (pitch / 2) * (kH / 2);
    for (UINT y = 0; y < kH; ++y) {
      for (UINT x = 0; x < kW; ++x) bits[pitch * y + x] = static_cast<uint8_t>(LumaAt(x, y));
    }
    for (UINT y = 0; y < kH / 2; ++y) {
      for (UINT x = 0; x < kW / 2; ++x) {
        // Chroma is taken at each block's top-left pixel, which is enough because the picture
        // keeps it equal across the block.
        vPlane[(pitch / 2) * y + x] = static_cast<uint8_t>(VAt(2 * x, 2 * y));
        uPlane[(pitch / 2) * y + x] = static_cast<uint8_t>(UAt(2 * x, 2 * y));
      }
    }
    return;
  }
  for (UINT y = 0; y < kH; ++y) {
    for (UINT x = 0; x < kW; x += 2) {
      // Packed layouts use two bytes per pixel, so the pair x, x + 1 starts at byte 2x of its row.
      uint8_t* p = bits + pitch * y + 2 * x;
      const uint8_t quad[4] = {static_cast<uint8_t>(LumaAt(x, y)), static_cast<uint8_t>(UAt(x, y)),
                               static_cast<uint8_t>(LumaAt(x + 1, y)), static_cast<uint8_t>(VAt(x, y))};
      if (format == D3DFMT_YUY2) {
        std::memcpy(p, quad, 4);
      } else {
        // UYVY holds the same four bytes as YUY2, reordered as U, Y0, V, Y1.
        const uint8_t uyvy[4] = {quad[1], quad[0], quad[3], quad[2]};
        std::memcpy(p, uyvy, 4);
      }
    }
  }
}

// X8R8G8B8 holds red in bits 16..23, green in 8..15 and blue in 0..7. Each channel is compared
// with the reference colour of the picture's Y, U and V at (x, y).
void ExpectPixel(uint32_t pixel, UINT x, UINT y) {
  int want[3];
  ReferenceRgb(LumaAt(x, y), UAt(x, y), VAt(x, y), want);
  EXPECT_NEAR(static_cast<int>((pixel >> 16) & 0xFF), want[0], kTolerance) << x << "," << y;
  EXPECT_NEAR(static_cast<int>((pixel >> 8) & 0xFF), want[1], kTolerance) << x << "," << y;
  EXPECT_NEAR(static_cast<int>(pixel & 0xFF), want[2], kTolerance) << x << "," << y;
}

TEST_F(YuvSurfaces, EachLayoutConvertsAndScalesThroughStretchRect) {
  struct Layout {
    D3DFORMAT format;
    INT pitch;
  };
  // Expected pitches: YV12 luma rows of 6 bytes come back as 8, and the packed layouts hold 6
  // pixels at 2 bytes each in 12.
  const Layout layouts[] = {{D3DFMT_YV12, 8}, {D3DFMT_YUY2, 12}, {D3DFMT_UYVY, 12}};
  IDirect3DSurface9* target = nullptr;
  ASSERT_EQ(device_->CreateRenderTarget(kW, kH, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr),
            D3D_OK);
  IDirect3DSurface9* twice = nullptr;
  ASSERT_EQ(device_->CreateRenderTarget(2 * kW, 2 * kH, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &twice,
                                        nullptr),
            D3D_OK);
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.format == D3DFMT_YV12 ? "YV12" : layout.format == D3DFMT_YUY2 ? "YUY2" : "UYVY");
    IDirect3DSurface9* yuv = nullptr;
    ASSERT_EQ(device_->CreateOffscreenPlainSurface(kW, kH, layout.format, D3DPOOL_DEFAULT, &yuv, nullptr), D3D_OK);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(yuv->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(layout.format, desc.Format);
    EXPECT_EQ(D3DPOOL_DEFAULT, desc.Pool);

    // A new surface is black.
    ASSERT_EQ(device_->StretchRect(yuv, nullptr, target, nullptr, D3DTEXF_POINT), D3D_OK);
    // A surface never written converts to opaque black in every pixel.
    for (uint32_t pixel : ReadTarget(target)) EXPECT_EQ(0xFF000000u, pixel);

    D3DLOCKED_RECT lock;
    ASSERT_EQ(yuv->LockRect(&lock, nullptr, 0), D3D_OK);
    EXPECT_EQ(layout.pitch, lock.Pitch);
    WritePicture(layout.format, lock);
    // StretchRect is refused while the source is locked; the unlock after it restores copying.
    EXPECT_EQ(device_->StretchRect(yuv, nullptr, target, nullptr, D3DTEXF_POINT), D3DERR_INVALIDCALL)
        << "not while locked";
    ASSERT_EQ(yuv->UnlockRect(), D3D_OK);

    ASSERT_EQ(device_->StretchRect(yuv, nullptr, target, nullptr, D3DTEXF_POINT), D3D_OK);
    const std::vector<uint32_t> same = ReadTarget(target);
    for (UINT y = 0; y < kH; ++y) {
      for (UINT x = 0; x < kW; ++x) ExpectPixel(same[y * kW + x], x, y);
    }
    ASSERT_EQ(device_->StretchRect(yuv, nullptr, twice, nullptr, D3DTEXF_POINT), D3D_OK);
    const std::vector<uint32_t> scaled = ReadTarget(twice);
    for (UINT y = 0; y < 2 * kH; ++y) {
      // Point filtering at twice the size gives target pixel (x, y) the source pixel (x / 2, y /
      // 2); for example, (5, 3) comes from (2, 1).
      for (UINT x = 0; x < 2 * kW; ++x) ExpectPixel(scaled[y * 2 * kW + x], x / 2, y / 2);
    }
    // A part of the source onto a part of the target.
    const RECT from{2, 0, 4, 2};
    // Source columns 2..3 and rows 0..1 go to target columns 0..1 at the same size. So part[0] is
    // source (2, 0), and part[kW + 1], which is row 1, column 1, is source (3, 1).
    const RECT to{0, 0, 2, 2};
    ASSERT_EQ(device_->StretchRect(yuv, &from, target, &to, D3DTEXF_POINT), D3D_OK);
    const std::vector<uint32_t> part = ReadTarget(target);
    ExpectPixel(part[0], 2, 0);
    ExpectPixel(part[kW + 1], 3, 1);

    // A YUV surface is accepted only as a source: copies, fills and rendering into it are all
    // refused.
    EXPECT_EQ(device_->StretchRect(target, nullptr, yuv, nullptr, D3DTEXF_POINT), D3DERR_INVALIDCALL)
        << "a YUV surface is no destination";
    EXPECT_EQ(device_->ColorFill(yuv, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->SetRenderTarget(0, yuv), D3DERR_INVALIDCALL);
    yuv->Release();
  }
  twice->Release();
  target->Release();
}

// YV12 needs an even width and height. YUY2 and UYVY need only an even width, so 16 x 15 and 2 x 1
// pass.
TEST_F(YuvSurfaces, OnlyPlainSurfacesOfEvenSizes) {
  struct Case {
    D3DFORMAT format;
    UINT width, height;
    HRESULT result;
  };
  const Case cases[] = {
      {D3DFMT_YV12, 16, 16, D3D_OK},           {D3DFMT_YV12, 15, 16, D3DERR_INVALIDCALL},
      {D3DFMT_YV12, 16, 15, D3DERR_INVALIDCALL}, {D3DFMT_YUY2, 16, 15, D3D_OK},
      {D3DFMT_YUY2, 15, 16, D3DERR_INVALIDCALL}, {D3DFMT_UYVY, 2, 1, D3D_OK},
  };
  for (const Case& c : cases) {
    IDirect3DSurface9* surface = nullptr;
    EXPECT_EQ(c.result, device_->CreateOffscreenPlainSurface(c.width, c.height, c.format, D3DPOOL_DEFAULT, &surface,
                                                             nullptr))
        << c.format << " " << c.width << "x" << c.height;
    // A surface is returned exactly when creation succeeds, and is nulled on failure.
    EXPECT_EQ(c.result == D3D_OK, surface != nullptr);
    if (surface != nullptr) surface->Release();
  }
  IDirect3DTexture9* texture = nullptr;
  EXPECT_EQ(device_->CreateTexture(16, 16, 1, 0, D3DFMT_YUY2, D3DPOOL_DEFAULT, &texture, nullptr), D3DERR_INVALIDCALL);
  // YV12 is offered as a surface but not as a texture.
  EXPECT_EQ(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_SURFACE, D3DFMT_YV12), D3D_OK);
  EXPECT_EQ(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_YV12),
            D3DERR_NOTAVAILABLE);
  // A system-memory one locks like the rest, but StretchRect takes only
  // default-pool surfaces.
  IDirect3DSurface9* memory = nullptr;
  ASSERT_EQ(device_->CreateOffscreenPlainSurface(4, 2, D3DFMT_UYVY, D3DPOOL_SYSTEMMEM, &memory, nullptr), D3D_OK);
  D3DLOCKED_RECT lock;
  ASSERT_EQ(memory->LockRect(&lock, nullptr, 0), D3D_OK);
  EXPECT_EQ(128, static_cast<uint8_t*>(lock.pBits)[0]) << "black: U first";
  EXPECT_EQ(16, static_cast<uint8_t*>(lock.pBits)[1]);
  ASSERT_EQ(memory->UnlockRect(), D3D_OK);
  // The system-memory surface locks but is refused as a StretchRect source.
  EXPECT_EQ(device_->StretchRect(memory, nullptr, BackBuffer(), nullptr, D3DTEXF_POINT), D3DERR_INVALIDCALL);
  memory->Release();
}

}  // namespace
