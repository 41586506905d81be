// The Ogg Theora decoder of the movie player: libogg frames the file into
// pages and packets, libtheora's theora_* interface decodes them.
//
// Opening reads the whole file once to index its pages and key frames, then
// starts a decode thread that keeps a stock of decoded frames (Y, U and V
// plane copies) ahead of the frame on show. The movie clock only moves the
// frame on show forward; the picture is converted on request into a 32-bit
// RGB base image or a Direct3D YUV surface.
//
// Between the decode thread and its caller: the request and state words are
// atomics; a stock slot is published with its valid flag (release) only
// after its planes are written, and a slot the caller is converting from is
// pinned under the stock lock so that the thread neither drops nor reuses it.
// Limits: frames up to kTheoraMaxSide pixels a side; a file with no frame
// packet is refused.
#pragma once

#include <ogg/ogg.h>
#include <theora/theora.h>

#include <atomic>
#include <cstdint>

#include "platform/d3d9/d3d9.h"
#include "runtime/core/thread.h"
#include "runtime/file/file_api.h"
#include "runtime/image/image_api.h"

constexpr int kTheoraMaxSide = 8192;
constexpr int kTheoraReadBytes = 4096;
constexpr int kTheoraIndexGrowth = 1000;

// Decode thread states.
constexpr int kTheoraThreadIdle = 0;
constexpr int kTheoraThreadDecoding = 1;
constexpr int kTheoraThreadSeeking = 2;
constexpr int kTheoraThreadExited = 3;
constexpr int kTheoraThreadPaused = 4;

struct THEORAPAGEINFO {
  uint32_t offset;    // of the page in the file
  int32_t firstFrame; // frame packets completed before the page
  int32_t keyFrame;   // 1 when a key-frame packet completes in it
  int32_t frames;     // frame packets completed in it
};

struct THEORASTOCKFRAME {
  std::atomic<int> valid;
  int frame;
  int pinned;  // under the stock lock: the caller converts from it
  uint8_t* y;
  uint8_t* u;
  uint8_t* v;
  int yWidth, yHeight, yStride;
  int uvWidth, uvHeight, uvStride;
};

struct THEORAINFO {
  double frameRate;
  int frameCount;
  int width;
  int height;
};

struct THEORADECODER {
  std::atomic<int> threadState;
  std::atomic<int> pauseRequest;
  std::atomic<int> exitRequest;
  std::atomic<int> seekRequest;
  std::atomic<int> seekTarget;
  std::atomic<int> endOfData;
  THREADDATA thread;
  int threadStarted;

  FILEACCESSFUNCTIONS functions;
  STREAMHANDLE file;

  ogg_sync_state sync;
  ogg_page page;
  ogg_stream_state stream;
  int streamReady;  // the stream state has been initialised
  ogg_packet packet;
  theora_info info;
  theora_comment comment;
  theora_state state;
  int stateReady;  // theora_decode_init succeeded
  int serialNumber;

  THEORAPAGEINFO* pages;
  int pageCount;
  int pageCapacity;
  uint8_t* keyFlags;
  int keyCapacity;
  int64_t frameCount;

  std::atomic<int> currentFrame;
  std::atomic<int> decodedFrame;
  int headerCount;

  THEORASTOCKFRAME* stock;
  int stockSize;
  CRITICAL_SECTION stockLock;
  int stockLockReady;

  BASEIMAGE image;
  int surfaceLost;
  IDirect3DSurface9* surface;
  uint32_t surfaceFormat;
  std::atomic<int> imageUpToDate;
  std::atomic<int> surfaceUpToDate;
};

// Null when the file is not an Ogg Theora movie or a step failed.
THEORADECODER* OpenTheoraDecoder(const FILEACCESSFUNCTIONS* functions, STREAMHANDLE file, int stockSize,
                                 int onWorker);
int CloseTheoraDecoder(THEORADECODER* decoder);
int GetTheoraInfo(THEORADECODER* decoder, THEORAINFO* info);
BASEIMAGE* GetTheoraImage(THEORADECODER* decoder);
int GetTheoraCurrentFrame(THEORADECODER* decoder);
IDirect3DSurface9* GetTheoraDecoderField(THEORADECODER* decoder);
int AdvanceTheoraFrame(THEORADECODER* decoder, int count);
int SeekTheoraFrame(THEORADECODER* decoder, int frame);
// Releases the surface at a device loss; it is made again when next wanted.
int SetTheoraSurfaceLost(THEORADECODER* decoder);
// 1 while frames go out as a YUV surface: the decoder has one, or lost it
// with the device and makes it again when next asked.
int HasTheoraSurface(THEORADECODER* decoder);
// 1 when it waited for the frame and converted what was asked; 0 when there
// was nothing to do or the frame cannot come.
int GetTheoraFrameImage(THEORADECODER* decoder, int wantImage, int wantSurface, int onWorker);
int CreateTheoraSurface(THEORADECODER* decoder, int onWorker);
int ReleaseTheoraSurface(THEORADECODER* decoder, int onWorker);

// Inside the decoder (the thread, and the reading that the open shares with
// it).
void TheoraDecodeThread(THREADDATA* thread, void* parameter);
// Decodes count frame packets; -1 at the end of the file, else 1 when the
// last packet was a key frame and 0 when not.
int DecodeTheoraFrames(THEORADECODER* decoder, int count);
int ReadTheoraData(THEORADECODER* decoder, int bytes);
// 1 when the three header packets were read, -1 on failure.
int ReadTheoraHeaders(THEORADECODER* decoder);
// Converts one stocked 4:2:0 or other frame into a 32-bit XRGB image.
void ConvertTheoraFrameToImage(const THEORASTOCKFRAME* frame, BASEIMAGE* image);
