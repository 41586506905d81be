/*
 * Checks the order in which ArchiveKeySetting picks the archive key: the environment variable
 * first, then archive_key in the settings file, then the built-in value.
 */
#include "application/framework/game_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/scratch_directory.h"

namespace {

TEST(GameSettings, TheArchiveKeyComesFromTheEnvironmentThenTheSettingsFileThenTheBuild) {
  const std::filesystem::path before = std::filesystem::current_path();
  const ScratchDirectory scratch;
  const std::filesystem::path dir = scratch.path();
  // The settings file is written relative to the current directory, so the test works inside a
  // scratch directory and restores the old path at the end.
  std::filesystem::current_path(dir);
  unsetenv(kArchiveKeyVariable);

  const std::string builtIn = ArchiveKeySetting();
  EXPECT_FALSE(builtIn.empty());
  {
    std::ofstream ini(kSettingsFile);
    ini << "# settings\r\nother=1\r\narchive_key=FromTheFile12\r\n";
  }
  EXPECT_EQ(ArchiveKeySetting(), "FromTheFile12");
  setenv(kArchiveKeyVariable, "FromTheEnvironment", 1);
  EXPECT_EQ(ArchiveKeySetting(), "FromTheEnvironment");
  unsetenv(kArchiveKeyVariable);
  std::filesystem::remove(dir / kSettingsFile);
  EXPECT_EQ(ArchiveKeySetting(), builtIn);

  std::filesystem::current_path(before);
}

}  // namespace
