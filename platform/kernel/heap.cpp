#include "platform/kernel/heap.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/kernel/errors.h"
#include "platform/kernel/large_blocks.h"

namespace {

// The process heap's handle: any distinct non-null value.
char gProcessHeapMarker;

// Keeps the user data 16-byte aligned, as the platform's heap does. Large
// blocks (a decoded picture, an unpacked archive member) are mapped on their
// own in large pages: written all over soon after they are made, they would
// otherwise cost a page fault every 4 KB.
struct alignas(16) HeapHeader {
  SIZE_T size;
  SIZE_T mapped;  // bytes mapped with the header, 0 for a block of malloc
};

bool IsLarge(SIZE_T bytes) { return bytes >= LargeBlockThreshold() - sizeof(HeapHeader); }

// A new block's header, or null; mapped memory comes zeroed.
HeapHeader* NewBlock(SIZE_T bytes, bool zeroed) {
  if (IsLarge(bytes)) {
    const SIZE_T span = sizeof(HeapHeader) + bytes;
    auto* header = static_cast<HeapHeader*>(MapLargeBlock(span));
    if (header != nullptr) header->mapped = span;
    return header;
  }
  auto* header = static_cast<HeapHeader*>(zeroed ? std::calloc(1, sizeof(HeapHeader) + bytes)
                                                 : std::malloc(sizeof(HeapHeader) + bytes));
  if (header != nullptr) header->mapped = 0;
  return header;
}

void FreeBlock(HeapHeader* header) {
  if (header->mapped != 0) {
    UnmapLargeBlock(header, header->mapped);
  } else {
    std::free(header);
  }
}

HeapHeader* HeaderOf(LPCVOID block) {
  return reinterpret_cast<HeapHeader*>(const_cast<char*>(static_cast<const char*>(block)) - sizeof(HeapHeader));
}

struct GlobalBlock {
  void* data = nullptr;
  SIZE_T size = 0;
  int locks = 0;
};

struct GlobalTable {
  std::mutex lock;
  std::unordered_map<HGLOBAL, GlobalBlock> blocks;
  uintptr_t next = 0x10000;
};

GlobalTable& Globals() {
  static GlobalTable* table = new GlobalTable;
  return *table;
}

}  // namespace

HANDLE GetProcessHeap() { return &gProcessHeapMarker; }

LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
  if (heap == nullptr || bytes > SIZE_MAX - sizeof(HeapHeader)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  HeapHeader* header = NewBlock(bytes, (flags & HEAP_ZERO_MEMORY) != 0);
  if (header == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  header->size = bytes;
  return header + 1;
}

LPVOID HeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T bytes) {
  if (heap == nullptr || block == nullptr || bytes > SIZE_MAX - sizeof(HeapHeader)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HeapHeader* header = HeaderOf(block);
  SIZE_T old = header->size;
  if ((flags & HEAP_REALLOC_IN_PLACE_ONLY) && bytes > old) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (flags & HEAP_REALLOC_IN_PLACE_ONLY) {
    header->size = bytes;
    return block;
  }
  HeapHeader* moved = nullptr;
  if (header->mapped == 0 && !IsLarge(bytes)) {
    moved = static_cast<HeapHeader*>(std::realloc(header, sizeof(HeapHeader) + bytes));
  } else {
    // Into or out of a mapped block: a new one and a copy.
    moved = NewBlock(bytes, false);
    if (moved != nullptr) {
      std::memcpy(moved + 1, block, old < bytes ? old : bytes);
      FreeBlock(header);
    }
  }
  if (moved == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;  // the old block stays valid
  }
  moved->size = bytes;
  if ((flags & HEAP_ZERO_MEMORY) && bytes > old) std::memset(reinterpret_cast<char*>(moved + 1) + old, 0, bytes - old);
  return moved + 1;
}

BOOL HeapFree(HANDLE heap, DWORD, LPVOID block) {
  if (heap == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (block != nullptr) FreeBlock(HeaderOf(block));
  return TRUE;
}

SIZE_T HeapSize(HANDLE heap, DWORD, LPCVOID block) {
  if (heap == nullptr || block == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return static_cast<SIZE_T>(-1);
  }
  return HeaderOf(block)->size;
}

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  // A block of size 0 still gets memory, so that locking it gives an address.
  void* data = (flags & GMEM_ZEROINIT) ? std::calloc(1, bytes == 0 ? 1 : bytes) : std::malloc(bytes == 0 ? 1 : bytes);
  if (data == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  GlobalTable& t = Globals();
  std::lock_guard<std::mutex> guard(t.lock);
  HGLOBAL handle = reinterpret_cast<HGLOBAL>(t.next);
  t.next += 16;
  t.blocks[handle] = GlobalBlock{data, bytes, 0};
  return handle;
}

LPVOID GlobalLock(HGLOBAL memory) {
  GlobalTable& t = Globals();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.blocks.find(memory);
  if (it == t.blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  ++it->second.locks;
  return it->second.data;
}

BOOL GlobalUnlock(HGLOBAL memory) {
  GlobalTable& t = Globals();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.blocks.find(memory);
  if (it == t.blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (it->second.locks > 0) --it->second.locks;
  SetLastError(NO_ERROR);
  return it->second.locks > 0 ? TRUE : FALSE;
}

SIZE_T GlobalSize(HGLOBAL memory) {
  GlobalTable& t = Globals();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.blocks.find(memory);
  if (it == t.blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return it->second.size;
}

HGLOBAL GlobalFree(HGLOBAL memory) {
  if (memory == nullptr) return nullptr;
  GlobalTable& t = Globals();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.blocks.find(memory);
  if (it == t.blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return memory;
  }
  std::free(it->second.data);
  t.blocks.erase(it);
  return nullptr;
}
