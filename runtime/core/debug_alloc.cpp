#include "runtime/core/debug_alloc.h"

#include <cstdio>
#include <cstring>

#include "platform/kernel/kernel.h"
#include "runtime/core/log.h"
#include "runtime/core/process_exit.h"
#include "runtime/core/text_encoding.h"
#include "runtime/core/thread.h"

namespace {

constexpr unsigned char kFileNameFill = 0xA5;
constexpr size_t kFileNameKeep = sizeof(MEMBLOCKHEADER::fileName) - 1;
constexpr size_t kDumpDataBytes = 16;
constexpr int kAddressDigits = static_cast<int>(2 * sizeof(void*));

// The list's end: a block of size 0 with its own guards, laid out as a real
// block so that the same guard code serves it.
struct SentinelBlock {
  MEMBLOCKHEADER header;
  MEMBLOCKHEADER headGuard;
  MEMBLOCKHEADER tailGuard;
};
static_assert(sizeof(SentinelBlock) == kMemBlockOverhead);

struct AllocatorState {
  MEMBLOCKHEADER* head = nullptr;  // newest block; null before the first allocation
  SentinelBlock sentinel{};
  uint32_t counter = 0;
  int64_t totalSize = 0;
  int64_t blockCount = 0;
  // Debugging switches; the runtime leaves them as they are.
  int64_t traceSize = 0;  // blocks of this size are logged; negative logs every block
  bool logEveryBlock = false;
  bool logTotals = false;
  bool checkAllOnEachCall = false;
};

AllocatorState gAlloc;

struct AllocatorLock {
  CRITICAL_SECTION section;
  AllocatorLock() { InitCriticalSectionWrap(&section); }
};

// Created on first use and never deleted: worker threads may allocate until
// the process ends.
CRITICAL_SECTION* TheLock() {
  static AllocatorLock lock;
  return &lock.section;
}

class LockGuard {
 public:
  LockGuard() { EnterCriticalSectionWrap(TheLock()); }
  ~LockGuard() { LeaveCriticalSectionWrap(TheLock()); }
  LockGuard(const LockGuard&) = delete;
  LockGuard& operator=(const LockGuard&) = delete;
};

unsigned char* BlockBytes(MEMBLOCKHEADER* block) { return reinterpret_cast<unsigned char*>(block); }
const unsigned char* BlockBytes(const MEMBLOCKHEADER* block) { return reinterpret_cast<const unsigned char*>(block); }

unsigned char* UserData(MEMBLOCKHEADER* block) { return BlockBytes(block) + 2 * kMemBlockGuardSize; }
const unsigned char* UserData(const MEMBLOCKHEADER* block) { return BlockBytes(block) + 2 * kMemBlockGuardSize; }

unsigned char* HeadGuard(MEMBLOCKHEADER* block) { return BlockBytes(block) + kMemBlockGuardSize; }
unsigned char* TailGuard(MEMBLOCKHEADER* block) { return UserData(block) + block->size; }

void WriteGuards(MEMBLOCKHEADER* block) {
  std::memcpy(HeadGuard(block), block, kMemBlockGuardSize);
  std::memcpy(TailGuard(block), block, kMemBlockGuardSize);
}

MEMBLOCKHEADER* Sentinel() { return &gAlloc.sentinel.header; }

void FillHeader(MEMBLOCKHEADER* block, size_t size, const char* file, int line) {
  std::memset(block->fileName, kFileNameFill, sizeof(block->fileName));
  block->size = static_cast<uint32_t>(size);
  const char* name = file != nullptr ? file : "";
  size_t length = std::strlen(name);
  if (length > kFileNameKeep) {
    name += length - kFileNameKeep;
    length = kFileNameKeep;
  }
  std::memcpy(block->fileName, name, length);
  block->fileName[length] = '\0';
  block->line = static_cast<uint16_t>(line);
  block->id = static_cast<uint16_t>(gAlloc.counter);
  ++gAlloc.counter;
}

bool ShouldTrace(const MEMBLOCKHEADER* block) {
  return gAlloc.traceSize < 0 || gAlloc.traceSize == block->size || gAlloc.logEveryBlock;
}

// The block line without its line end: size, file, line, ID, user address.
// The file field is read with a bound, since a damaged header or a guard copy
// need not hold its NUL.
int FormatBlockLine(const MEMBLOCKHEADER* block, char* out, size_t outSize) {
  char fileName[sizeof(block->fileName) + 1];
  std::memcpy(fileName, block->fileName, sizeof(block->fileName));
  fileName[sizeof(block->fileName)] = '\0';
  return std::snprintf(out, outSize, "\tsize:%10u(%10.3fkb)  file:%-26s  line:%-5d  ID:%-5d  addr:%0*llx", block->size,
                       block->size / 1024.0, fileName, block->line, block->id, kAddressDigits,
                       static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(UserData(block))));
}

