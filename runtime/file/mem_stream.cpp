// Memory streams: a position and an end flag over a block that the caller
// owns.
#include <cstdlib>
#include <cstring>

#include "runtime/core/debug_alloc.h"
#include "runtime/file/file_api.h"

namespace {

// The stream value is the MEMSTREAM pointer that MemStreamOpen returns.
MEMSTREAM* ToMemStream(STREAMHANDLE stream) { return reinterpret_cast<MEMSTREAM*>(stream); }

}  // namespace

MEMSTREAM* MemStreamOpen(const void* data, size_t size) {
  // Positions are 32-bit, so a block over UINT32_MAX bytes is refused before anything is
  // allocated.
  if (size > UINT32_MAX) return nullptr;
  // The zeroed allocation leaves DataPoint and EOFFlag at 0.
  MEMSTREAM* stream = static_cast<MEMSTREAM*>(MemCalloc(sizeof(MEMSTREAM)));
  if (stream == nullptr) return nullptr;
  stream->DataBuffer = static_cast<const uint8_t*>(data);
  stream->DataSize = static_cast<uint32_t>(size);
  return stream;
}

// Frees only the stream record; the data block stays the caller's.
int MemStreamClose(STREAMHANDLE stream) {
  MemFree(ToMemStream(stream));
  return 0;
}

int64_t MemStreamTell(STREAMHANDLE stream) { return ToMemStream(stream)->DataPoint; }

int MemStreamSeek(STREAMHANDLE stream, int64_t offset, int origin) {
  MEMSTREAM* mem = ToMemStream(stream);
  int64_t target = 0;
  switch (origin) {
    case kSeekSet: target = offset; break;
    case kSeekCur: target = static_cast<int64_t>(mem->DataPoint) + offset; break;
    case kSeekEnd: target = static_cast<int64_t>(mem->DataSize) + offset; break;
    default: target = 0; break;
  }
  // Any seek clears the end flag and never fails: the target is clamped to 0..DataSize, and an
  // unknown origin goes to 0; e.g. size 10, kSeekEnd with +5 lands at 10.
  mem->EOFFlag = 0;
  if (target < 0) target = 0;
  if (target > static_cast<int64_t>(mem->DataSize)) target = mem->DataSize;
  mem->DataPoint = static_cast<uint32_t>(target);
  return 0;
}

size_t MemStreamRead(void* buffer, size_t size, size_t count, STREAMHANDLE stream) {
  MEMSTREAM* mem = ToMemStream(stream);
  // The end flag is set only by a read attempted at the end, not by the read that reaches it.
  if (mem->DataPoint == mem->DataSize) {
    mem->EOFFlag = 1;
    return 0;
  }
  // Nothing asked for is nothing read; an element size of 0 has no whole
  // elements to count.
  if (size == 0 || count == 0) return 0;
  size_t remaining = mem->DataSize - mem->DataPoint;
  size_t wanted = 0;
  // On overflow or too few bytes left, count drops to the whole elements left: 10 bytes left, size
  // 4, count 5 gives 2 elements and 8 bytes.
  if (__builtin_mul_overflow(size, count, &wanted) || remaining < wanted) count = remaining / size;
  if (count != 0) {
    size_t bytes = size * count;
    std::memcpy(buffer, mem->DataBuffer + mem->DataPoint, bytes);
    mem->DataPoint += static_cast<uint32_t>(bytes);
    mem->EOFFlag = 0;
    return count;
  }
  // Fewer bytes than one element: the part-element counts as one.
  std::memcpy(buffer, mem->DataBuffer + mem->DataPoint, remaining);
  mem->DataPoint = mem->DataSize;
  mem->EOFFlag = 0;
  return 1;
}

int MemStreamEof(STREAMHANDLE stream) { return ToMemStream(stream)->EOFFlag ? 1 : 0; }

// Memory is never busy, so the idle check always answers 1.
int MemStreamIdleCheck(STREAMHANDLE) { return 1; }

const STREAMFUNCTIONS* GetMemStreamFunctions() {
  // A function-local static, so every call returns the same table.
  static const STREAMFUNCTIONS table = {MemStreamTell, MemStreamSeek, MemStreamRead,
                                        MemStreamEof,  MemStreamIdleCheck, MemStreamClose};
  return &table;
}
