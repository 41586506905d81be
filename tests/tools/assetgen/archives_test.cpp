// The archives give back exactly the staged files, and the generator makes
// the same archives again, byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "tests/support/scratch_directory.h"
#include "tests/tools/assetgen/asset_archives.h"

namespace {

namespace fs = std::filesystem;
using asset_test::AssetArchive;
using asset_test::ReadFile;

const char* const kDirectories[] = {"system", "system1", "snd", "bgm", "font"};

TEST(AssetArchives, ReadBackGivesTheStagedBytes) {
  for (const char* directory : kDirectories) {
    AssetArchive archive(directory);
    ASSERT_TRUE(archive.ok()) << directory;
    std::map<std::string, std::vector<uint8_t>> members = archive.ReadAll();
    size_t staged = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(MORVANE_ASSET_STAGE_DIR) / directory)) {
      ++staged;
      const std::string name = entry.path().filename().string();
      auto it = members.find(name);
      ASSERT_NE(it, members.end()) << directory << "/" << name;
      EXPECT_TRUE(it->second == ReadFile(entry.path().string())) << directory << "/" << name;
    }
    EXPECT_EQ(members.size(), staged) << directory;
  }
}

TEST(AssetArchives, ArchivesAreScrambledAndCompressed) {
  // Without the key the archive does not open; with it, its members were
  // stored smaller than they are, but for the font pages (raw pixels read a
  // band at a time), which are stored as they are.
  std::vector<uint8_t> image = ReadFile(std::string(MORVANE_ASSET_DIR) + "/font.dat");
  ASSERT_FALSE(image.empty());
  EXPECT_FALSE(image[0] == 'K' && image[1] == 'P');
  AssetArchive archive("font");
  ASSERT_TRUE(archive.ok());
  size_t pages = 0;
  size_t others = 0;
  for (const auto& [name, bytes] : archive.ReadAll()) {
    (name.size() > 4 && name.compare(name.size() - 4, 4, ".dds") == 0 ? pages : others) += bytes.size();
  }
  ASSERT_GT(pages, 0u);
  ASSERT_GT(others, 0u);
  EXPECT_GT(image.size(), pages);
  EXPECT_LT(image.size(), pages + others / 2);
}

TEST(AssetArchives, TheGeneratorIsDeterministic) {
  // A folder of its own, so that runs from several build trees at once do
  // not write over each other.
  const ScratchDirectory scratch;
  const fs::path root = scratch.path();
  const std::string command = std::string("\"") + MORVANE_ASSETGEN + "\" --stage \"" + (root / "stage").string() +
                              "\" --out \"" + (root / "out").string() + "\" --key-file \"" +
                              MORVANE_ARCHIVE_KEY_FILE + "\" > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  for (const char* directory : kDirectories) {
    const std::string file = std::string(directory) + ".dat";
    std::vector<uint8_t> again = ReadFile((root / "out" / file).string());
    ASSERT_FALSE(again.empty()) << file;
    EXPECT_TRUE(again == ReadFile(std::string(MORVANE_ASSET_DIR) + "/" + file)) << file << " differs";
  }
}

}  // namespace
