/*
 * Tests the debug allocator, which wraps each user block in a header and guard bytes on both sides
 * and keeps blocks in a list linked from older to newer. The tests check the live block count and
 * total size, reallocation keeping a block's place in that list, the stored file name, and size
 * limits. Others check the log written by the dump and the per-call trace, read back through
 * ScratchDirectory after StartLogIn. The death tests damage a guard or the size field and expect
 * the process to log the damage and exit with code 255.
 */
#include "runtime/core/debug_alloc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/core/text_encoding.h"
#include "tests/support/runtime_log.h"

namespace {

static_assert(kMemBlockGuardSize == 24 + 2 * sizeof(void*), "the guard follows the pointer width");

// Left-aligned in five columns, as the ID field appears in the log.
std::string Id(const void* data) {
  char text[16];
  std::snprintf(text, sizeof(text), "%-5d", MemBlockOfUserData(const_cast<void*>(data))->id);
  return text;
}

// Zero-padded hex with two digits per pointer byte, matching the log's addr field.
std::string Address(const void* data) {
  char text[32];
  std::snprintf(text, sizeof(text), "%0*llx", static_cast<int>(2 * sizeof(void*)),
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(data)));
  return text;
}

TEST(DebugAllocTest, TracksLiveBlocksAndTheirSizes) {
  int64_t blocks = MemLiveBlockCount();
  int64_t total = MemLiveTotalSize();
  void* a = MemAlloc(100);
  auto* b = static_cast<unsigned char*>(MemCalloc(64));
  ASSERT_NE(nullptr, a);
  ASSERT_NE(nullptr, b);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(0, b[i]);
  EXPECT_EQ(blocks + 2, MemLiveBlockCount());
  // Totals count user bytes only: 100 + 64 = 164.
  EXPECT_EQ(total + 164, MemLiveTotalSize());

  void* c = MemRealloc(nullptr, 10);  // a null block allocates
  EXPECT_EQ(total + 174, MemLiveTotalSize());
  c = MemRealloc(c, 1000);
  // Growing 10 bytes to 1000 adds 990, giving 174 + 990 = 1164 above the start.
  EXPECT_EQ(total + 1164, MemLiveTotalSize());
  EXPECT_EQ(0, MemCheckAll());

  MemFree(a);
  MemFree(b);
  MemFree(c);
  MemFree(nullptr);
  EXPECT_EQ(blocks, MemLiveBlockCount());
  EXPECT_EQ(total, MemLiveTotalSize());
}

TEST(DebugAllocTest, ReallocKeepsDataAndNeighboursAndTakesANewId) {
  auto* older = static_cast<char*>(MemAlloc(8));
  auto* middle = static_cast<char*>(MemAlloc(16));
  auto* newer = static_cast<char*>(MemAlloc(8));
  std::strcpy(middle, "fifteen chars..");
  uint16_t oldId = MemBlockOfUserData(middle)->id;

  // Realloc to the same size keeps the address and list links but gives the block a new id.
  char* same = static_cast<char*>(MemRealloc(middle, 16));
  EXPECT_EQ(middle, same);  // same size: kept in place and in its place in the list
  EXPECT_NE(oldId, MemBlockOfUserData(same)->id);
  EXPECT_EQ(MemBlockOfUserData(older), MemBlockOfUserData(same)->older);
  EXPECT_EQ(MemBlockOfUserData(newer), MemBlockOfUserData(same)->newer);

  // A 1 MiB request moves the block; the neighbours' links must then point to its new header.
  char* grown = static_cast<char*>(MemRealloc(same, 1 << 20));
  ASSERT_NE(nullptr, grown);
  EXPECT_STREQ("fifteen chars..", grown);
  EXPECT_EQ(MemBlockOfUserData(grown), MemBlockOfUserData(older)->newer);
  EXPECT_EQ(MemBlockOfUserData(grown), MemBlockOfUserData(newer)->older);
  EXPECT_EQ(0, MemCheckAll());  // every neighbour's guards were rewritten
  MemFree(older);
  MemFree(grown);
  MemFree(newer);
  EXPECT_EQ(0, MemCheckAll());
}

