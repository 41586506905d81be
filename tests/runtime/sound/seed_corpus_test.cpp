/*
 * Replays every top-level file in the wav, mp3_frames and ogg folders of the fuzz corpus and
 * expects each to open and give some output. Each family masks off DirectShow and the tries of the
 * other formats, so a seed counts only if its own method takes it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/runtime/sound/convert_fixture.h"

namespace sound_test {
namespace {

// The fuzz seeds are only worth replaying if the conversion takes them.
TEST(SoundSeedCorpus, EverySeedOpens) {
  ASSERT_EQ(LoadAcmLibrary(), 0);
  // The test data root comes from the environment, and the test stops without it.
  const char* root = std::getenv("MORVANE_TEST_DATA");
  ASSERT_NE(root, nullptr);
  struct Family {
    const char* folder;
    int skipMask;
  } families[] = {
      {"wav", kSoundConvSkipOgg | kSoundConvSkipMp3Acm | kSoundConvSkipMp3DirectShow},
      {"mp3_frames", kSoundConvSkipWave | kSoundConvSkipWaveAcm | kSoundConvSkipOgg | kSoundConvSkipMp3DirectShow},
      {"ogg", kSoundConvSkipWave | kSoundConvSkipWaveAcm | kSoundConvSkipMp3Acm | kSoundConvSkipMp3DirectShow},
  };
  for (const Family& f : families) {
    int seeds = 0;
    // Subfolders are skipped, so only the top-level files count.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(root) / "fuzz" / "corpus" / f.folder)) {
      if (!entry.is_regular_file()) continue;  // found/: inputs that once found faults
      std::ifstream in(entry.path(), std::ios::binary);
      Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      OpenConversion open(bytes, f.skipMask);
      EXPECT_EQ(open.result(), 0) << entry.path();
      // ReadRest reads in 1,000-byte pieces until a short or empty one.
      EXPECT_GT(open.ReadRest().size(), 0u) << entry.path();
      ++seeds;
    }
    // A folder with no files fails instead of passing without a check.
    EXPECT_GT(seeds, 0) << f.folder;
  }
  FreeAcmLibrary();
}

}  // namespace
}  // namespace sound_test
