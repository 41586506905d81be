// Opening and closing a Theora decoder: the header packets, the page and
// key-frame index, and the controls the movie clock drives.
#include "runtime/movie/theora_decoder.h"

#include <cstring>
#include <new>

#include "runtime/core/core_api.h"
#include "runtime/core/debug_alloc.h"
#include "runtime/core/text_encoding.h"

namespace {

bool IsOggSignature(const FILEACCESSFUNCTIONS* functions, STREAMHANDLE file) {
  char signature[4] = {};
  if (functions->Read(signature, 1, 4, file) != 4) return false;
  return std::memcmp(signature, "OggS", 4) == 0;
}

// Takes the next page of the sync state; when it has none, reads more.
// False at the end of the file.
bool NextPage(THEORADECODER* d) {
  while (ogg_sync_pageout(&d->sync, &d->page) != 1) {
    if (ReadTheoraData(d, kTheoraReadBytes) == 0) return false;
  }
  return true;
}

// A decoded frame's sizes must be what the image and the stock can take.
bool SizesUsable(const theora_info& info) {
  return info.width > 0 && info.height > 0 && info.width <= static_cast<ogg_uint32_t>(kTheoraMaxSide) &&
         info.height <= static_cast<ogg_uint32_t>(kTheoraMaxSide) && info.fps_numerator > 0 &&
         info.fps_denominator > 0;
}

bool AppendPage(THEORADECODER* d, uint32_t offset) {
  if (d->pageCount == d->pageCapacity) {
    const int capacity = d->pageCapacity + kTheoraIndexGrowth;
    void* larger = MemRealloc(d->pages, sizeof(THEORAPAGEINFO) * static_cast<size_t>(capacity));
    if (larger == nullptr) return false;
    d->pages = static_cast<THEORAPAGEINFO*>(larger);
    d->pageCapacity = capacity;
  }
  d->pages[d->pageCount++] = THEORAPAGEINFO{offset, static_cast<int32_t>(d->frameCount), 0, 0};
  return true;
}

// One pass over the whole file: an entry for every page in which a frame
// packet completes, and a key flag for every frame. False when memory ran
// out (the file itself cannot make indexing fail: it ends where it ends).
bool IndexPages(THEORADECODER* d) {
  uint64_t running = 0;
  uint64_t lastPage = 0;
  bool newPage = false;
  for (;;) {
    while (ogg_stream_packetout(&d->stream, &d->packet) != 1) {
      if (ogg_sync_pageout(&d->sync, &d->page) == 1) {
        lastPage = running;
        running += static_cast<uint64_t>(d->page.header_len) + static_cast<uint64_t>(d->page.body_len);
        newPage = true;
        ogg_stream_pagein(&d->stream, &d->page);
      } else if (ReadTheoraData(d, kTheoraReadBytes) == 0) {
        return true;
      }
    }
    const int key = theora_packet_iskeyframe(&d->packet);
    if (key < 0) continue;
    // Offsets are kept in 32 bits: a movie stops being indexed beyond 4 GB.
    if (lastPage > UINT32_MAX || d->frameCount >= INT32_MAX - 1) return true;
    if (newPage) {
      if (!AppendPage(d, static_cast<uint32_t>(lastPage))) return false;
      newPage = false;
    }
    if (d->pageCount == 0) continue;
    if (d->frameCount == d->keyCapacity) {
      const int capacity = d->keyCapacity + kTheoraIndexGrowth;
      void* larger = MemRealloc(d->keyFlags, static_cast<size_t>(capacity));
      if (larger == nullptr) return false;
      d->keyFlags = static_cast<uint8_t*>(larger);
      d->keyCapacity = capacity;
    }
    THEORAPAGEINFO& last = d->pages[d->pageCount - 1];
    if (key > 0) last.keyFrame = 1;
    d->keyFlags[d->frameCount] = key > 0 ? 1 : 0;
    d->frameCount += 1;
    last.frames += 1;
  }
}

THEORADECODER* Fail(THEORADECODER* d, const char* message) {
  if (message != nullptr) ErrorLogAdd(message);
  CloseTheoraDecoder(d);
  return nullptr;
}

}  // namespace

int ReadTheoraData(THEORADECODER* d, int bytes) {
  char* buffer = ogg_sync_buffer(&d->sync, bytes);
  if (buffer == nullptr) return 0;
  const size_t read = d->functions.Read(buffer, 1, static_cast<size_t>(bytes), d->file);
  ogg_sync_wrote(&d->sync, static_cast<long>(read));
  return static_cast<int>(read);
}

