// The Theora frame on show as a picture: the stocked planes converted into
// the decoder's 32-bit RGB image (integer tables for 4:2:0, floating point
// for other samplings) or copied into a Direct3D YUV surface.
#include <cstring>

#include "runtime/graphics/device_forward.h"
#include "runtime/graphics/device_layer.h"
#include "runtime/graphics/screen_mode.h"
#include "runtime/movie/theora_decoder.h"
#include "runtime/movie/yuv_tables.h"

namespace {

// CreateTheoraSurface tries these formats in this order and keeps the first one the device
// creates; CopyToSurface has a planar branch for YV12 and a packed branch for the other two.
constexpr D3DFORMAT kSurfaceFormats[] = {D3DFMT_YV12, D3DFMT_YUY2, D3DFMT_UYVY};

// Luma must be exactly twice the chroma in both directions; a 640 x 480 luma plane with 320 x 240
// chroma qualifies, but an odd 641-wide luma with 320-wide chroma does not and goes through
// ConvertOther.
bool Is420(const THEORASTOCKFRAME* f) { return f->yWidth == 2 * f->uvWidth && f->yHeight == 2 * f->uvHeight; }

// Bytes go out as blue, green, red, then an opaque alpha; the table sums are scaled by kYuvOne,
// divided back down and clamped to a byte.
inline void PutPixel(uint8_t* p, int y, int u, int v) {
  const int luma = YuvTables.y[y];
  p[0] = YuvClamp((luma + YuvTables.blueU[u]) / kYuvOne);
  p[1] = YuvClamp((luma + YuvTables.greenU[u] + YuvTables.greenV[v]) / kYuvOne);
  p[2] = YuvClamp((luma + YuvTables.redV[v]) / kYuvOne);
  p[3] = 255;
}

// Two rows at a time: each 2 x 2 block shares one U and one V.
void Convert420(const THEORASTOCKFRAME* f, BASEIMAGE* image) {
  // The loop covers the smaller of the frame and the image, so a frame larger than the image is
  // cropped instead of writing past its rows.
  const int width = f->yWidth < image->Width ? f->yWidth : image->Width;
  const int height = f->yHeight < image->Height ? f->yHeight : image->Height;
  for (int row = 0; row < height; row += 2) {
    const uint8_t* y0 = f->y + static_cast<size_t>(row) * static_cast<size_t>(f->yStride);
    // With an odd height the last pass has no second row, so only out0 is written for it.
    const uint8_t* y1 = row + 1 < height ? y0 + f->yStride : nullptr;
    const size_t chromaRow = static_cast<size_t>(row / 2) * static_cast<size_t>(f->uvStride);
    const uint8_t* us = f->u + chromaRow;
    const uint8_t* vs = f->v + chromaRow;
    uint8_t* out0 = static_cast<uint8_t*>(image->Pixels) + static_cast<size_t>(row) * static_cast<size_t>(image->Pitch);
    uint8_t* out1 = out0 + image->Pitch;
    for (int x = 0; x < width; ++x) {
      // Each chroma sample serves two columns, so columns 4 and 5 both read sample 2.
      const int u = us[x / 2];
      const int v = vs[x / 2];
      PutPixel(out0 + x * 4, y0[x], u, v);
      if (y1 != nullptr) PutPixel(out1 + x * 4, y1[x], u, v);
    }
  }
}

// The cast truncates toward zero before clamping: -0.7 becomes 0 and 300.2 becomes 255.
inline uint8_t ClampFloat(float value) {
  const int n = static_cast<int>(value);
  return static_cast<uint8_t>(n < 0 ? 0 : (n > 255 ? 255 : n));
}

// Other samplings: the chroma at (x / 2, y / 2), clamped to its plane.
void ConvertOther(const THEORASTOCKFRAME* f, BASEIMAGE* image) {
  const int width = f->yWidth < image->Width ? f->yWidth : image->Width;
  const int height = f->yHeight < image->Height ? f->yHeight : image->Height;
  for (int row = 0; row < height; ++row) {
    // The chroma row is row / 2, capped at the plane's last row so a short chroma plane is never
    // read past its end; with uvHeight 10, row 25 gives 12 and is capped to 9.
    const int chromaRow = row / 2 < f->uvHeight ? row / 2 : f->uvHeight - 1;
    const uint8_t* ys = f->y + static_cast<size_t>(row) * static_cast<size_t>(f->yStride);
    const uint8_t* us = f->u + static_cast<size_t>(chromaRow) * static_cast<size_t>(f->uvStride);
    const uint8_t* vs = f->v + static_cast<size_t>(chromaRow) * static_cast<size_t>(f->uvStride);
    uint8_t* out = static_cast<uint8_t*>(image->Pixels) + static_cast<size_t>(row) * static_cast<size_t>(image->Pitch);
    for (int x = 0; x < width; ++x) {
      const int cx = x / 2 < f->uvWidth ? x / 2 : f->uvWidth - 1;
      // Channel order matches PutPixel: blue in byte 0, green in 1, red in 2.
      const float luma = static_cast<float>(ys[x] - 16) * 1.164f;
      const float u = static_cast<float>(us[cx] - 128);
      const float v = static_cast<float>(vs[cx] - 128);
      out[x * 4 + 0] = ClampFloat(u * 2.018f + luma);
      out[x * 4 + 1] = ClampFloat(luma - u * 0.391f - v * 0.813f);
      out[x * 4 + 2] = ClampFloat(v * 1.596f + luma);
      out[x * 4 + 3] = 255;
    }
  }
}

void CopyToSurface(const THEORASTOCKFRAME* f, uint32_t format, const D3DLOCKED_RECT& locked) {
  auto* base = static_cast<uint8_t*>(locked.pBits);
  const int pitch = locked.Pitch;
  // YV12 layout: the Y rows at full pitch, then all V rows, then all U rows, each chroma row at
  // half the pitch.
  if (format == static_cast<uint32_t>(D3DFMT_YV12)) {
    for (int row = 0; row < f->yHeight; ++row) {
      std::memcpy(base + static_cast<ptrdiff_t>(row) * pitch, f->y + static_cast<size_t>(row) * f->yStride,
                  static_cast<size_t>(f->yWidth));
    }
    // The V plane starts after yHeight full-pitch rows, and the U plane starts after uvHeight
    // half-pitch rows of V.
    uint8_t* vPlane = base + static_cast<ptrdiff_t>(f->yHeight) * pitch;
    uint8_t* uPlane = vPlane + static_cast<ptrdiff_t>(f->uvHeight) * (pitch / 2);
    for (int row = 0; row < f->uvHeight; ++row) {
      std::memcpy(vPlane + static_cast<ptrdiff_t>(row) * (pitch / 2), f->v + static_cast<size_t>(row) * f->uvStride,
                  static_cast<size_t>(f->uvWidth));
      std::memcpy(uPlane + static_cast<ptrdiff_t>(row) * (pitch / 2), f->u + static_cast<size_t>(row) * f->uvStride,
                  static_cast<size_t>(f->uvWidth));
    }
    return;
  }
  const bool yuy2 = format == static_cast<uint32_t>(D3DFMT_YUY2);
  // Two luma rows share one chroma row (row / 2); the inner loop stops at the last row when the
  // height is odd.
  for (int row = 0; row + 1 < f->yHeight + 1 && row < f->yHeight; row += 2) {
    const uint8_t* us = f->u + static_cast<size_t>(row / 2) * f->uvStride;
    const uint8_t* vs = f->v + static_cast<size_t>(row / 2) * f->uvStride;
    for (int pair = 0; pair < 2 && row + pair < f->yHeight; ++pair) {
      const uint8_t* ys = f->y + static_cast<size_t>(row + pair) * f->yStride;
      uint8_t* out = base + static_cast<ptrdiff_t>(row + pair) * pitch;
      // Each pair of pixels takes 4 bytes (x * 2), and a trailing odd column is not written. YUY2
      // stores Y0 U Y1 V; UYVY stores U Y0 V Y1.
      for (int x = 0; x + 1 < f->yWidth; x += 2) {
        const uint8_t u = us[x / 2];
        const uint8_t v = vs[x / 2];
        uint8_t* p = out + x * 2;
        if (yuy2) {
          p[0] = ys[x];
          p[1] = u;
          p[2] = ys[x + 1];
          p[3] = v;
        } else {
          p[0] = u;
          p[1] = ys[x];
          p[2] = v;
          p[3] = ys[x + 1];
        }
      }
    }
  }
}

// Up to three attempts: a lost or unlockable surface is made again.
void FillSurface(THEORADECODER* d, const THEORASTOCKFRAME* f, int onWorker) {
  // When the surface is missing, lost or fails to lock, it is made again and the lock retried; if
  // all three attempts fail, surfaceUpToDate stays 0 and the next request tries again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    D3DLOCKED_RECT locked = {};
    if (d->surface != nullptr && !d->surfaceLost &&
        Direct3DSurface9_LockRect_Marshal(d->surface, &locked, nullptr, 0, onWorker) == D3D_OK) {
      // Only 4:2:0 frames are copied, but the flag below is set either way.
      if (Is420(f)) CopyToSurface(f, d->surfaceFormat, locked);
      Direct3DSurface9_UnlockRect_Marshal(d->surface, onWorker);
      d->surfaceUpToDate = 1;
      return;
    }
    CreateTheoraSurface(d, onWorker);
  }
}

