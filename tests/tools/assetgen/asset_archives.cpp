/*
 * Reads a whole .dat file into memory and opens it with OpenArchiveFromMemory under the key on the
 * key file's first line. State holds the bytes and the ARCHIVE together for the object's life.
 * Read streams one member out, ReadAll lists the names and then reads each, ReadAsset splits a
 * game path to do this for one file, and DecodePng runs the runtime's PNG loader and copies the
 * pixels out as RGBA.
 */
#include "tests/tools/assetgen/asset_archives.h"

#include <cstring>
#include <fstream>

#include "runtime/file/archive_state.h"
#include "runtime/image/image_loader.h"

namespace asset_test {

struct AssetArchive::State {
  std::vector<uint8_t> image;
  ARCHIVE archive;
};

namespace {

struct Collect {
  std::vector<std::string> names;
};

// The callback for ArchiveForEachFile: it appends each name it is given, skipping entries whose
// name is null.
void CollectName(const ARCHIVE* archive, const ARCHIVEFILEHEAD* entry, void* context) {
  const char* name = ArchiveEntryName(archive, entry);
  if (name != nullptr) static_cast<Collect*>(context)->names.push_back(name);
}

}  // namespace

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::vector<uint8_t> bytes(static_cast<size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

std::string ArchiveKey() {
  std::ifstream in(MORVANE_ARCHIVE_KEY_FILE);
  std::string key;
  std::getline(in, key);
  return key;
}

AssetArchive::AssetArchive(const std::string& directory, const std::string& folder) : state_(new State) {
  state_->image = ReadFile(folder + "/" + directory + ".dat");
  ClearArchiveState(&state_->archive);
  // A missing or empty file leaves open_ false without calling the reader.
  open_ = !state_->image.empty() && OpenArchiveFromMemory(&state_->archive, state_->image.data(),
                                                          state_->image.size(), ArchiveKey().c_str()) == 0;
}

AssetArchive::~AssetArchive() {
  if (open_) CloseArchiveState(&state_->archive);
}

bool AssetArchive::Read(const std::string& member, std::vector<uint8_t>* bytes) {
  bytes->clear();
  ARCHIVEMEMBER stream;
  if (!open_ || ArchiveMemberOpen(&stream, &state_->archive, member.c_str(), 0) != 0) return false;
  uint8_t buffer[65536];
  // Reads in 64 KiB chunks until a read returns 0, so members of any size are collected.
  for (;;) {
    size_t n = ArchiveMemberRead(&stream, buffer, sizeof(buffer));
    if (n == 0) break;
    bytes->insert(bytes->end(), buffer, buffer + n);
  }
  ArchiveMemberClose(&stream);
  return true;
}

std::map<std::string, std::vector<uint8_t>> AssetArchive::ReadAll() {
  std::map<std::string, std::vector<uint8_t>> files;
  if (!open_) return files;
  Collect collect;
  ArchiveForEachFile(&state_->archive, CollectName, &collect);
  // files[name] adds the entry before Read runs, so a member that fails to open stays in the map
  // with no bytes.
  for (const std::string& name : collect.names) Read(name, &files[name]);
  return files;
}

bool ReadAsset(const std::string& gamePath, std::vector<uint8_t>* bytes) {
  // Splits at the first backslash: "system\\title_logo.png" opens system.dat and reads
  // title_logo.png. Each call opens the archive anew.
  size_t split = gamePath.find('\\');
  if (split == std::string::npos) return false;
  AssetArchive archive(gamePath.substr(0, split));
  return archive.Read(gamePath.substr(split + 1), bytes);
}

bool DecodePng(const std::vector<uint8_t>& bytes, Png* out) {
  // The fields as stored come from the header chunk; the pixels from the
  // runtime's own PNG loader, as the game will read them.
  if (bytes.size() < 33 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) return false;
  // The IHDR data starts at 16, after the 8-byte signature and the chunk's length and type; width
  // and height take bytes 16 to 23, so the bit depth is byte 24 and the colour type byte 25.
  out->bitDepth = bytes[24];
  out->colourType = bytes[25];
  STREAMDATA stream;
  if (!OpenMemoryStreamData(bytes.data(), bytes.size(), &stream)) return false;
  BASEIMAGE image{};
  const int result = LoadPngImage(&stream, &image);
  // The stream is closed before the result is checked, so it is closed on failure too.
  stream.Functions.Close(stream.Stream);
  if (result != 0) return false;
  out->width = image.Width;
  out->height = image.Height;
  out->rgba.assign(static_cast<size_t>(image.Width) * image.Height * 4, 0);
  const bool alpha = image.ColorData.AlphaWidth != 0;
  for (int y = 0; y < image.Height; ++y) {
    for (int x = 0; x < image.Width; ++x) {
      uint32_t argb = GetPixelBaseImageARGB8(&image, x, y);
      uint8_t* p = &out->rgba[(static_cast<size_t>(y) * image.Width + x) * 4];
      p[0] = static_cast<uint8_t>(argb >> 16);
      p[1] = static_cast<uint8_t>(argb >> 8);
      p[2] = static_cast<uint8_t>(argb);
      p[3] = alpha ? static_cast<uint8_t>(argb >> 24) : 255;
    }
  }
  ReleaseBaseImage(&image);
  return true;
}

}  // namespace asset_test
