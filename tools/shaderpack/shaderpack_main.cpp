// shaderpack: builds the built-in shader pack from the GLSL sources.
//
//   shaderpack GLSL_DIRECTORY OUTPUT_CPP
//
// Every shader becomes a device shader code (platform/d3d9/shader_code.h)
// of its macros, the filters' common part when it is a filter, and its
// source. The base and filter shaders go into two resource archives with no
// key and uncompressed members; the 3-D shaders and the channel-mix shaders
// into their tables; each of the four blocks is LZ-coded, and the output is
// a C++ source defining BuiltInShaderPack (runtime/shader/shader_pack_layout.h).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/d3d9/shader_code.h"
#include "runtime/shader/shader_pack_layout.h"
#include "tools/archiver/archive_writer.h"
#include "tools/archiver/lz_encode.h"
#include "tools/shaderpack/pack_members.h"

namespace {

constexpr const char* kCommonSource = "filter_common.glsl";

class Sources {
 public:
  explicit Sources(std::string directory) : directory_(std::move(directory)) {}

  // The text of a source file; sets failed() when it cannot be read.
  const std::string& Get(const std::string& name) {
    auto it = cache_.find(name);
    if (it != cache_.end()) return it->second;
    std::ifstream in(directory_ + "/" + name, std::ios::binary);
    std::ostringstream text;
    if (!in) {
      std::fprintf(stderr, "shaderpack: cannot read %s/%s\n", directory_.c_str(), name.c_str());
      failed_ = true;
    } else {
      text << in.rdbuf();
    }
    return cache_.emplace(name, text.str()).first->second;
  }

  bool failed() const { return failed_; }

 private:
  std::string directory_;
  std::map<std::string, std::string> cache_;
  bool failed_ = false;
};

std::vector<uint8_t> Code(Sources* sources, const shaderpack::ShaderEntry& entry) {
  std::string glsl = entry.defines;
  if (entry.filter) glsl += sources->Get(kCommonSource);
  glsl += sources->Get(entry.source);
  std::vector<uint8_t> code = D3d9BuildShaderCode(entry.vertex, glsl);
  if (code.empty() || code.size() > 0xFFFF) {
    std::fprintf(stderr, "shaderpack: %s is too large for the pack\n", entry.source.c_str());
  }
  return code;
}

bool Archive(Sources* sources, const std::vector<shaderpack::ShaderEntry>& entries, std::vector<uint8_t>* out) {
  std::vector<archiver::Member> members;
  for (const shaderpack::ShaderEntry& entry : entries) {
    archiver::Member m;
    m.path = entry.name;
    m.data = Code(sources, entry);
    members.push_back(std::move(m));
  }
  archiver::Options options;
  options.compress = false;
  options.keyKind = archiver::KeyKind::kString;  // an empty string: the key of no key
  std::string error;
  if (!archiver::BuildArchive(members, options, out, &error)) {
    std::fprintf(stderr, "shaderpack: %s\n", error.c_str());
    return false;
  }
  return true;
}

void PutSize(std::vector<uint8_t>* table, size_t at, size_t size) {
  (*table)[at] = static_cast<uint8_t>(size & 0xFF);
  (*table)[at + 1] = static_cast<uint8_t>(size >> 8);
}

// Sizes first, codes after them in table order (row by row, column by
// column, the vertex part before the pixel part).
std::vector<uint8_t> CodeTable(Sources* sources) {
  std::map<size_t, std::vector<uint8_t>> codes;  // by entry number
  auto entry = [](bool pixel, int row, int column) {
    return (static_cast<size_t>(pixel ? kBaseVertexShaderRows + row : row)) * kBaseShaderColumns +
           static_cast<size_t>(column);
  };
  for (const shaderpack::TableEntry& e : shaderpack::Base3dVertexShaders()) {
    codes[entry(false, e.row, e.column)] = Code(sources, e.shader);
  }
  codes[entry(false, kDefaultVertexShaderRow, kDefaultVertexShaderColumn)] =
      Code(sources, shaderpack::DefaultVertexShader());
  codes[entry(true, kDefaultPixelShaderRow, kDefaultPixelShaderColumn)] = Code(sources, shaderpack::DefaultPixelShader());
  std::vector<uint8_t> table(kBaseShaderTableBytes, 0);
  for (const auto& [at, code] : codes) {
    PutSize(&table, at * 2, code.size());
    table.insert(table.end(), code.begin(), code.end());
  }
  return table;
}

std::vector<uint8_t> MixTable(Sources* sources) {
  std::vector<uint8_t> table(kMixShaderTableBytes, 0);
  std::vector<uint8_t> codes;
  const std::vector<shaderpack::ShaderEntry> entries = shaderpack::MixShaders();
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::vector<uint8_t> code = Code(sources, entries[i]);
    PutSize(&table, i * 2, code.size());
    codes.insert(codes.end(), code.begin(), code.end());
  }
  table.insert(table.end(), codes.begin(), codes.end());
  return table;
}

void WriteArray(std::ostream& out, const char* name, const std::vector<uint8_t>& bytes) {
  out << "alignas(4) const uint8_t " << name << "[] = {";
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i % 20 == 0) out << "\n   ";
    out << ' ' << static_cast<int>(bytes[i]) << ',';
  }
  out << "\n};\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: shaderpack GLSL_DIRECTORY OUTPUT_CPP\n");
    return 2;
  }
  Sources sources(argv[1]);
  std::vector<uint8_t> blocks[kShaderPackBlocks];
  if (!Archive(&sources, shaderpack::BaseShaders(), &blocks[kShaderPackBaseArchive]) ||
      !Archive(&sources, shaderpack::FilterShaders(), &blocks[kShaderPackFilterArchive])) {
    return 1;
  }
  blocks[kShaderPackCodeTable] = CodeTable(&sources);
  blocks[kShaderPackMixTable] = MixTable(&sources);
  if (sources.failed()) return 1;

  std::ostringstream out;
  out << "// Made by tools/shaderpack from runtime/shader/glsl; not edited by hand.\n"
         "#include \"runtime/shader/shader_pack_layout.h\"\n\n"
         "namespace {\n\n";
  static const char* const kNames[kShaderPackBlocks] = {"kBaseArchive", "kFilterArchive", "kCodeTable", "kMixTable"};
  for (int i = 0; i < kShaderPackBlocks; ++i) {
    WriteArray(out, kNames[i], archiver::LzEncode(blocks[i].data(), blocks[i].size()));
    out << "\n";
  }
  out << "}  // namespace\n\n"
         "const SHADERPACKSOURCE BuiltInShaderPack = {\n"
         "    {kBaseArchive, kFilterArchive, kCodeTable, kMixTable},\n"
         "    {sizeof kBaseArchive, sizeof kFilterArchive, sizeof kCodeTable, sizeof kMixTable}};\n";
  // Written only when it changed, so that the runtime is not rebuilt for
  // nothing.
  const std::string text = out.str();
  {
    std::ifstream old(argv[2], std::ios::binary);
    std::ostringstream previous;
    if (old) previous << old.rdbuf();
    if (old && previous.str() == text) return 0;
  }
  std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
  file << text;
  if (!file) {
    std::fprintf(stderr, "shaderpack: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
