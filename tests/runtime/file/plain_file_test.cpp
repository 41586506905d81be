// Plain files, direct and through the access thread with and without the
// read-ahead cache and asynchronous reads.
#include "runtime/file/plain_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tests/support/file_fixture.h"

namespace {

using file_test::RandomBytes;

// One way of opening a file; cache and async go to PlainFileOpen's second and fourth arguments.
struct Mode {
  const char* name;
  int cache;
  int async;
};

// All four combinations of the two flags; each test runs through them in turn.
const Mode kModes[] = {{"direct", 0, 0}, {"threaded", 0, 1}, {"cached", 1, 0}, {"cached async", 1, 1}};

class PlainFileTest : public file_test::ScratchDirectoryTest {};

// Reads size bytes at the current position, waiting for an asynchronous
// read to land.
std::vector<uint8_t> ReadBytes(STREAMHANDLE file, size_t size) {
  std::vector<uint8_t> out(size);
  // n is the count the read returns at once; with asynchronous reads the bytes may still be
  // landing, so the wait comes before the buffer is used.
  size_t n = PlainFileRead(out.data(), 1, size, file);
  while (PlainFileIdleCheck(file) == 0) Sleep(0);
  out.resize(n);
  return out;
}

TEST_F(PlainFileTest, ReadsAcrossTheCacheAndSeeks) {
  std::vector<uint8_t> data = RandomBytes(300000, 11);
  Write("data.bin", data);
  for (const Mode& mode : kModes) {
    STREAMHANDLE file = PlainFileOpen("data.bin", mode.cache, 1, mode.async);
    ASSERT_NE(file, 0u) << mode.name;
    // Pieces that straddle the 128 KB read-ahead boundary; with a cache, the
    // access thread reads ahead after each, so the next piece comes from the
    // cache (wholly, or its start and then the file).
    size_t position = 0;
    // The positions after the pieces are 1,000, 131,000, 135,096 and 185,096, so the second piece
    // on its own nearly fills a 128 KB cache.
    for (size_t piece : {1000u, 130000u, 4096u, 50000u}) {
      std::vector<uint8_t> got = ReadBytes(file, piece);
      ASSERT_EQ(got.size(), piece) << mode.name;
      ASSERT_TRUE(std::equal(got.begin(), got.end(), data.begin() + static_cast<std::ptrdiff_t>(position)))
          << mode.name << " at " << position;
      position += piece;
      EXPECT_EQ(PlainFileTell(file), static_cast<int64_t>(position));
      if (mode.cache) {
        // With a cache, the amount held ahead is a full cache or, when less remains, the rest of
        // the file; -1 means the handle has no cache at all.
        EXPECT_EQ(PlainFileReadAheadForTest(file),
                  static_cast<int>(std::min<size_t>(kPlainFileCacheSize, data.size() - position)))
            << mode.name << " at " << position;
      } else {
        EXPECT_EQ(PlainFileReadAheadForTest(file), -1);
      }
    }
    // A seek discards the cache; the next read comes from the file.
    ASSERT_EQ(PlainFileSeek(file, 200000, kSeekSet), 0);
    std::vector<uint8_t> got = ReadBytes(file, 70000);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin() + 200000)) << mode.name;
    // Seeking to 10 before the end and asking for 100 returns only those 10 bytes and leaves the
    // position at the end.
    ASSERT_EQ(PlainFileSeek(file, -10, kSeekEnd), 0);
    EXPECT_EQ(ReadBytes(file, 100), std::vector<uint8_t>(data.end() - 10, data.end())) << mode.name;
    ASSERT_EQ(PlainFileSeek(file, -20, kSeekCur), 0);
    // The last read ended at 300,000, so 20 back from there is 299,980.
    EXPECT_EQ(PlainFileTell(file), 299990 - 10);
    // A negative absolute position fails and leaves the position where it was.
    EXPECT_EQ(PlainFileSeek(file, -1, kSeekSet), -1);
    EXPECT_EQ(PlainFileTell(file), 299990 - 10);
    EXPECT_EQ(PlainFileClose(file), 0);
  }
}