// Only the last 15 characters of a longer name are kept; a null name is stored like an empty one,
// and bytes after the terminator keep the 0xA5 fill.
TEST(DebugAllocTest, KeepsTheLastFifteenCharactersOfTheFileName) {
  const struct {
    const char* file;
    const char* stored;
  } cases[] = {
      {"0123456789abcdef.cpp", "56789abcdef.cpp"},
      {"short.cpp", "short.cpp"},
      {"", ""},
      {nullptr, ""},
  };
  for (const auto& c : cases) {
    void* data = MemAlloc(4, c.file, 77);
    MEMBLOCKHEADER* block = MemBlockOfUserData(data);
    EXPECT_STREQ(c.stored, block->fileName);
    size_t length = std::strlen(c.stored);
    for (size_t i = length + 1; i < sizeof(block->fileName); ++i) {
      EXPECT_EQ(0xA5, static_cast<unsigned char>(block->fileName[i]));
    }
    EXPECT_EQ(77, block->line);
    MemFree(data);
  }
}

// Sizes beyond what the header's size field holds are refused, and a refused realloc leaves the
// old block whole.
TEST(DebugAllocTest, RefusesSizesBeyondTheSizeField) {
  int64_t blocks = MemLiveBlockCount();
  EXPECT_EQ(nullptr, MemAlloc(SIZE_MAX));
  EXPECT_EQ(nullptr, MemAlloc(kMemMaxUserSize + 1));
  void* data = MemAlloc(8);
  EXPECT_EQ(nullptr, MemRealloc(data, SIZE_MAX));
  EXPECT_EQ(0, MemCheckAll());  // the old block is still whole
  MemFree(data);
  EXPECT_EQ(blocks, MemLiveBlockCount());
}

TEST(DebugAllocTest, DumpListsBlocksNewestFirstWithTheirData) {
  ScratchDirectory directory;
  StartLogIn(directory);
  auto* first = static_cast<unsigned char*>(MemAlloc(5, "0123456789abcdef.cpp", 42));
  std::memcpy(first, "AB\x01\xffz", 5);
  auto* second = static_cast<unsigned char*>(MemAlloc(40));
  for (int i = 0; i < 40; ++i) second[i] = static_cast<unsigned char>('a' + i % 26);
  MemDumpAll();

  // The name is padded to its field; data shows printable bytes, others as dots, then their hex. 5
  // bytes print as 0.005kb (5 / 1024).
  std::string firstLine = "\tsize:         5(     0.005kb)  file:56789abcdef.cpp" + std::string(11, ' ') + "  line:42     ID:" +
                          Id(first) + "  addr:" + Address(first) + "  data:<AB..z> [41 42 01 ff 7a]\r\n";
  std::string secondLine = "\tsize:        40(     0.039kb)  file:                            line:0      ID:" +
                           Id(second) + "  addr:" + Address(second) +
                           "  data:<abcdefghijklmnop> [61 62 63 64 65 66 67 68 69 6a 6b 6c 6d 6e 6f 70]\r\n";
  std::string log = directory.ReadLog();
  size_t header = log.find("Alloc memory dump\r\n");
  ASSERT_NE(std::string::npos, header) << log;
  size_t secondAt = log.find(secondLine, header);
  size_t firstAt = log.find(firstLine, header);
  ASSERT_NE(std::string::npos, secondAt) << log;
  ASSERT_NE(std::string::npos, firstAt) << log;
  // The newer block comes first in the dump.
  EXPECT_LT(secondAt, firstAt);
  char totals[128];
  std::snprintf(totals, sizeof(totals), "\tTotal size:%lld(%.3fkb)  Alloc num:%lld\r\n",
                static_cast<long long>(MemLiveTotalSize()), MemLiveTotalSize() / 1024.0,
                static_cast<long long>(MemLiveBlockCount()));
  // The totals line follows the last block listed.
  EXPECT_NE(std::string::npos, log.find(totals, firstAt)) << log;
  MemFree(first);
  MemFree(second);
}

TEST(DebugAllocTest, BlocksOfSizeZeroAreTracedOnEveryCall) {
  ScratchDirectory directory;
  StartLogIn(directory);
  // Zero-size blocks are still traced, with an empty data field.
  void* data = MemAlloc(0);
  std::string allocLine = "mem alloc  \tsize:         0(     0.000kb)  file:                            line:0      ID:" +
                          Id(data) + "  addr:" + Address(data) + "  data:<> ]\r\n";
  data = MemRealloc(data, 0);
  std::string reallocId = Id(data);
  std::string reallocAddress = Address(data);
  MemFree(data);
  std::string log = directory.ReadLog();
  EXPECT_NE(std::string::npos, log.find(allocLine)) << log;
  EXPECT_NE(std::string::npos, log.find("mem realloc  \tsize:         0(     0.000kb)  file:                       "
                                        "     line:0      ID:" + reallocId + "  addr:" + reallocAddress +
                                        "  data:<> ]\r\n"))
      << log;
  EXPECT_NE(std::string::npos, log.find("mem free  \tsize:         0")) << log;
}