int ReadTheoraHeaders(THEORADECODER* d) {
  // The beginning-of-stream pages: the first whose first packet libtheora
  // takes as a header names the Theora stream.
  bool found = false;
  bool pending = false;  // a page of the data that follows, already taken
  while (!found && !pending) {
    if (ogg_sync_pageout(&d->sync, &d->page) != 1) {
      if (ReadTheoraData(d, kTheoraReadBytes) == 0) break;
      continue;
    }
    if (!ogg_page_bos(&d->page)) {
      pending = true;
      break;
    }
    ogg_stream_state candidate;
    ogg_stream_init(&candidate, ogg_page_serialno(&d->page));
    ogg_stream_pagein(&candidate, &d->page);
    ogg_packet packet;
    if (ogg_stream_packetout(&candidate, &packet) == 1 &&
        theora_decode_header(&d->info, &d->comment, &packet) >= 0) {
      d->serialNumber = ogg_page_serialno(&d->page);
      d->headerCount = 1;
      d->stream = candidate;
      d->streamReady = 1;
      found = true;
    } else {
      ogg_stream_clear(&candidate);
    }
  }
  if (!found) return -1;
  if (pending) ogg_stream_pagein(&d->stream, &d->page);
  while (d->headerCount < 3) {
    const int result = ogg_stream_packetout(&d->stream, &d->packet);
    if (result < 0) return -1;
    if (result == 1) {
      if (theora_decode_header(&d->info, &d->comment, &d->packet) < 0) return -1;
      d->headerCount += 1;
      continue;
    }
    // Pages of other streams are refused by the stream and passed over.
    if (!NextPage(d)) return -1;  // End of file while searching for codec headers.
    ogg_stream_pagein(&d->stream, &d->page);
  }
  return 1;
}

THEORADECODER* OpenTheoraDecoder(const FILEACCESSFUNCTIONS* functions, STREAMHANDLE file, int stockSize,
                                 int onWorker) {
  if (functions == nullptr || stockSize < 1) return nullptr;
  if (!IsOggSignature(functions, file)) return nullptr;
  functions->Seek(file, 0, kSeekSet);

  void* block = MemAlloc(sizeof(THEORADECODER));
  if (block == nullptr) {
    ErrorLogAdd(SJIS("Theora ムービーデコード処理用のメモリ確保に失敗しました\n"));
    return nullptr;
  }
  std::memset(block, 0, sizeof(THEORADECODER));
  auto* d = new (block) THEORADECODER();
  d->headerCount = 0;
  d->currentFrame = -1;
  ogg_sync_init(&d->sync);
  theora_info_init(&d->info);
  theora_comment_init(&d->comment);
  d->functions = *functions;
  d->file = file;
  InitCriticalSectionWrap(&d->stockLock);
  d->stockLockReady = 1;

  if (ReadTheoraHeaders(d) != 1 || !SizesUsable(d->info)) return Fail(d, nullptr);

  // The thread waits, paused, for the first seek.
  d->pauseRequest = 1;
  d->threadState = kTheoraThreadIdle;
  if (CreateThreadData(&d->thread, TheoraDecodeThread, d) != 0) {
    d->thread.thread = nullptr;
    return Fail(d, SJIS("Theora ムービーデコード用スレッドの作成に失敗しました\n"));
  }
  d->threadStarted = 1;
  while (ResumeThreadData(&d->thread) == 0) SleepWrap(0);

  if (theora_decode_init(&d->state, &d->info) != 0) return Fail(d, nullptr);
  d->stateReady = 1;
  ogg_sync_reset(&d->sync);
  ogg_stream_reset(&d->stream);
  d->functions.Seek(d->file, 0, kSeekSet);

  d->pages = static_cast<THEORAPAGEINFO*>(MemAlloc(sizeof(THEORAPAGEINFO) * kTheoraIndexGrowth));
  if (d->pages == nullptr) return Fail(d, SJIS("Theora ページ情報格納用メモリの確保に失敗しました\n"));
  d->pageCapacity = kTheoraIndexGrowth;
  d->keyFlags = static_cast<uint8_t*>(MemAlloc(kTheoraIndexGrowth));
  if (d->keyFlags == nullptr) return Fail(d, SJIS("Theora キーフレーム情報格納用メモリの確保に失敗しました\n"));
  d->keyCapacity = kTheoraIndexGrowth;
  if (!IndexPages(d)) return Fail(d, SJIS("Theora ページ情報格納用メモリの確保に失敗しました\n"));
  // Nothing to show: such a file is not a movie.
  if (d->frameCount == 0) return Fail(d, nullptr);
  d->pages[0].offset = 0;

  CreateTheoraSurface(d, onWorker);
  if (CreateXRGB8ColorBaseImage(static_cast<int>(d->info.width), static_cast<int>(d->info.height), &d->image) != 0) {
    return Fail(d, SJIS("Theora ムービーデコードフレームストック用画像バッファの確保に失敗しました\n"));
  }
  void* stock = MemCalloc(sizeof(THEORASTOCKFRAME) * static_cast<size_t>(stockSize));
  if (stock == nullptr) {
    return Fail(d, SJIS("Theora ムービーデコードフレームストック用のメモリ確保に失敗しました\n"));
  }
  d->stock = static_cast<THEORASTOCKFRAME*>(stock);
  for (int i = 0; i < stockSize; ++i) new (&d->stock[i]) THEORASTOCKFRAME();
  d->stockSize = stockSize;

  SeekTheoraFrame(d, 0);
  GetTheoraFrameImage(d, 1, 1, onWorker);
  return d;
}

