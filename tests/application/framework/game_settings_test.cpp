#include "application/framework/game_settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

TEST(GameSettings, TheArchiveKeyComesFromTheEnvironmentThenTheSettingsFileThenTheBuild) {
  const std::filesystem::path before = std::filesystem::current_path();
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("morvane_settings_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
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
  std::filesystem::remove_all(dir);
}

}  // namespace
