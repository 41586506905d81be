/*
 * Implements the video renderer filter. CheckMediaType accepts VideoInfo video of eight subtypes
 * and records a format code. SetMediaType, under the frame lock, takes the frame size from the
 * format block and allocates the frame buffer, plus an XRGB conversion image for YUV subtypes. On
 * the streaming thread, DoRenderSample converts or copies each sample of sufficient length into
 * the top-down frame buffer under the same lock and sets newFrame for the main thread.
 * CreateMovieRenderer adds the creator's reference, which the caller drops once the graph holds
 * its own.
 */
#include "runtime/movie/movie_renderer.h"

#include <cstring>
#include <new>

#include "runtime/core/debug_alloc.h"

namespace {

// The subtypes are tested in table order, and the first match sets the format code.
struct SubtypeCode {
  const GUID* subtype;
  int code;
};

// In the order they are tested.
const SubtypeCode kSubtypes[] = {
    {&MEDIASUBTYPE_NV11, kMovieFormatNV11}, {&MEDIASUBTYPE_YVYU, kMovieFormatYVYU},
    {&MEDIASUBTYPE_UYVY, kMovieFormatUYVY}, {&MEDIASUBTYPE_YUY2, kMovieFormatYUY2},
    {&MEDIASUBTYPE_NV12, kMovieFormatNV12}, {&MEDIASUBTYPE_YV12, kMovieFormatYV12},
    {&MEDIASUBTYPE_RGB32, kMovieFormatRGB32}, {&MEDIASUBTYPE_RGB24, kMovieFormatRGB24},
};

// Relies on the order of the codes: RGB24 (0) and RGB32 (1) are RGB, and every code from YV12 (2)
// upward is YUV.
bool IsYuv(int code) { return code >= kMovieFormatYV12; }

// Bytes of one sample of the format: what the conversion or the copy reads.
int64_t SampleBytes(int code, int64_t width, int64_t height, int64_t pitch) {
  // For a 640x480 frame: YV12 and NV12 need 307200 + 2*320*240 = 460800 bytes; NV11 needs 307200 +
  // 480*320 = 460800; the packed formats need 614400; RGB needs pitch times height.
  switch (code) {
    case kMovieFormatYV12:
    case kMovieFormatNV12:
      return width * height + 2 * (width / 2) * (height / 2);
    case kMovieFormatNV11:
      return width * height + height * (width / 2);
    case kMovieFormatYUY2:
    case kMovieFormatUYVY:
    case kMovieFormatYVYU:
      return width * height * 2;
    default:
      return pitch * height;
  }
}

int Convert(int code, const void* source, int width, int height, BASEIMAGE* image) {
  switch (code) {
    case kMovieFormatNV11: return ConvertNV11ToRGB(source, width, height, image);
    case kMovieFormatYVYU: return ConvertYVYUToRGB(source, width, height, image);
    case kMovieFormatUYVY: return ConvertUYVYToRGB(source, width, height, image);
    case kMovieFormatYUY2: return ConvertYUY2ToRGB(source, width, height, image);
    case kMovieFormatNV12: return ConvertNV12ToRGB(source, width, height, image);
    // Only YUV codes reach here, because a conversion image exists only for them, so the default
    // case serves YV12.
    default: return ConvertYV12ToRGB(source, width, height, image);
  }
}

void DeleteConversionImage(BASEIMAGE*& image) {
  // Releases the image's pixels, deletes the object and nulls the caller's pointer; a null pointer
  // is left alone.
  if (image == nullptr) return;
  ReleaseBaseImage(image);
  delete image;
  image = nullptr;
}

}  // namespace

Zq_CMovieRenderer::Zq_CMovieRenderer(LPUNKNOWN outer, HRESULT* result)
    : CBaseVideoRenderer(CLSID_MovieRenderer, nullptr, outer, result) {
  if (result != nullptr) *result = S_OK;
}

Zq_CMovieRenderer::~Zq_CMovieRenderer() {
  if (frameBuffer != nullptr) MemFree(frameBuffer);
  frameBuffer = nullptr;
  DeleteConversionImage(conversionImage);
}

HRESULT Zq_CMovieRenderer::CheckMediaType(const CMediaType* type) {
  if (type == nullptr) return E_POINTER;
  // A wrong format type gives E_INVALIDARG, and a non-video major type gives E_FAIL.
  if (!(type->formattype == FORMAT_VideoInfo)) return E_INVALIDARG;
  if (!(type->majortype == MEDIATYPE_Video)) return E_FAIL;
  for (const SubtypeCode& entry : kSubtypes) {
    if (type->subtype == *entry.subtype) {
      formatCode = entry.code;
      return S_OK;
    }
  }
  return E_FAIL;
}

