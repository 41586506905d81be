#include "tests/tools/assetgen/asset_archives.h"

#include <png.h>

#include <cstring>
#include <fstream>

#include "runtime/file/archive_state.h"

namespace asset_test {

struct AssetArchive::State {
  std::vector<uint8_t> image;
  ARCHIVE archive;
};

namespace {

struct Collect {
  std::vector<std::string> names;
};

void CollectName(const ARCHIVE* archive, const ARCHIVEFILEHEAD* entry, void* context) {
  const char* name = ArchiveEntryName(archive, entry);
  if (name != nullptr) static_cast<Collect*>(context)->names.push_back(name);
}

struct PngSource {
  const std::vector<uint8_t>* bytes;
  size_t at;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (source->at + length > source->bytes->size()) png_error(png, "short");
  std::memcpy(out, source->bytes->data() + source->at, length);
  source->at += length;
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
  for (const std::string& name : collect.names) Read(name, &files[name]);
  return files;
}

bool ReadAsset(const std::string& gamePath, std::vector<uint8_t>* bytes) {
  size_t split = gamePath.find('\\');
  if (split == std::string::npos) return false;
  AssetArchive archive(gamePath.substr(0, split));
  return archive.Read(gamePath.substr(split + 1), bytes);
}

bool DecodePng(const std::vector<uint8_t>& bytes, Png* out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  PngSource source{&bytes, 0};
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &source, ReadFromMemory);
  png_read_info(png, info);
  out->width = static_cast<int>(png_get_image_width(png, info));
  out->height = static_cast<int>(png_get_image_height(png, info));
  out->colourType = png_get_color_type(png, info);
  out->bitDepth = png_get_bit_depth(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_read_update_info(png, info);
  out->rgba.assign(static_cast<size_t>(out->width) * out->height * 4, 0);
  rows.resize(static_cast<size_t>(out->height));
  for (int y = 0; y < out->height; ++y) rows[y] = &out->rgba[static_cast<size_t>(y) * out->width * 4];
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace asset_test
