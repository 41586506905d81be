// Reading and building the device's shader code: tokens are checked one by
// one against the bytes left, so a damaged code is refused without reading
// past it.
#include "platform/d3d9/shader_code.h"

#include <cstring>

namespace {

// The memcpy reads a token from any byte offset, aligned or not, in the host's byte order.
uint32_t ReadToken(const uint8_t* p) {
  uint32_t t;
  std::memcpy(&t, p, sizeof t);
  return t;
}

void PutToken(std::vector<uint8_t>* out, uint32_t t) {
  const size_t at = out->size();
  out->resize(at + 4);
  std::memcpy(out->data() + at, &t, 4);
}

// Zero bytes bring the length up to whole tokens, so a comment's token count covers it; a 5-byte
// source gets 3 bytes of padding.
void PadToToken(std::vector<uint8_t>* out) {
  while (out->size() % 4 != 0) out->push_back(0);
}

}  // namespace

bool D3d9ReadShaderCode(const void* code, size_t maxBytes, D3D9_SHADER_CODE_INFO* info) {
  *info = D3D9_SHADER_CODE_INFO{};
  // Eight bytes is the least a code can be: the version token and the end token.
  if (code == nullptr || maxBytes < 8) return false;
  const uint8_t* bytes = static_cast<const uint8_t*>(code);
  const uint32_t version = ReadToken(bytes);
  if (version != kD3d9VertexShaderVersion && version != kD3d9PixelShaderVersion) return false;
  info->vertex = version == kD3d9VertexShaderVersion;
  size_t at = 4;
  bool first = true;
  for (;;) {
    // `at` never passes maxBytes, because every advance is checked against the bytes left first,
    // so this subtraction cannot wrap.
    if (maxBytes - at < 4) return false;
    const uint32_t token = ReadToken(bytes + at);
    at += 4;
    if (token == kD3d9ShaderEndToken) break;
    // Only comments may come before the end token; a comment's length has 15 bits, so a token with
    // bit 31 set is refused with any other token.
    if ((token & 0xFFFFu) != kD3d9CommentToken || (token & 0x80000000u) != 0) return false;
    // The high half counts tokens: a count of 3 gives a 12-byte comment body.
    const size_t length = static_cast<size_t>(token >> 16) * 4;
    // A comment must hold at least its tag token.
    if (length < 4 || maxBytes - at < length) return false;
    const uint8_t* body = bytes + at;
    const uint32_t tag = ReadToken(body);
    // A constant table counts only as the first comment, and any later one is skipped; a later
    // "GLSL" comment replaces an earlier one's source.
    if (tag == kD3d9ConstantTableTag && first) {
      info->constantTable = body + 4;
      info->constantTableBytes = length - 4;
    } else if (tag == kD3d9GlslTag) {
      if (length < 8) return false;
      const uint32_t sourceLength = ReadToken(body + 4);
      // The source must fit in its comment after the tag and length tokens; the padding that
      // follows it is not part of it.
      if (sourceLength > length - 8) return false;
      info->glsl = reinterpret_cast<const char*>(body + 8);
      info->glslLength = sourceLength;
    }
    first = false;
    at += length;
  }
  if (info->glsl == nullptr) return false;
  // The size runs through the end token, since `at` has already stepped past it.
  info->size = at;
  return true;
}

std::vector<uint8_t> D3d9BuildShaderCode(bool vertex, const std::string& glsl,
                                         const std::vector<D3D9_SHADER_CONSTANT>& constants) {
  std::vector<uint8_t> out;
  PutToken(&out, vertex ? kD3d9VertexShaderVersion : kD3d9PixelShaderVersion);
  if (!constants.empty()) {
    // Header, entries, then the names, offsets counted from the header.
    std::vector<uint8_t> table;
    const uint32_t entries = static_cast<uint32_t>(constants.size());
    PutToken(&table, static_cast<uint32_t>(kD3d9ConstantTableHeaderBytes));
    PutToken(&table, 0);  // creator
    PutToken(&table, vertex ? kD3d9VertexShaderVersion : kD3d9PixelShaderVersion);
    PutToken(&table, entries);
    PutToken(&table, static_cast<uint32_t>(kD3d9ConstantTableHeaderBytes));
    PutToken(&table, 0);  // flags
    PutToken(&table, 0);  // target
    // Names follow the header and all entries, and offsets count from the table's start after the
    // tag; with 2 constants the first name sits at 28 + 2 * 20 = 68.
    size_t nameAt = kD3d9ConstantTableHeaderBytes + entries * kD3d9ConstantEntryBytes;
    std::vector<uint8_t> names;
    for (const D3D9_SHADER_CONSTANT& c : constants) {
      PutToken(&table, static_cast<uint32_t>(nameAt + names.size()));
      // The register set goes in the low 16 bits and the register index in the high 16.
      PutToken(&table, static_cast<uint32_t>(c.registerSet) | (static_cast<uint32_t>(c.registerIndex) << 16));
      PutToken(&table, c.registerCount);
      PutToken(&table, 0);  // type information
      PutToken(&table, 0);  // default value
      names.insert(names.end(), c.name.begin(), c.name.end());
      names.push_back(0);
    }
    table.insert(table.end(), names.begin(), names.end());
    PadToToken(&table);
    // The +1 counts the tag token, which is written outside `table` but lies inside the comment.
    if (table.size() / 4 + 1 > kD3d9MaxCommentTokens) return {};
    PutToken(&out, kD3d9CommentToken | static_cast<uint32_t>((table.size() / 4 + 1) << 16));
    PutToken(&out, kD3d9ConstantTableTag);
    out.insert(out.end(), table.begin(), table.end());
  }
  std::vector<uint8_t> body;
  PutToken(&body, kD3d9GlslTag);
  PutToken(&body, static_cast<uint32_t>(glsl.size()));
  body.insert(body.end(), glsl.begin(), glsl.end());
  PadToToken(&body);
  // `body` already holds its tag, so its own size is the whole count.
  if (body.size() / 4 > kD3d9MaxCommentTokens) return {};
  PutToken(&out, kD3d9CommentToken | static_cast<uint32_t>((body.size() / 4) << 16));
  out.insert(out.end(), body.begin(), body.end());
  PutToken(&out, kD3d9ShaderEndToken);
  return out;
}