HRESULT Zq_CMovieRenderer::SetMediaType(const CMediaType* type) {
  // The format block comes from the upstream filter: its size and the frame
  // size are checked before anything is sized from them.
  if (type->pbFormat == nullptr || type->cbFormat < sizeof(VIDEOINFOHEADER)) return E_INVALIDARG;
  VIDEOINFOHEADER header;
  std::memcpy(&header, type->pbFormat, sizeof(header));
  const int64_t w = header.bmiHeader.biWidth;
  const int64_t h = header.bmiHeader.biHeight < 0 ? -static_cast<int64_t>(header.bmiHeader.biHeight)
                                                  : header.bmiHeader.biHeight;
  // Both sides must lie in 1..kMovieRendererMaxSide, which keeps pitch times height within the
  // range of int and size_t.
  if (w < 1 || h < 1 || w > kMovieRendererMaxSide || h > kMovieRendererMaxSide) return E_INVALIDARG;
  std::lock_guard<std::mutex> guard(frameLock);
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  // A positive biHeight marks a bottom-up bitmap, which DoRenderSample flips while copying.
  bottomUp = header.bmiHeader.biHeight < 0 ? 0 : 1;
  DeleteConversionImage(conversionImage);
  if (formatCode == kMovieFormatRGB24) {
    // The RGB24 pitch is rounded up to a multiple of 4 bytes: width 641 gives 1924, and width 640
    // gives 1920.
    pitch = ((width + 1) * 3) & ~3;
  } else {
    pitch = width * 4;
  }
  if (IsYuv(formatCode)) {
    // The converted image is already top-down, so it is never flipped.
    bottomUp = 0;
    conversionImage = new (std::nothrow) BASEIMAGE();
    // If the conversion image cannot be made, it stays null, and DoRenderSample then drops every
    // sample.
    if (conversionImage != nullptr && CreateXRGB8ColorBaseImage(width, height, conversionImage) != 0) {
      delete conversionImage;
      conversionImage = nullptr;
    }
  }
  if (frameBuffer != nullptr) MemFree(frameBuffer);
  // A failed allocation leaves frameBuffer null, and samples are dropped.
  frameBuffer = static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(pitch) * static_cast<size_t>(height)));
  // The old frame no longer matches the new size, so no frame is reported until a sample arrives.
  newFrame = 0;
  return S_OK;
}

HRESULT Zq_CMovieRenderer::DoRenderSample(IMediaSample* sample) {
  if (sample == nullptr) return E_POINTER;
  std::lock_guard<std::mutex> guard(frameLock);
  if (frameBuffer == nullptr) return S_OK;
  if (IsYuv(formatCode) && conversionImage == nullptr) return S_OK;
  BYTE* data = nullptr;
  if (FAILED(sample->GetPointer(&data)) || data == nullptr) return S_OK;
  // Samples shorter than the bytes the format needs are dropped instead of being read past their
  // end.
  if (sample->GetActualDataLength() < SampleBytes(formatCode, width, height, pitch)) return S_OK;
  const uint8_t* source = data;
  int sourcePitch = pitch;
  if (conversionImage != nullptr) {
    Convert(formatCode, data, width, height, conversionImage);
    source = static_cast<const uint8_t*>(conversionImage->Pixels);
    sourcePitch = conversionImage->Pitch;
  }
  if (bottomUp) {
    // Flips the image: source row r goes to buffer row height-1-r.
    for (int row = 0; row < height; ++row) {
      std::memcpy(frameBuffer + static_cast<size_t>(height - 1 - row) * pitch,
                  source + static_cast<size_t>(row) * sourcePitch, static_cast<size_t>(pitch));
    }
  } else if (sourcePitch == pitch) {
    // When the pitches match, the whole frame is copied at once.
    std::memcpy(frameBuffer, source, static_cast<size_t>(pitch) * static_cast<size_t>(height));
  } else {
    // The conversion image's pitch may differ, so rows are copied one at a time.
    for (int row = 0; row < height; ++row) {
      std::memcpy(frameBuffer + static_cast<size_t>(row) * pitch, source + static_cast<size_t>(row) * sourcePitch,
                  static_cast<size_t>(pitch));
    }
  }
  // UpdateDirectShowFrame reads and clears this flag on the main thread.
  newFrame = 1;
  return S_OK;
}

Zq_CMovieRenderer* CreateMovieRenderer(LPUNKNOWN outer, HRESULT* result) {
  auto* renderer = new (std::nothrow) Zq_CMovieRenderer(outer, result);
  if (renderer == nullptr) return nullptr;
  // The creator's reference; AddFilter takes the graph's.
  renderer->NonDelegatingAddRef();
  return renderer;
}
