/*
 * Replays every file in each loader's seed folder under MORVANE_TEST_DATA/fuzz/corpus, requiring
 * each one to load with result 0 and each folder to hold at least one file.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "runtime/image/image_loader.h"
#include "tests/runtime/image/loader_test_util.h"

namespace {

// The fuzz seeds are only worth replaying if their loader takes them.
TEST(SeedCorpus, EverySeedLoads) {
  const char* root = std::getenv("MORVANE_TEST_DATA");
  ASSERT_NE(root, nullptr);
  struct Family {
    const char* folder;
    IMAGELOADFUNC loader;
  } families[] = {{"bmp", LoadBmpImage}, {"jpeg", LoadJpegImage}, {"png", LoadPngImage},
                  {"bgra", LoadBgraImage}, {"tga", LoadTgaImage},   {"dds", LoadDdsImage}};
  for (const Family& f : families) {
    std::filesystem::path dir = std::filesystem::path(root) / "fuzz" / "corpus" / f.folder;
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (!entry.is_regular_file()) continue;  // found/: inputs that once found faults
      SCOPED_TRACE(entry.path().string());
      std::ifstream in(entry.path(), std::ios::binary);
      Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      Loaded l;
      RunLoader(f.loader, bytes, &l);
      EXPECT_EQ(l.result, 0);
      ++seeds;
    }
    // An empty folder would otherwise pass, since the loop body never runs.
    EXPECT_GT(seeds, 0) << f.folder;
  }
}

}  // namespace
