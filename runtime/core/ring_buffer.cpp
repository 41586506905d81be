/*
 * A growable byte FIFO: start is where reading begins, end is where writing continues, and count
 * is how many bytes are held, which tells full from empty when start equals end. Reads and writes
 * split into two copies at the end of the storage. RingBufferReserve grows the storage by copying
 * the held bytes to the front of a new block.
 */
#include "runtime/core/ring_buffer.h"

#include <cstdint>

#include "runtime/core/debug_alloc.h"
#include "runtime/core/log.h"
#include "runtime/core/string_functions.h"
#include "runtime/core/text_encoding.h"

namespace {

unsigned char* Bytes(const RINGBUF* ring) { return static_cast<unsigned char*>(ring->data); }

// A position equal to the capacity is the same as 0.
void NormalisePositions(RINGBUF* ring) {
  if (ring->start == ring->capacity) ring->start = 0;
  if (ring->end == ring->capacity) ring->end = 0;
}

// Copies size bytes that begin at position in the storage, wrapping.
void CopyOut(const RINGBUF* ring, int position, void* destination, int size) {
  unsigned char* out = static_cast<unsigned char*>(destination);
  // first is the part before the end of the storage; the rest, possibly zero bytes, comes from the
  // front.
  int first = ring->capacity - position < size ? ring->capacity - position : size;
  MemCopy(out, Bytes(ring) + position, static_cast<size_t>(first));
  MemCopy(out + first, Bytes(ring), static_cast<size_t>(size - first));
}

}  // namespace

int RingBufferInit(RINGBUF* ring) {
  MemFill(ring, 0, sizeof(*ring));
  return 0;
}

int RingBufferTerm(RINGBUF* ring) {
  if (ring->data != nullptr) MemFree(ring->data);
  MemFill(ring, 0, sizeof(*ring));
  return 0;
}

int RingBufferRead(RINGBUF* ring, void* destination, int size, int peek) {
  if (size < 0 || ring->count < size) return -1;
  // A zero-size read returns before the modulo below, which would otherwise divide by a zero
  // capacity.
  if (size == 0) return 0;
  NormalisePositions(ring);
  CopyOut(ring, ring->start, destination, size);
  if (!peek) {
    // A peek copies the bytes without moving start or count.
    ring->count -= size;
    ring->start = (ring->start + size) % ring->capacity;
  }
  return 0;
}

int RingBufferReserve(RINGBUF* ring, int more) {
  if (more < 0) return -1;
  NormalisePositions(ring);
  // There is already enough room, so nothing moves.
  if (static_cast<int64_t>(ring->capacity) >= static_cast<int64_t>(ring->count) + more) return 0;
  // The new block is one and a half times the held bytes, plus the request, plus
  // kRingBufferGrowSlack: count 100 and more 10 want 160 plus the slack. A size past INT32_MAX is
  // not allocated.
  int64_t wanted = static_cast<int64_t>(ring->count) * 3 / 2 + more + kRingBufferGrowSlack;
  void* grown = wanted <= INT32_MAX ? MemAlloc(static_cast<size_t>(wanted)) : nullptr;
  if (grown == nullptr) {
    // What the ring holds stays: the caller may still read it, and a writer
    // that could not make room writes nothing.
    ErrorLogFmtAdd(SJIS("リングバッファの再確保に失敗しました(確保しようとしたサイズ %lld byte)"),
                   static_cast<long long>(wanted));
    return -1;
  }
  if (ring->count > 0) CopyOut(ring, ring->start, grown, ring->count);
  if (ring->data != nullptr) MemFree(ring->data);
  ring->data = grown;
  ring->capacity = static_cast<int>(wanted);
  // The held bytes now begin at 0, so end equals count.
  ring->start = 0;
  ring->end = ring->count;
  return 0;
}

int RingBufferWrite(RINGBUF* ring, const void* source, int size) {
  if (size < 0 || RingBufferReserve(ring, size) != 0) return -1;
  if (size == 0) return 0;
  const unsigned char* in = static_cast<const unsigned char*>(source);
  int first = ring->capacity - ring->end < size ? ring->capacity - ring->end : size;
  MemCopy(Bytes(ring) + ring->end, in, static_cast<size_t>(first));
  MemCopy(Bytes(ring), in + first, static_cast<size_t>(size - first));
  // end wraps to 0 when a write reaches the end of the storage exactly.
  ring->end = (ring->end + size) % ring->capacity;
  ring->count += size;
  return 0;
}