TEST_F(PlainFileTest, WholeElementsAndTheEnd) {
  Write("six.bin", {1, 2, 3, 4, 5, 6});
  for (const Mode& mode : kModes) {
    // The upper-case name opens the file written as "six.bin".
    STREAMHANDLE file = PlainFileOpen("SIX.BIN", mode.cache, 1, mode.async);
    ASSERT_NE(file, 0u) << mode.name;
    uint32_t words[10] = {};
    // Six bytes hold one whole 4-byte element; unlike the memory stream, a plain file does not
    // count the partial element.
    EXPECT_EQ(PlainFileRead(words, 4, 10, file), 1u) << mode.name;
    while (PlainFileIdleCheck(file) == 0) Sleep(0);
    EXPECT_EQ(words[0], 0x04030201u);
    EXPECT_EQ(PlainFileEof(file), 0);
    EXPECT_EQ(PlainFileRead(words, 4, 10, file), 0u) << mode.name;  // 2 bytes left, no whole element
    // A plain file reports the end as -1, not 1.
    EXPECT_EQ(PlainFileEof(file), -1);
    EXPECT_EQ(PlainFileSeek(file, 100, kSeekSet), 0);  // past the end is kept
    EXPECT_EQ(PlainFileTell(file), 100);
    // Reads past the end return nothing and keep the end flag set.
    EXPECT_EQ(PlainFileRead(words, 1, 4, file), 0u);
    EXPECT_EQ(PlainFileEof(file), -1);
    EXPECT_EQ(PlainFileRead(words, 0, 4, file), 0u);
    EXPECT_EQ(PlainFileClose(file), 0);
  }
  for (const Mode& mode : kModes) {
    // Opening a missing file returns handle 0 in every mode.
    EXPECT_EQ(PlainFileOpen("missing.bin", mode.cache, 1, mode.async), 0u) << mode.name;
  }
}

TEST_F(PlainFileTest, AsynchronousReadsLandWhenIdle) {
  std::vector<uint8_t> data = RandomBytes(1 << 20, 12);
  Write("big.bin", data);
  STREAMHANDLE file = PlainFileOpen("big.bin", 0, 1, 1);
  ASSERT_NE(file, 0u);
  std::vector<uint8_t> out(data.size());
  // The count of all 1,024 elements comes back, and the position is already at the end before the
  // data arrives; out is compared only after the idle wait.
  EXPECT_EQ(PlainFileRead(out.data(), 1024, 1024, file), 1024u);  // the count at once
  EXPECT_EQ(PlainFileTell(file), static_cast<int64_t>(data.size()));
  while (PlainFileIdleCheck(file) == 0) Sleep(0);
  EXPECT_EQ(out, data);
  EXPECT_EQ(PlainFileClose(file), 0);
}

TEST_F(PlainFileTest, FindListsADirectory) {
  Write("list/b.txt", {1, 2, 3});
  Write("list/A.png", {1});
  std::filesystem::create_directories(root_ / "list" / "sub");
  FILEINFO info;
  FINDHANDLE find = PlainFileFindFirst("list\\*", &info);
  ASSERT_NE(find, kFindFailed);
  std::set<std::string> names;
  // Directories get a trailing "/" and b.txt gets its size appended, so one set compares names,
  // kinds and that size at once.
  do {
    names.insert(std::string(info.Name) + (info.DirFlag ? "/" : "") +
                 (std::string(info.Name) == "b.txt" ? std::to_string(info.Size) : ""));
    if (std::string(info.Name) == "b.txt") {
      // This checks only that the write time was filled in, not its exact value.
      EXPECT_GE(info.LastWriteTime.Year, 2020);
    }
  } while (PlainFileFindNext(find, &info) == 0);
  EXPECT_EQ(PlainFileFindClose(find), 0);
  // The listing includes the "." and ".." entries as directories.
  EXPECT_EQ(names, (std::set<std::string>{"./", "../", "A.png", "b.txt3", "sub/"}));
  // A pattern inside a missing directory fails at the first call.
  EXPECT_EQ(PlainFileFindFirst("nowhere\\*", &info), kFindFailed);
}

}  // namespace
