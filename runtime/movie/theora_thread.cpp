// The decode thread of a Theora movie: it seeks when asked, keeps the stock
// of decoded frames filled ahead of the frame on show, drops frames that the
// clock has left behind, and follows a looping movie round to its start.
#include <cstdlib>
#include <cstring>

#include "runtime/core/debug_alloc.h"
#include "runtime/movie/theora_decoder.h"

namespace {

// The next frame packet (header packets included), feeding pages as needed;
// false at the end of the file.
bool NextPacket(THEORADECODER* d) {
  while (ogg_stream_packetout(&d->stream, &d->packet) != 1) {
    if (ogg_sync_pageout(&d->sync, &d->page) == 1) {
      ogg_stream_pagein(&d->stream, &d->page);
      continue;
    }
    // Nothing more to read is the end, whether the file says so or fails.
    if (ReadTheoraData(d, kTheoraReadBytes) == 0) return false;
    if (d->exitRequest.load()) return false;
  }
  return true;
}

void Rewind(THEORADECODER* d, uint32_t offset) {
  ogg_sync_reset(&d->sync);
  ogg_stream_reset(&d->stream);
  d->functions.Seek(d->file, offset, kSeekSet);
}

bool HoldsFrame(const THEORADECODER* d, int frame) {
  for (int i = 0; i < d->stockSize; ++i) {
    if (d->stock[i].valid.load(std::memory_order_acquire) && d->stock[i].frame == frame) return true;
  }
  return false;
}

// Copies rows of a plane whose stride may be negative (libtheora hands its
// planes bottom-up) into a tight top-down copy; the copy's block is kept
// while the plane's size stays the same.
bool CopyPlane(uint8_t** target, bool sizeChanged, const unsigned char* source, int width, int height, int stride) {
  if (width <= 0 || height <= 0 || width > kTheoraMaxSide || height > kTheoraMaxSide || std::abs(stride) < width) {
    return false;
  }
  if (*target != nullptr && sizeChanged) {
    MemFree(*target);
    *target = nullptr;
  }
  if (*target == nullptr) {
    *target = static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(width) * static_cast<size_t>(height)));
    if (*target == nullptr) return false;
  }
  for (int row = 0; row < height; ++row) {
    std::memcpy(*target + static_cast<size_t>(row) * static_cast<size_t>(width),
                source + static_cast<ptrdiff_t>(row) * stride, static_cast<size_t>(width));
  }
  return true;
}

// Stores the decoder's picture as the decoded frame in a free slot.
void StoreFrame(THEORADECODER* d, THEORASTOCKFRAME* slot) {
  yuv_buffer yuv;
  if (theora_decode_YUVout(&d->state, &yuv) != 0) return;
  const bool yChanged = slot->yWidth != yuv.y_width || slot->yHeight != yuv.y_height;
  const bool uvChanged = slot->uvWidth != yuv.uv_width || slot->uvHeight != yuv.uv_height;
  slot->yWidth = slot->yHeight = slot->uvWidth = slot->uvHeight = 0;
  if (!CopyPlane(&slot->y, yChanged, yuv.y, yuv.y_width, yuv.y_height, yuv.y_stride) ||
      !CopyPlane(&slot->u, uvChanged, yuv.u, yuv.uv_width, yuv.uv_height, yuv.uv_stride) ||
      !CopyPlane(&slot->v, uvChanged, yuv.v, yuv.uv_width, yuv.uv_height, yuv.uv_stride)) {
    return;
  }
  slot->yWidth = yuv.y_width;
  slot->yHeight = yuv.y_height;
  slot->yStride = yuv.y_width;
  slot->uvWidth = yuv.uv_width;
  slot->uvHeight = yuv.uv_height;
  slot->uvStride = yuv.uv_width;
  slot->frame = d->decodedFrame.load();
  slot->valid.store(1, std::memory_order_release);
}

// A free slot, or null. The caller pins only valid slots, so a free one is
// the thread's alone.
THEORASTOCKFRAME* FreeSlot(THEORADECODER* d) {
  for (int i = 0; i < d->stockSize; ++i) {
    if (!d->stock[i].valid.load(std::memory_order_acquire)) return &d->stock[i];
  }
  return nullptr;
}

// How far ahead of the frame on show a frame lies, counting round the end
// of the movie to its start (a looping movie's next cycle).
int64_t Ahead(int64_t frame, int64_t current, int64_t total) {
  return frame >= current ? frame - current : frame - current + total;
}

// The stock keeps the frames of the window of stock-size frames from the
// frame on show, round the end for a looping movie; the others go.
void AgeStock(THEORADECODER* d) {
  const int64_t c = d->currentFrame.load();
  EnterCriticalSectionWrap(&d->stockLock);
  for (int i = 0; i < d->stockSize; ++i) {
    THEORASTOCKFRAME& slot = d->stock[i];
    if (!slot.valid.load(std::memory_order_relaxed) || slot.pinned) continue;
    if (Ahead(slot.frame, c, d->frameCount) >= d->stockSize) slot.valid.store(0, std::memory_order_release);
  }
  LeaveCriticalSectionWrap(&d->stockLock);
}