void LogBlock(const char* prefix, const MEMBLOCKHEADER* block, bool withData) {
  if (prefix != nullptr) ErrorLogAdd(prefix);
  MemDumpBlock(block, withData ? 1 : 0);
}

void LogHexLine(const char* title, const unsigned char* bytes) {
  char line[kMemBlockGuardSize * 4 + 32];
  size_t used = static_cast<size_t>(std::snprintf(line, sizeof(line), "%s", title));
  for (size_t i = 0; i < kMemBlockGuardSize; ++i) {
    const char* separator = "";
    if (i > 0) separator = (i % 16 == 0) ? "    " : (i % 4 == 0) ? "  " : " ";
    used += static_cast<size_t>(std::snprintf(line + used, sizeof(line) - used, "%s%02x", separator, bytes[i]));
  }
  std::snprintf(line + used, sizeof(line) - used, "\n");
  ErrorLogAdd(line);
}

// Where the tail guard lies can be trusted only while the header and the
// head guard agree on the size and the block the heap gave out is long
// enough for it: a damaged size field would send the tail read anywhere.
bool TailGuardReachable(MEMBLOCKHEADER* block) {
  MEMBLOCKHEADER headCopy;
  std::memcpy(&headCopy, HeadGuard(block), kMemBlockGuardSize);
  if (headCopy.size != block->size) return false;
  if (block == Sentinel()) return block->size == 0;
  const SIZE_T heapSize = HeapSize(GetProcessHeap(), 0, block);
  return heapSize != static_cast<SIZE_T>(-1) && block->size <= heapSize &&
         heapSize - block->size >= kMemBlockOverhead;
}

// A damaged block: report what is known of it and stop at once. The list may
// be broken, so no shutdown is attempted (it would walk the damaged links).
// When the size itself is in doubt the tail guard is not read and its line
// says so.
[[noreturn]] void ReportDamagedBlock(MEMBLOCKHEADER* block) {
  ErrorLogAdd(SJIS("以下のメモリ確保情報が破損しました、強制終了します\n"));
  const bool tailReachable = TailGuardReachable(block);
  MEMBLOCKHEADER headCopy;
  MEMBLOCKHEADER tailCopy;
  std::memcpy(&headCopy, HeadGuard(block), kMemBlockGuardSize);
  if (tailReachable) std::memcpy(&tailCopy, TailGuard(block), kMemBlockGuardSize);
  LogHexLine("HEAD  BASE:", BlockBytes(block));
  LogHexLine("HEAD TEMP1:", BlockBytes(&headCopy));
  if (tailReachable) {
    LogHexLine("HEAD TEMP2:", BlockBytes(&tailCopy));
  } else {
    ErrorLogAdd(SJIS("HEAD TEMP2:サイズ情報が破損しているため読み取りません\n"));
  }
  MemDumpBlock(block, 1);
  MemDumpBlock(&headCopy, 0);
  if (tailReachable) MemDumpBlock(&tailCopy, 0);
  ExitProcessWithError();
}

}  // namespace

MEMBLOCKHEADER* MemBlockOfUserData(void* userData) {
  return reinterpret_cast<MEMBLOCKHEADER*>(static_cast<unsigned char*>(userData) - 2 * kMemBlockGuardSize);
}

void* HeapAllocRaw(size_t size) { return HeapAlloc(GetProcessHeap(), 0, size); }

void* HeapReAllocRaw(void* block, size_t size) { return HeapReAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, block, size); }

void HeapFreeRaw(void* block) { HeapFree(GetProcessHeap(), 0, block); }

void* MemAlloc(size_t size, const char* file, int line) {
  LockGuard guard;
  MEMBLOCKHEADER* block = nullptr;
  if (size <= kMemMaxUserSize) block = static_cast<MEMBLOCKHEADER*>(HeapAllocRaw(size + kMemBlockOverhead));
  if (block == nullptr) {
    MemDumpAll();
    MemCheckAll();
    return nullptr;
  }
  FillHeader(block, size, file, line);
  if (gAlloc.head == nullptr) {
    gAlloc.head = Sentinel();
    WriteGuards(Sentinel());
  }
  MEMBLOCKHEADER* older = gAlloc.head;
  older->newer = block;
  block->older = older;
  block->newer = nullptr;
  gAlloc.head = block;
  WriteGuards(block);
  WriteGuards(older);
  gAlloc.totalSize += static_cast<int64_t>(size);
  ++gAlloc.blockCount;

  if (ShouldTrace(block)) LogBlock("mem alloc  ", block, true);
  if (gAlloc.logTotals) MemDumpTotals();
  if (gAlloc.checkAllOnEachCall) MemCheckAll();
  return UserData(block);
}

void* MemCalloc(size_t size, const char* file, int line) {
  void* data = MemAlloc(size, file, line);
  if (data != nullptr) std::memset(data, 0, size);
  return data;
}

