/*
 * Checks the process heap and the global memory calls: zero-filling on growth, contents kept
 * across resizes, in-place-only resizing, alignment of large blocks, and lock counting on movable
 * global blocks, including what calls on a freed global handle return.
 */
#include "platform/kernel/heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/kernel/errors.h"

namespace {

TEST(Heap, GrowingWithZeroFillClearsOnlyTheNewPart) {
  HANDLE heap = GetProcessHeap();
  ASSERT_NE(heap, nullptr);
  auto* block = static_cast<unsigned char*>(HeapAlloc(heap, 0, 8));
  ASSERT_NE(block, nullptr);
  std::memset(block, 0xAB, 8);
  EXPECT_EQ(HeapSize(heap, 0, block), 8u);
  // Growing from 8 to 64 bytes with HEAP_ZERO_MEMORY keeps the first 8 bytes at 0xAB and zeroes
  // bytes 8 to 63.
  block = static_cast<unsigned char*>(HeapReAlloc(heap, HEAP_ZERO_MEMORY, block, 64));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(HeapSize(heap, 0, block), 64u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(block[i], 0xAB);
  for (int i = 8; i < 64; ++i) EXPECT_EQ(block[i], 0);
  // When the in-place request fails, the block stays valid, which is why it can still be freed
  // next.
  EXPECT_EQ(HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, block, 128), nullptr);  // may not move
  EXPECT_TRUE(HeapFree(heap, 0, block));
  // Freeing null succeeds.
  EXPECT_TRUE(HeapFree(heap, 0, nullptr));

  auto* zeroed = static_cast<unsigned char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 32));
  for (int i = 0; i < 32; ++i) EXPECT_EQ(zeroed[i], 0);
  HeapFree(heap, 0, zeroed);
}

// Blocks of a few megabytes are mapped on their own (outside the sanitizer
// build): moving into, within and out of such blocks keeps the contents.
TEST(Heap, LargeBlocksKeepTheirContentsAcrossEveryResize) {
  HANDLE heap = GetProcessHeap();
  // 3 MiB, which is 3145728 bytes.
  constexpr SIZE_T kLarge = 3 << 20;
  auto* block = static_cast<unsigned char*>(HeapAlloc(heap, 0, 1000));
  ASSERT_NE(block, nullptr);
  unsigned char fill = 1;
  std::memset(block, fill, 1000);
  // The sizes move the block from small to large, large to larger, large down to slightly smaller,
  // and back to small. For the first step, old = 1000 and kept = 1000, so block[999] must still be
  // 1 and block[1000] must be 0.
  for (SIZE_T size : {kLarge, 2 * kLarge, kLarge + 1, SIZE_T{500}}) {
    const SIZE_T old = HeapSize(heap, 0, block);
    block = static_cast<unsigned char*>(HeapReAlloc(heap, HEAP_ZERO_MEMORY, block, size));
    ASSERT_NE(block, nullptr) << size;
    EXPECT_EQ(HeapSize(heap, 0, block), size);
    const SIZE_T kept = old < size ? old : size;
    EXPECT_EQ(block[0], fill) << size;
    EXPECT_EQ(block[kept - 1], fill) << size;
    if (size > old) {
      EXPECT_EQ(block[old], 0) << size;
      EXPECT_EQ(block[size - 1], 0) << size;
    }
    // Each step uses a new fill value, so bytes left from an earlier step would show up as a
    // mismatch.
    std::memset(block, ++fill, size);
  }
  EXPECT_TRUE(HeapFree(heap, 0, block));

  auto* zeroed = static_cast<unsigned char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, kLarge));
  ASSERT_NE(zeroed, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(zeroed) % 16, 0u);
  EXPECT_EQ(zeroed[0], 0);
  EXPECT_EQ(zeroed[kLarge - 1], 0);
  zeroed[kLarge - 1] = 1;
  // Growing even one byte in place is refused, but shrinking to 10 bytes keeps the same address.
  EXPECT_EQ(HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, zeroed, kLarge + 1), nullptr);
  EXPECT_EQ(HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, zeroed, 10), zeroed);
  EXPECT_TRUE(HeapFree(heap, 0, zeroed));
}

TEST(Heap, GlobalBlocksLockAndFreeAndStaleOnesAreRefused) {
  // GMEM_ZEROINIT zeroes all 6 bytes, so text[5] reads 0 before anything is written.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 6);
  ASSERT_NE(memory, nullptr);
  EXPECT_EQ(GlobalSize(memory), 6u);
  auto* text = static_cast<char*>(GlobalLock(memory));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text[5], 0);
  std::memcpy(text, "hello", 6);
  // FALSE together with NO_ERROR means the lock count reached zero, not that the call failed.
  EXPECT_FALSE(GlobalUnlock(memory));  // no lock left
  EXPECT_EQ(GetLastError(), NO_ERROR);
  EXPECT_STREQ(static_cast<char*>(GlobalLock(memory)), "hello");
  GlobalUnlock(memory);
  // GlobalFree returns null on success and returns the handle itself on failure, as the freed
  // handle shows below.
  EXPECT_EQ(GlobalFree(memory), nullptr);

  EXPECT_EQ(GlobalLock(memory), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(GlobalSize(memory), 0u);
  EXPECT_EQ(GlobalFree(memory), memory);
}

}  // namespace