void Seek(THEORADECODER* d) {
  const int target = d->seekTarget.load();
  int entry = -1;
  for (int i = 0; i < d->pageCount; ++i) {
    if (static_cast<int64_t>(d->pages[i].firstFrame) + d->pages[i].frames > target) {
      entry = i;
      break;
    }
  }
  if (entry < 0) {
    d->exitRequest = 1;
    return;
  }
  // Back to a page at or before the last key frame before the target.
  if (entry > 0) {
    --entry;
    while (entry > 0 && d->pages[entry].keyFrame == 0) --entry;
    if (entry > 0) --entry;
  }
  Rewind(d, d->pages[entry].offset);
  int counter = d->pages[entry].firstFrame;
  if (entry > 0) {
    ogg_page page;
    while (ogg_sync_pageout(&d->sync, &page) != 1) {
      if (ReadTheoraData(d, kTheoraReadBytes) == 0) break;
    }
    // The packet that completes on this page began on the one before: the
    // stream drops it, so the first whole packet is the next frame.
    if (ogg_page_continued(&page)) counter += 1;
    ogg_stream_pagein(&d->stream, &page);
  }
  // Every frame from the page on to the target goes through the decoder
  // (from the last key frame among them), so the picture is the target's.
  d->decodedFrame = counter - 1;
  if (target >= counter) DecodeTheoraFrames(d, target - counter + 1);
  EnterCriticalSectionWrap(&d->stockLock);
  for (int i = 0; i < d->stockSize; ++i) {
    if (!d->stock[i].pinned) d->stock[i].valid.store(0, std::memory_order_release);
  }
  LeaveCriticalSectionWrap(&d->stockLock);
  d->seekRequest = 0;
  d->decodedFrame = target;
  d->endOfData = 0;
}

void DecodeStep(THEORADECODER* d) {
  if (!d->endOfData.load()) AgeStock(d);
  THEORASTOCKFRAME* slot = FreeSlot(d);
  if (slot == nullptr) {
    d->threadState = kTheoraThreadIdle;
    SleepWrap(0);
    return;
  }
  d->threadState = kTheoraThreadDecoding;
  const int c = d->currentFrame.load();
  const int decoded = d->decodedFrame.load();
  const int64_t total = d->frameCount;
  auto inWindow = [&](int frame) { return Ahead(frame, c, total) < d->stockSize; };
  if (!HoldsFrame(d, decoded) && inWindow(decoded)) {
    StoreFrame(d, slot);
    SleepWrap(0);
    return;
  }
  int count = (!HoldsFrame(d, c) && c > decoded) ? c - decoded : 1;
  if (decoded + static_cast<int64_t>(count) < total) {
    if (DecodeTheoraFrames(d, count) == -1) {
      d->endOfData = 1;
      SleepWrap(1);
      return;
    }
  } else {
    // Round to the start: frame count + decoded - N of the next cycle is
    // wanted, so the frames before it and the wanted one are decoded.
    count = static_cast<int>(count + decoded - total);
    Rewind(d, d->pages[0].offset);
    d->decodedFrame = -1;
    if (DecodeTheoraFrames(d, count + 1) == -1) {
      d->endOfData = 1;
      SleepWrap(1);
      return;
    }
  }
  // A frame the clock has already passed (a jump landed behind it) is not
  // kept: the next pass decodes on towards the frame on show.
  if (inWindow(d->decodedFrame.load())) StoreFrame(d, slot);
  SleepWrap(0);
}

}  // namespace

int DecodeTheoraFrames(THEORADECODER* d, int count) {
  // Frames before the last key frame of the run need not be decoded.
  const int first = d->decodedFrame.load() + 1;
  int key = -1;
  for (int f = first + count - 1; f >= first && key < 0; --f) {
    if (f >= 0 && f < d->frameCount && d->keyFlags[f]) key = f;
  }
  int lastKey = 0;
  for (int done = 0; done < count;) {
    if (!NextPacket(d)) return -1;
    const int isKey = theora_packet_iskeyframe(&d->packet);
    if (isKey < 0) continue;  // a header packet after a rewind
    const int frame = d->decodedFrame.load() + 1;
    if (key < 0 || key <= frame) theora_decode_packetin(&d->state, &d->packet);
    lastKey = isKey;
    d->decodedFrame = frame;
    ++done;
  }
  return lastKey > 0 ? 1 : 0;
}

void TheoraDecodeThread(THREADDATA*, void* parameter) {
  auto* d = static_cast<THEORADECODER*>(parameter);
  while (!d->exitRequest.load()) {
    if (d->pauseRequest.load()) {
      d->threadState = kTheoraThreadPaused;
      SleepWrap(1);
    } else if (d->seekRequest.load()) {
      d->threadState = kTheoraThreadSeeking;
      Seek(d);
      SleepWrap(0);
    } else {
      DecodeStep(d);
    }
  }
  d->threadState = kTheoraThreadExited;
}