void* MemRealloc(void* userData, size_t size, const char* file, int line) {
  if (userData == nullptr) return MemAlloc(size, file, line);
  LockGuard guard;
  MEMBLOCKHEADER* block = MemBlockOfUserData(userData);
  // Rewriting the guards would hide an overrun, so the old block is checked first.
  MemBlockCheck(block);
  const size_t oldSize = block->size;
  const bool wasHead = gAlloc.head == block;
  if (size != oldSize) {
    MEMBLOCKHEADER* moved = nullptr;
    if (size <= kMemMaxUserSize) {
      moved = static_cast<MEMBLOCKHEADER*>(
          HeapReAllocRaw(block, size + kMemBlockOverhead));
    }
    if (moved == nullptr) {
      MemDumpAll();
      return nullptr;
    }
    block = moved;
  }
  FillHeader(block, size, file, line);
  block->older->newer = block;
  if (block->newer != nullptr) block->newer->older = block;
  if (wasHead) gAlloc.head = block;
  gAlloc.totalSize += static_cast<int64_t>(size) - static_cast<int64_t>(oldSize);
  WriteGuards(block);
  WriteGuards(block->older);
  if (block->newer != nullptr) WriteGuards(block->newer);

  if (ShouldTrace(block)) LogBlock("mem realloc  ", block, true);
  if (gAlloc.logTotals) MemDumpTotals();
  if (gAlloc.checkAllOnEachCall) MemCheckAll();
  return UserData(block);
}

void MemFree(void* userData) {
  if (userData == nullptr) return;
  LockGuard guard;
  MEMBLOCKHEADER* block = MemBlockOfUserData(userData);
  gAlloc.totalSize -= block->size;
  --gAlloc.blockCount;
  if (gAlloc.checkAllOnEachCall) {
    MemCheckAll();
  } else {
    MemBlockCheck(block);
  }
  MEMBLOCKHEADER* older = block->older;
  MEMBLOCKHEADER* newer = block->newer;
  older->newer = newer;
  if (newer != nullptr) {
    newer->older = older;
  } else {
    gAlloc.head = older;
  }
  WriteGuards(older);
  if (newer != nullptr) WriteGuards(newer);

  if (ShouldTrace(block)) LogBlock("mem free  ", block, true);
  if (gAlloc.logTotals) MemDumpTotals();
  HeapFreeRaw(block);
}

int MemBlockCheck(MEMBLOCKHEADER* block) {
  if (std::memcmp(block, HeadGuard(block), kMemBlockGuardSize) == 0 && TailGuardReachable(block) &&
      std::memcmp(block, TailGuard(block), kMemBlockGuardSize) == 0) {
    return 0;
  }
  ReportDamagedBlock(block);
}

int MemCheckAll() {
  LockGuard guard;
  for (MEMBLOCKHEADER* block = gAlloc.head; block != nullptr; block = block == Sentinel() ? nullptr : block->older) {
    MemBlockCheck(block);
  }
  return 0;
}

void MemDumpBlock(const MEMBLOCKHEADER* block, int withData) {
  char line[320];
  size_t used = static_cast<size_t>(FormatBlockLine(block, line, sizeof(line)));
  if (!withData) {
    std::snprintf(line + used, sizeof(line) - used, "\n");
    ErrorLogAdd(line);
    return;
  }
  const unsigned char* data = UserData(block);
  size_t shown = block->size < kDumpDataBytes ? block->size : kDumpDataBytes;
  used += static_cast<size_t>(std::snprintf(line + used, sizeof(line) - used, "  data:<"));
  for (size_t i = 0; i < shown; ++i) {
    line[used++] = static_cast<signed char>(data[i]) < 32 ? '.' : static_cast<char>(data[i]);
  }
  used += static_cast<size_t>(std::snprintf(line + used, sizeof(line) - used, "> ["));
  for (size_t i = 0; i < shown; ++i) {
    used += static_cast<size_t>(std::snprintf(line + used, sizeof(line) - used, "%02x ", data[i]));
  }
  // The last character (the blank after the last byte, or the "[" when there
  // is no data) gives way to the closing bracket.
  std::snprintf(line + used - 1, sizeof(line) - used + 1, "]\n");
  ErrorLogAdd(line);
}

void MemDumpTotals() {
  ErrorLogFmtAdd("\tTotal size:%lld(%.3fkb)  Alloc num:%lld", static_cast<long long>(gAlloc.totalSize),
                 static_cast<double>(gAlloc.totalSize) / 1024.0, static_cast<long long>(gAlloc.blockCount));
}

void MemDumpAll() {
  LockGuard guard;
  ErrorLogAdd("\n");
  ErrorLogAdd("Alloc memory dump\n");
  for (MEMBLOCKHEADER* block = gAlloc.head; block != nullptr && block != Sentinel(); block = block->older) {
    MemDumpBlock(block, 1);
  }
  MemDumpTotals();
  ErrorLogAdd("\n");
}

int64_t MemLiveBlockCount() {
  LockGuard guard;
  return gAlloc.blockCount;
}

int64_t MemLiveTotalSize() {
  LockGuard guard;
  return gAlloc.totalSize;
}