int CloseTheoraDecoder(THEORADECODER* d) {
  if (d == nullptr) return 0;
  if (d->threadStarted) {
    d->exitRequest = 1;
    while (d->threadState.load() != kTheoraThreadExited) SleepWrap(1);
    CloseThreadData(&d->thread);
    d->threadStarted = 0;
  }
  if (d->stock != nullptr) {
    for (int i = 0; i < d->stockSize; ++i) {
      THEORASTOCKFRAME& slot = d->stock[i];
      if (slot.y != nullptr) MemFree(slot.y);
      if (slot.u != nullptr) MemFree(slot.u);
      if (slot.v != nullptr) MemFree(slot.v);
      slot.~THEORASTOCKFRAME();
    }
    MemFree(d->stock);
  }
  ReleaseTheoraSurface(d, 0);
  if (d->pages != nullptr) MemFree(d->pages);
  if (d->keyFlags != nullptr) MemFree(d->keyFlags);
  if (d->image.Pixels != nullptr) ReleaseBaseImage(&d->image);
  if (d->streamReady) ogg_stream_clear(&d->stream);
  if (d->stateReady) theora_clear(&d->state);
  theora_comment_clear(&d->comment);
  theora_info_clear(&d->info);
  ogg_sync_clear(&d->sync);
  if (d->stockLockReady) DeleteCriticalSectionWrap(&d->stockLock);
  d->~THEORADECODER();
  MemFree(d);
  return 0;
}

int GetTheoraInfo(THEORADECODER* d, THEORAINFO* info) {
  info->frameRate = static_cast<double>(static_cast<uint32_t>(d->info.fps_numerator)) /
                    static_cast<double>(static_cast<uint32_t>(d->info.fps_denominator));
  info->frameCount = static_cast<int>(d->frameCount);
  info->width = static_cast<int>(d->info.width);
  info->height = static_cast<int>(d->info.height);
  return 0;
}

BASEIMAGE* GetTheoraImage(THEORADECODER* d) { return &d->image; }

int GetTheoraCurrentFrame(THEORADECODER* d) { return d->currentFrame.load(); }

IDirect3DSurface9* GetTheoraDecoderField(THEORADECODER* d) { return d->surface; }

int AdvanceTheoraFrame(THEORADECODER* d, int count) {
  if (count < 1) return 0;
  int64_t frame = static_cast<int64_t>(d->currentFrame.load()) + count;
  if (frame >= d->frameCount) frame -= d->frameCount;
  // A count beyond a whole cycle is not asked for by the clock; keep the
  // frame inside the movie all the same.
  if (frame >= d->frameCount) frame %= d->frameCount;
  d->currentFrame = static_cast<int>(frame);
  d->imageUpToDate = 0;
  d->surfaceUpToDate = 0;
  return 0;
}

int SeekTheoraFrame(THEORADECODER* d, int frame) {
  if (frame == d->currentFrame.load()) return 0;
  d->imageUpToDate = 0;
  d->surfaceUpToDate = 0;
  d->pauseRequest = 1;
  // A thread that has ended never pauses.
  for (;;) {
    const int state = d->threadState.load();
    if (state == kTheoraThreadPaused || state == kTheoraThreadExited) break;
    SleepWrap(0);
  }
  // The last frame, not one past it: a frame the stock can hold.
  if (frame < 0) frame = 0;
  if (frame > d->frameCount - 1) frame = static_cast<int>(d->frameCount - 1);
  d->currentFrame = frame;
  d->seekTarget = frame;
  d->seekRequest = 1;
  d->pauseRequest = 0;
  return 0;
}

int SetTheoraSurfaceLost(THEORADECODER* d) {
  if (d->surface == nullptr) return 0;
  // The surface goes now with the device objects it belongs to (a device
  // with such a surface alive cannot be reset or ended); the next frame that
  // wants it makes it again.
  ReleaseTheoraSurface(d, 0);
  d->surfaceLost = 1;
  d->surfaceUpToDate = 0;
  return 0;
}

int HasTheoraSurface(THEORADECODER* d) { return d->surface != nullptr || d->surfaceLost ? 1 : 0; }
