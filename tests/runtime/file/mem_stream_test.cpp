/*
 * Checks the memory stream through the function table from GetMemStreamFunctions, with the stream
 * cast to a handle: element counts on reads, the end flag, clamped seeks and zero-sized reads.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/file/file_api.h"

namespace {

TEST(MemStream, ReadsWholeElementsAndCountsAPartialLastOne) {
  const uint8_t data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  MEMSTREAM* stream = MemStreamOpen(data, sizeof(data));
  ASSERT_NE(stream, nullptr);
  const STREAMFUNCTIONS* f = GetMemStreamFunctions();
  STREAMHANDLE h = reinterpret_cast<STREAMHANDLE>(stream);
  uint8_t buffer[12] = {};
  // Ten bytes hold two whole 4-byte elements, so the first read of three returns 2 and leaves 2
  // bytes.
  EXPECT_EQ(f->Read(buffer, 4, 3, h), 2u);
  EXPECT_EQ(std::memcmp(buffer, data, 8), 0);
  std::memset(buffer, 0xEE, sizeof(buffer));
  // The partial last element is counted and its 2 bytes copied; the rest of the buffer stays 0xEE
  // and the end flag is still clear.
  EXPECT_EQ(f->Read(buffer, 4, 3, h), 1u);
  EXPECT_EQ(buffer[0], 8);
  EXPECT_EQ(buffer[1], 9);
  EXPECT_EQ(buffer[2], 0xEE);
  EXPECT_EQ(f->Eof(h), 0);
  // Only a read that finds nothing left sets the end flag.
  EXPECT_EQ(f->Read(buffer, 4, 3, h), 0u);
  EXPECT_EQ(f->Eof(h), 1);
  EXPECT_EQ(f->Tell(h), 10);

  // Seeks clamp to 0..size and clear the end flag.
  EXPECT_EQ(f->Seek(h, -5, kSeekSet), 0);
  EXPECT_EQ(f->Tell(h), 0);
  EXPECT_EQ(f->Eof(h), 0);
  EXPECT_EQ(f->Seek(h, 100, kSeekEnd), 0);
  EXPECT_EQ(f->Tell(h), 10);
  EXPECT_EQ(f->Seek(h, -3, kSeekCur), 0);
  EXPECT_EQ(f->Tell(h), 7);
  // An origin of 9 is none of the three named origins; here the position ends at 0.
  EXPECT_EQ(f->Seek(h, 4, 9), 0);
  EXPECT_EQ(f->Tell(h), 0);

  // Nothing asked for reads nothing, even with bytes left.
  EXPECT_EQ(f->Read(buffer, 4, 0, h), 0u);
  EXPECT_EQ(f->Read(buffer, 0, 3, h), 0u);
  EXPECT_EQ(f->Tell(h), 0);
  EXPECT_EQ(f->IdleCheck(h), 1);
  EXPECT_EQ(f->Close(h), 0);
}

}  // namespace
