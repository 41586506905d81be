// The runtime's video renderer filter: the last filter of a DirectShow movie
// graph. It takes eight video subtypes, turns every sample into a top-down
// frame buffer of 32-bit pixels (24-bit for RGB24 input) and raises its
// new-frame flag; UpdateMovieFrame takes the frame on the main thread.
//
// The frame buffer is written on the graph's streaming thread and read by
// the main thread: both hold the frame lock while they touch it. Frames are
// at most kMovieRendererMaxSide pixels a side; a sample shorter than its
// frame is dropped.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/dshow/base_classes.h"
#include "runtime/image/image_api.h"

constexpr int kMovieRendererMaxSide = 8192;

// Format codes, by the subtype the renderer took.
constexpr int kMovieFormatRGB24 = 0;
constexpr int kMovieFormatRGB32 = 1;
constexpr int kMovieFormatYV12 = 2;
constexpr int kMovieFormatNV12 = 3;
constexpr int kMovieFormatYUY2 = 4;
constexpr int kMovieFormatUYVY = 5;
constexpr int kMovieFormatYVYU = 6;
constexpr int kMovieFormatNV11 = 7;

// {71771540-2017-11CF-AE26-0020AFD79767}
inline constexpr GUID CLSID_MovieRenderer = {0x71771540, 0x2017, 0x11CF,
                                             {0xAE, 0x26, 0x00, 0x20, 0xAF, 0xD7, 0x97, 0x67}};

class Zq_CMovieRenderer : public CBaseVideoRenderer {
 public:
  Zq_CMovieRenderer(LPUNKNOWN outer, HRESULT* result);
  ~Zq_CMovieRenderer() override;

  HRESULT SetMediaType(const CMediaType* type) override;
  HRESULT DoRenderSample(IMediaSample* sample) override;
  HRESULT CheckMediaType(const CMediaType* type) override;

  IBaseFilter* Filter() { return static_cast<IBaseFilter*>(this); }

  // The frame buffer and its description, read under the frame lock.
  std::mutex frameLock;
  BASEIMAGE* conversionImage = nullptr;  // owned; YUV subtypes only
  int formatCode = 0;
  uint8_t* frameBuffer = nullptr;  // owned; pitch x height bytes
  std::atomic<int> newFrame{0};
  int bottomUp = 0;
  int width = 0;
  int height = 0;
  int pitch = 0;
};

// A new renderer from the ordinary heap, or null; result gets S_OK.
Zq_CMovieRenderer* CreateMovieRenderer(LPUNKNOWN outer, HRESULT* result);