class DebugAllocDeathTest : public ::testing::Test {
 protected:
  // The threadsafe style re-runs the test binary for each death test instead of forking.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(DebugAllocDeathTest, OverrunPastTheEndStopsTheProgram) {
  ScratchDirectory directory;
  // Writing data[24] hits the first byte of the tail guard of a 24-byte block; MemFree finds it
  // and exits with code 255.
  EXPECT_EXIT(
      {
        StartLogIn(directory);
        auto* data = static_cast<unsigned char*>(MemAlloc(24));
        data[24] = 0x5A;
        MemFree(data);
      },
      ::testing::ExitedWithCode(255), "");
  std::string log = directory.ReadLog();
  EXPECT_NE(std::string::npos, log.find(SJIS("以下のメモリ確保情報が破損しました、強制終了します"))) << log;
  // The tail guard's first byte is the overwritten one; the header is intact.
  EXPECT_NE(std::string::npos, log.find("HEAD  BASE:00 a5 a5 a5  a5 a5 a5 a5")) << log;
  EXPECT_NE(std::string::npos, log.find("HEAD TEMP1:00 a5 a5 a5  a5 a5 a5 a5")) << log;
  EXPECT_NE(std::string::npos, log.find("HEAD TEMP2:5a a5 a5 a5  a5 a5 a5 a5")) << log;
  EXPECT_NE(std::string::npos, log.find("\tsize:        24(     0.023kb)")) << log;
}

TEST_F(DebugAllocDeathTest, UnderrunBeforeTheStartStopsTheProgram) {
  ScratchDirectory directory;
  // Flipping the byte just before the data damages the head guard.
  EXPECT_EXIT(
      {
        StartLogIn(directory);
        auto* data = static_cast<unsigned char*>(MemAlloc(24));
        data[-1] ^= 0xFF;
        MemFree(data);
      },
      ::testing::ExitedWithCode(255), "");
  std::string log = directory.ReadLog();
  EXPECT_NE(std::string::npos, log.find("HEAD  BASE:")) << log;
  EXPECT_NE(std::string::npos, log.find("HEAD TEMP1:")) << log;
}

// A damaged size field must not send the report itself to read the tail
// guard at a wild address: the report names the damage and leaves the tail
// alone, on freeing and on reallocating alike.
TEST_F(DebugAllocDeathTest, ADamagedSizeIsReportedWithoutReadingTheTail) {
  // The second case also damages the copy of the size held in the head guard, so neither can
  // confirm the size, and it goes through MemRealloc.
  struct Case {
    const char* name;
    bool headGuardToo;  // the header and the head guard damaged alike
    bool realloc;
  };
  // 0x7FFFFFF0 prints as 2147483632 in the report's size field.
  for (const Case& c : {Case{"header", false, false}, Case{"header and head guard", true, true}}) {
    ScratchDirectory directory;
    EXPECT_EXIT(
        {
          StartLogIn(directory);
          auto* data = static_cast<unsigned char*>(MemAlloc(24));
          MEMBLOCKHEADER* block = MemBlockOfUserData(data);
          block->size = 0x7FFFFFF0u;
          if (c.headGuardToo) reinterpret_cast<MEMBLOCKHEADER*>(data - kMemBlockGuardSize)->size = 0x7FFFFFF0u;
          if (c.realloc) {
            MemRealloc(data, 64);
          } else {
            MemFree(data);
          }
        },
        ::testing::ExitedWithCode(255), "")
        << c.name;
    std::string log = directory.ReadLog();
    EXPECT_NE(std::string::npos, log.find(SJIS("以下のメモリ確保情報が破損しました、強制終了します"))) << c.name;
    EXPECT_NE(std::string::npos, log.find("HEAD  BASE:")) << c.name;
    EXPECT_NE(std::string::npos, log.find(SJIS("HEAD TEMP2:サイズ情報が破損しているため読み取りません"))) << c.name;
    EXPECT_NE(std::string::npos, log.find("\tsize:2147483632")) << c.name;
  }
}

TEST_F(DebugAllocDeathTest, ReallocOfADamagedBlockStopsTheProgram) {
  // Bytes written just past an 8-byte block must stop MemRealloc before it grows the block.
  EXPECT_EXIT(
      {
        auto* data = static_cast<unsigned char*>(MemAlloc(8));
        data[8] = 0;
        data[9] = 1;
        MemRealloc(data, 4096);
      },
      ::testing::ExitedWithCode(255), "");
}

}  // namespace
