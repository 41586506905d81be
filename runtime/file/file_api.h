// Files and archives: the public functions of the file layer.
//
// Streams are an opaque stream value read through a table of six functions,
// over a file of the file-access table or over a block of memory.
#pragma once

#include <cstddef>
#include <cstdint>

using STREAMHANDLE = uintptr_t;

struct STREAMFUNCTIONS {
  int64_t (*Tell)(STREAMHANDLE stream);
  int (*Seek)(STREAMHANDLE stream, int64_t offset, int origin);
  size_t (*Read)(void* buffer, size_t size, size_t count, STREAMHANDLE stream);
  int (*Eof)(STREAMHANDLE stream);
  int (*IdleCheck)(STREAMHANDLE stream);
  int (*Close)(STREAMHANDLE stream);
};

// Seek origins of streams and files.
constexpr int kSeekSet = 0;
constexpr int kSeekCur = 1;
constexpr int kSeekEnd = 2;

// A stream over memory that it does not own.
struct MEMSTREAM {
  const uint8_t* DataBuffer;
  uint32_t DataSize;
  uint32_t DataPoint;
  int32_t EOFFlag;
};

// Returns the new stream (position 0), or null when it cannot be allocated or
// the block is larger than 4 GB.
MEMSTREAM* MemStreamOpen(const void* data, size_t size);
int MemStreamClose(STREAMHANDLE stream);
int64_t MemStreamTell(STREAMHANDLE stream);
int MemStreamSeek(STREAMHANDLE stream, int64_t offset, int origin);
size_t MemStreamRead(void* buffer, size_t size, size_t count, STREAMHANDLE stream);
int MemStreamEof(STREAMHANDLE stream);
int MemStreamIdleCheck(STREAMHANDLE stream);

// The two global tables, filled when the file handles are set up.
const STREAMFUNCTIONS* GetFileStreamFunctions();
const STREAMFUNCTIONS* GetMemStreamFunctions();
