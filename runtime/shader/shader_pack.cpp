// Expanding the built-in shader pack. Each block is decoded with the checked
// LZ decoder and every table is checked against the bytes it came in, so a
// damaged pack fails to expand instead of being read past its end.
#include "runtime/shader/shader_pack.h"

#include <cstdint>
#include <cstring>

#include "runtime/core/debug_alloc.h"
#include "runtime/file/archive_state.h"
#include "runtime/file/lz_decode.h"
#include "runtime/shader/filter.h"

namespace {

// A pointer into a decoded block and its byte size. An empty entry has a null code and size 0.
struct CodeRef {
  const uint8_t* code;
  uint32_t size;
};

// The state of one expansion. The blocks are indexed by the kShaderPack constants. archives[0] is
// opened over the base block and archives[1] over the filter block. table and mix point into the
// blocks, so all of them are freed together.
struct ExpandedPack {
  int expanded;
  uint8_t* blocks[kShaderPackBlocks];
  size_t blockSizes[kShaderPackBlocks];
  ARCHIVE archives[2];
  CodeRef* table;  // vertex rows, then pixel rows, six columns each
  CodeRef mix[kMixShaderCount];
};

// Every getter checks expanded before it touches anything else here.
ExpandedPack gPack;
const SHADERPACKSOURCE* gTestPack = nullptr;

// Decodes in two passes. The first, with no output buffer, gives the length; the second fills a
// buffer of exactly that length and must report the same count. A length of zero or less fails.
// size is written only on success.
uint8_t* Decode(const SHADERPACKSOURCE& source, int block, size_t* size) {
  const int64_t length = ArchiveDecompressChecked(source.blocks[block], source.sizes[block], nullptr, 0);
  if (length <= 0) return nullptr;
  auto* out = static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(length)));
  if (out == nullptr) return nullptr;
  if (ArchiveDecompressChecked(source.blocks[block], source.sizes[block], out, static_cast<size_t>(length)) !=
      length) {
    MemFree(out);
    return nullptr;
  }
  *size = static_cast<size_t>(length);
  return out;
}

// Little-endian: the bytes 0x34, 0x12 give 0x1234.
uint16_t ReadSize(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

// Sizes first, codes back to back after them: each code must lie inside.
bool IndexCodes(const uint8_t* block, size_t blockSize, size_t entries, CodeRef* out) {
  // The size header (entries × 2 bytes) must fit, and the codes start right after it. Comparing
  // size with blockSize − at avoids overflowing at + size. For example, with blockSize 600 and
  // sizes 100 and 500, at goes from 4 to 104, and 500 > 496 fails.
  if (blockSize < entries * 2) return false;
  size_t at = entries * 2;
  for (size_t i = 0; i < entries; ++i) {
    const uint16_t size = ReadSize(block + i * 2);
    if (size > blockSize - at) return false;
    out[i] = CodeRef{size != 0 ? block + at : nullptr, size};
    at += size;
  }
  return true;
}

// Closes the archives before freeing the blocks they were opened over, then resets all state so a
// later ExpandShaderCode can retry. It also handles a partial expansion, where blocks that were
// never reached are still null.
void FreeBlocks() {
  for (int i = 0; i < 2; ++i) {
    if (gPack.archives[i].InUse) CloseArchiveState(&gPack.archives[i]);
  }
  for (uint8_t*& block : gPack.blocks) {
    if (block != nullptr) MemFree(block);
    block = nullptr;
  }
  if (gPack.table != nullptr) MemFree(gPack.table);
  gPack.table = nullptr;
  std::memset(gPack.mix, 0, sizeof(gPack.mix));
  gPack.expanded = 0;
}

// A member's offset and length come from the archive directory, and they are bounded by the
// decoded block's size. Checking offset first keeps imageSize − offset from wrapping.
const void* ArchiveMember(int archive, const char* name, size_t* size) {
  if (!gPack.expanded || name == nullptr) return nullptr;
  uint64_t offset = 0;
  uint64_t length = 0;
  ARCHIVE* state = &gPack.archives[archive];
  if (GetArchiveMemberPos(state, name, &offset, &length) != 0) return nullptr;
  const size_t imageSize = gPack.blockSizes[archive == 0 ? kShaderPackBaseArchive : kShaderPackFilterArchive];
  if (offset > imageSize || length > imageSize - offset) return nullptr;
  if (size != nullptr) *size = static_cast<size_t>(length);
  return static_cast<const uint8_t*>(GetArchiveMemoryImage(state)) + offset;
}

}  // namespace

