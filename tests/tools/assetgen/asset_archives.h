// The game's asset archives as the build left them beside the game, opened
// through the runtime's archive reader, and the pictures decoded by the
// runtime's own loaders.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace asset_test {

std::string ArchiveKey();

class AssetArchive {
 public:
  // Opens "<directory>.dat" from the given folder (the build's by default).
  explicit AssetArchive(const std::string& directory, const std::string& folder = MORVANE_ASSET_DIR);
  ~AssetArchive();
  AssetArchive(const AssetArchive&) = delete;
  AssetArchive& operator=(const AssetArchive&) = delete;

  bool ok() const { return open_; }
  // Every file of the archive (names as stored) with its bytes, read back
  // through member streams.
  std::map<std::string, std::vector<uint8_t>> ReadAll();
  // One member by name; false when it is absent.
  bool Read(const std::string& member, std::vector<uint8_t>* bytes);

 private:
  struct State;
  std::unique_ptr<State> state_;
  bool open_ = false;
};

// A member named as the game names it: "system\\title_logo.png".
bool ReadAsset(const std::string& gamePath, std::vector<uint8_t>* bytes);

struct Png {
  int width = 0;
  int height = 0;
  int colourType = -1;  // as in the file
  int bitDepth = 0;
  std::vector<uint8_t> rgba;  // decoded, 4 bytes a pixel
};

// Decodes through the runtime's PNG loader; false when it refuses the bytes.
bool DecodePng(const std::vector<uint8_t>& bytes, Png* png);

std::vector<uint8_t> ReadFile(const std::string& path);

}  // namespace asset_test
