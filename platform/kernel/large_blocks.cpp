/*
 * Maps each large block straight from the system, aligned to a 2 MiB boundary and advised toward
 * huge pages. Map and unmap round the size the same way, so both calls agree on the length that
 * was mapped.
 */
#include "platform/kernel/large_blocks.h"

#include <cstdint>

#include <sys/mman.h>

namespace {

// 2 << 20 is 2 MiB; the mask in MappedBytes relies on this being a power of two.
constexpr size_t kLargePage = 2 << 20;

#if defined(__SANITIZE_ADDRESS__)
#define MORVANE_ALL_ON_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORVANE_ALL_ON_HEAP 1
#endif
#endif

#ifdef MORVANE_ALL_ON_HEAP
constexpr size_t kThreshold = SIZE_MAX;
#else
constexpr size_t kThreshold = kLargePage;
#endif

// A block's mapping: whole large pages, so that its last part is one too.
size_t MappedBytes(size_t bytes) { return (bytes + kLargePage - 1) & ~(kLargePage - 1); }

}  // namespace

size_t LargeBlockThreshold() { return kThreshold; }

void* MapLargeBlock(size_t bytes) {
  // The limit leaves room for both the round-up and the extra page added to span, so neither sum
  // overflows.
  if (bytes == 0 || bytes > SIZE_MAX - 2 * kLargePage) return nullptr;
  // One spare large page guarantees an aligned start inside the mapping; e.g. 3 MiB rounds to 4
  // MiB, is mapped as 6 MiB, and is trimmed back to 4 aligned MiB.
  const size_t span = MappedBytes(bytes) + kLargePage;
  void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  // Only the aligned part is kept.
  const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
  const uintptr_t aligned = (start + kLargePage - 1) & ~(kLargePage - 1);
  if (aligned > start) munmap(mapped, aligned - start);
  const uintptr_t end = start + span;
  const uintptr_t used = aligned + MappedBytes(bytes);
  if (end > used) munmap(reinterpret_cast<void*>(used), end - used);
  void* block = reinterpret_cast<void*>(aligned);
  madvise(block, MappedBytes(bytes), MADV_HUGEPAGE);
  return block;
}

void UnmapLargeBlock(void* block, size_t bytes) {
  if (block != nullptr) munmap(block, MappedBytes(bytes));
}
