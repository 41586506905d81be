// The debugging allocator: every block of runtime memory comes from here.
//
// A block is a header (where it was allocated, a running ID, its size, links
// to its neighbours), a guard copy of that header, the caller's data and a
// second guard copy right after the data. All live blocks form one list, so
// they can be checked and dumped; a block whose header and guards disagree
// when it is freed stops the program with exit code -1. The runtime's end
// writes every block still allocated to the log.
//
// Every runtime caller passes an empty file name and line 0, which the
// default arguments supply: runtime code writes MemAlloc(size),
// MemCalloc(size), MemRealloc(block, size) and MemFree(block).
//
// The header is 24 bytes plus two pointers (32 bytes on 32-bit machines, 40
// on 64-bit ones); guards and dumps follow the pointer width. User sizes are
// limited to what a 32-bit size field holds, less the block overhead.
#pragma once

#include <cstddef>
#include <cstdint>

struct MEMBLOCKHEADER {
  char fileName[16];  // last 15 characters of the source file, NUL, 0xA5 after it
  uint16_t id;        // low 16 bits of the running allocation counter
  uint16_t line;
  uint32_t size;          // user size in bytes
  MEMBLOCKHEADER* older;  // next older block, or the list's end sentinel
  MEMBLOCKHEADER* newer;  // next newer block, null for the newest
};

// A block from the heap: header, head guard, user data, tail guard.
constexpr size_t kMemBlockGuardSize = sizeof(MEMBLOCKHEADER);
constexpr size_t kMemBlockOverhead = 3 * kMemBlockGuardSize;
constexpr size_t kMemMaxUserSize = UINT32_MAX - kMemBlockOverhead;

void* MemAlloc(size_t size, const char* file = "", int line = 0);
void* MemCalloc(size_t size, const char* file = "", int line = 0);
// A null block allocates; on failure null is returned and the old block stays valid.
void* MemRealloc(void* block, size_t size, const char* file = "", int line = 0);
void MemFree(void* block);

// Writes every live block, newest first, and the totals to the log.
void MemDumpAll();
// 0 when every block's guards agree with its header; a damaged block stops
// the program.
int MemCheckAll();
int MemBlockCheck(MEMBLOCKHEADER* block);
void MemDumpBlock(const MEMBLOCKHEADER* block, int withData);
void MemDumpTotals();

// The header of the block that holds a user pointer.
MEMBLOCKHEADER* MemBlockOfUserData(void* userData);

// What the allocator holds now: live blocks and the sum of their user sizes.
int64_t MemLiveBlockCount();
int64_t MemLiveTotalSize();

// The process heap under the allocator. HeapReAllocRaw zero-fills the part
// that grows.
void* HeapAllocRaw(size_t size);
void* HeapReAllocRaw(void* block, size_t size);
void HeapFreeRaw(void* block);