// The stock slot of the frame on show, pinned; null when it cannot come.
THEORASTOCKFRAME* WaitForFrame(THEORADECODER* d) {
  for (;;) {
    while (d->threadState.load() == kTheoraThreadSeeking) SleepWrap(1);
    if (d->threadState.load() == kTheoraThreadExited) return nullptr;
    const int current = d->currentFrame.load();
    EnterCriticalSectionWrap(&d->stockLock);
    for (int i = 0; i < d->stockSize; ++i) {
      THEORASTOCKFRAME& slot = d->stock[i];
      // The acquire load pairs with StoreFrame's release store, so the planes are complete once
      // valid is seen. Pinning under the lock keeps AgeStock and Seek from dropping the slot.
      if (slot.valid.load(std::memory_order_acquire) && slot.frame == current) {
        slot.pinned = 1;
        LeaveCriticalSectionWrap(&d->stockLock);
        return &slot;
      }
    }
    LeaveCriticalSectionWrap(&d->stockLock);
    // At the end of the data with no seek pending, the frame on show will never be decoded, so
    // null is returned instead of waiting forever.
    if (d->endOfData.load() && !d->seekRequest.load()) return nullptr;
    SleepWrap(0);
  }
}

}  // namespace

void ConvertTheoraFrameToImage(const THEORASTOCKFRAME* frame, BASEIMAGE* image) {
  if (Is420(frame)) {
    Convert420(frame, image);
  } else {
    ConvertOther(frame, image);
  }
}

