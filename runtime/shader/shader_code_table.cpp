// The constant table of a shader code, read with the size the code came
// with: user shader files are outside input.
#include <cstdint>
#include <cstring>

#include "platform/d3d9/shader_code.h"
#include "runtime/shader/shader_handle.h"

namespace {

// Where a constant table sits in a code: the comment that is the second
// token, its entry count at byte 24 and its entries from byte 40.
constexpr size_t kCommentTokenAt = 4;
constexpr size_t kConstantCountAt = 24;
constexpr size_t kConstantEntriesAt = 40;

uint32_t ReadWord(const uint8_t* at) {
  uint32_t v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

}  // namespace

int ReadShaderCodeTable(const void* code, size_t size, int isVertex, int* count, size_t* first) {
  *count = 0;
  *first = 0;
  D3D9_SHADER_CODE_INFO info;
  if (!D3d9ReadShaderCode(code, size, &info)) return -1;
  if (isVertex >= 0 && info.vertex != (isVertex != 0)) return -1;
  const uint8_t* bytes = static_cast<const uint8_t*>(code);
  const uint32_t comment = ReadWord(bytes + kCommentTokenAt);
  if ((comment & 0xFFFFu) != kD3d9CommentToken || info.constantTable == nullptr ||
      info.constantTable != bytes + kCommentTokenAt + 8) {
    return 0;  // no table: the first comment is not one
  }
  // The table's entries must lie inside its comment.
  const size_t commentEnd = kCommentTokenAt + 4 + static_cast<size_t>(comment >> 16) * 4;
  if (commentEnd < kConstantEntriesAt) return -1;
  const uint32_t entries = ReadWord(bytes + kConstantCountAt);
  if (entries > (commentEnd - kConstantEntriesAt) / kD3d9ConstantEntryBytes) return -1;
  *count = static_cast<int>(entries);
  *first = entries != 0 ? kConstantEntriesAt : 0;
  return 0;
}