// Returns at once when already expanded. The test pack is picked anew at each expansion. Archive
// states are cleared first, so FreeBlocks closes only archives that actually opened. Decoding
// stops at the first block that fails.
int ExpandShaderCode() {
  if (gPack.expanded) return 1;
  const SHADERPACKSOURCE& source = gTestPack != nullptr ? *gTestPack : BuiltInShaderPack;
  for (int i = 0; i < 2; ++i) ClearArchiveState(&gPack.archives[i]);
  bool ok = true;
  for (int block = 0; block < kShaderPackBlocks && ok; ++block) {
    gPack.blocks[block] = Decode(source, block, &gPack.blockSizes[block]);
    ok = gPack.blocks[block] != nullptr;
  }
  // The archives are opened with no key: no application key exists yet.
  ok = ok && OpenArchiveFromMemory(&gPack.archives[0], gPack.blocks[kShaderPackBaseArchive],
                                   gPack.blockSizes[kShaderPackBaseArchive], nullptr) == 0;
  ok = ok && OpenArchiveFromMemory(&gPack.archives[1], gPack.blocks[kShaderPackFilterArchive],
                                   gPack.blockSizes[kShaderPackFilterArchive], nullptr) == 0;
  ok = ok && IndexCodes(gPack.blocks[kShaderPackMixTable], gPack.blockSizes[kShaderPackMixTable], kMixShaderCount,
                        gPack.mix);
  // The table is zeroed and sized for (16,384 + 6,912) × 6 = 139,776 entries, vertex rows first.
  if (ok) {
    const size_t entries = static_cast<size_t>(kBaseVertexShaderRows + kBasePixelShaderRows) * kBaseShaderColumns;
    gPack.table = static_cast<CodeRef*>(MemCalloc(entries * sizeof(CodeRef)));
    ok = gPack.table != nullptr && IndexCodes(gPack.blocks[kShaderPackCodeTable],
                                              gPack.blockSizes[kShaderPackCodeTable], entries, gPack.table);
  }
  // Any failure frees everything made so far and leaves expanded at 0.
  if (!ok) {
    FreeBlocks();
    return 0;
  }
  gPack.expanded = 1;
  return 1;
}

// The filter state is released even when the pack is not expanded.
int ReleaseShaderCode() {
  // The graphics end: what the filters kept of this start goes too.
  ReleaseFilterState();
  if (gPack.expanded) FreeBlocks();
  return 1;
}

int IsShaderCodeExpanded() { return gPack.expanded; }

const void* GetBaseShaderMember(const char* name, size_t* size) { return ArchiveMember(0, name, size); }

const void* GetFilterShaderMember(const char* name, size_t* size) { return ArchiveMember(1, name, size); }

// Pixel rows follow every vertex row. For example, pixel row 409, column 0 is index (16,384 + 409)
// × 6 = 100,758.
const void* GetBaseShaderTableCode(int pixel, int row, int column, size_t* size) {
  const int rows = pixel ? kBasePixelShaderRows : kBaseVertexShaderRows;
  if (!gPack.expanded || row < 0 || row >= rows || column < 0 || column >= kBaseShaderColumns) return nullptr;
  const size_t index =
      (static_cast<size_t>(pixel ? kBaseVertexShaderRows + row : row)) * kBaseShaderColumns + static_cast<size_t>(column);
  if (size != nullptr) *size = gPack.table[index].size;
  return gPack.table[index].code;
}

// Valid indices are 0 to 255. An empty entry returns null with size 0.
const void* GetMixShaderCode(int index, size_t* size) {
  if (!gPack.expanded || index < 0 || index >= kMixShaderCount) return nullptr;
  if (size != nullptr) *size = gPack.mix[index].size;
  return gPack.mix[index].code;
}

// Only read by ExpandShaderCode, so an expansion already made is left as it is.
void SetShaderPackForTest(const SHADERPACKSOURCE* pack) { gTestPack = pack; }
