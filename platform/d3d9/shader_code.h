// The shader code the device's CreateVertexShader and CreatePixelShader
// take: a token stream shaped like Direct3D 9 shader bytecode whose program
// is GLSL instead of shader-model instructions.
//
//   token 0       version: 0xFFFE0200 (vertex, vs_2_0) or 0xFFFF0200 (pixel)
//   comments      0xFFFE | (n << 16) followed by n tokens; the first token
//                 of a comment names it:
//                   "CTAB"  the constant table (optional, first when there):
//                           size, creator, version, constant count,
//                           offset of the entries (28), flags, target, then
//                           20-byte entries and their names
//                   "GLSL"  byte length, then the source, zero-padded
//   end           0x0000FFFF
//
// The GLSL defines `vec4 ps_main()` (pixel) or `void vs_main()` (vertex) and
// no version line; the device puts a prelude before it that declares what a
// shader of that model reads:
//   pixel:  vDiffuse, vSpecular (v0, v1), vTex0..vTex7 (t0..t7), samplers
//           s0..s7 (the stages' textures), constants c[224], ci[16], cb[16];
//   vertex: inputs vPosition, vNormal, vColor0, vColor1, vTexCoord0..7,
//           constants vc[256], vci[16], vcb[16]; it writes oPos (clip space
//           as Direct3D has it), oD0, oD1, oT0..oT7 and oFog.
// After the pixel shader the alpha test and fog apply as for fixed-function
// drawing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kD3d9VertexShaderVersion = 0xFFFE0200u;
constexpr uint32_t kD3d9PixelShaderVersion = 0xFFFF0200u;
constexpr uint32_t kD3d9ShaderEndToken = 0x0000FFFFu;
constexpr uint32_t kD3d9CommentToken = 0xFFFEu;
constexpr uint32_t kD3d9MaxCommentTokens = 0x7FFFu;
constexpr uint32_t kD3d9ConstantTableTag = 0x42415443u;  // "CTAB"
constexpr uint32_t kD3d9GlslTag = 0x4C534C47u;           // "GLSL"
// The constant table: its header is 28 bytes, each entry 20.
constexpr size_t kD3d9ConstantTableHeaderBytes = 28;
constexpr size_t kD3d9ConstantEntryBytes = 20;

struct D3D9_SHADER_CODE_INFO {
  bool vertex = false;
  size_t size = 0;                            // bytes up to and with the end token
  const char* glsl = nullptr;                 // the source (not terminated)
  size_t glslLength = 0;
  const uint8_t* constantTable = nullptr;     // the "CTAB" comment's body after the tag
  size_t constantTableBytes = 0;
};

// Reads a shader code of at most maxBytes bytes. Returns false when it is not
// one: a wrong version token, a token other than a comment before the end, a
// comment or source running past maxBytes or past its comment, no GLSL.
bool D3d9ReadShaderCode(const void* code, size_t maxBytes, D3D9_SHADER_CODE_INFO* info);

// One constant of a constant table.
struct D3D9_SHADER_CONSTANT {
  std::string name;
  uint16_t registerSet;  // 0 bool, 1 int4, 2 float4, 3 sampler
  uint16_t registerIndex;
  uint16_t registerCount;
};

// Builds a shader code (for tools and tests); empty when a comment would
// outgrow its 15-bit length.
std::vector<uint8_t> D3d9BuildShaderCode(bool vertex, const std::string& glsl,
                                         const std::vector<D3D9_SHADER_CONSTANT>& constants = {});