int GetTheoraFrameImage(THEORADECODER* d, int wantImage, int wantSurface, int onWorker) {
  // HasTheoraSurface also counts a surface lost with the device, so a frame still goes out as a
  // surface and FillSurface makes it again.
  const bool surfaceWork = wantSurface && HasTheoraSurface(d) && !d->surfaceUpToDate.load();
  const bool imageWork = wantImage && !d->imageUpToDate.load();
  // When everything asked for is already current, it returns without waiting on the thread.
  if (!surfaceWork && !imageWork) return 0;
  THEORASTOCKFRAME* frame = WaitForFrame(d);
  if (frame == nullptr) return 0;
  if (surfaceWork) FillSurface(d, frame, onWorker);
  if (imageWork) {
    ConvertTheoraFrameToImage(frame, &d->image);
    d->imageUpToDate = 1;
  }
  // The pin is cleared under the lock only after both conversions, so the thread cannot free or
  // refill the planes while they are read.
  EnterCriticalSectionWrap(&d->stockLock);
  frame->pinned = 0;
  LeaveCriticalSectionWrap(&d->stockLock);
  return 1;
}

int CreateTheoraSurface(THEORADECODER* d, int onWorker) {
  ReleaseTheoraSurface(d, onWorker);
  // A surfaceFormat of 0 means no surface exists. The function returns 0 whether or not a surface
  // was made.
  d->surfaceFormat = 0;
  // Only 4:2:0 frames go into a surface; other samplings use the RGB image.
  if (!IsHardwareMode() || !IsD3DDeviceValid() || d->info.pixelformat != OC_PF_420) return 0;
  for (D3DFORMAT format : kSurfaceFormats) {
    IDirect3DSurface9* surface = nullptr;
    // Default-pool surfaces have to go at a device loss, which is why SetTheoraSurfaceLost
    // releases this one.
    if (Direct3DDevice9_CreateOffscreenPlainSurface_Marshal(d->info.width, d->info.height, format, D3DPOOL_DEFAULT,
                                                            &surface, nullptr, onWorker) == D3D_OK &&
        surface != nullptr) {
      d->surface = surface;
      d->surfaceFormat = static_cast<uint32_t>(format);
      return 0;
    }
  }
  return 0;
}

int ReleaseTheoraSurface(THEORADECODER* d, int onWorker) {
  // The lost flag is cleared here, so SetTheoraSurfaceLost sets it only after calling this.
  d->surfaceLost = 0;
  if (d->surface != nullptr) {
    ReleaseDirect3DObject(d->surface, onWorker);
    d->surface = nullptr;
  }
  return 0;
}
