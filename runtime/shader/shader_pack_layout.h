// The layout of the built-in shader pack, shared by the runtime that expands
// it and the build tool that makes it (tools/shaderpack).
//
// Four blocks, each in the runtime's LZ coding: A and B are resource
// archives opened with no key (the pack is read at graphics start, before
// any application key exists); A holds the base pixel shaders of 2-D
// drawing, B the filter shaders. C is the code table of the base 3-D
// shaders: 16,384 rows of six u16 sizes for the vertex shaders, 6,912 rows of
// six for the pixel shaders, then every non-empty code back to back in table
// order. D is the table of the 256 single-source channel-mix shaders: 256
// u16 sizes, then the codes. Archive members are stored uncompressed, so a
// shader's code is used where it lies in the archive image.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kShaderPackBlocks = 4;
constexpr int kShaderPackBaseArchive = 0;
constexpr int kShaderPackFilterArchive = 1;
constexpr int kShaderPackCodeTable = 2;
constexpr int kShaderPackMixTable = 3;

constexpr int kBaseVertexShaderRows = 16384;
constexpr int kBasePixelShaderRows = 6912;
constexpr int kBaseShaderColumns = 6;
constexpr size_t kBaseShaderTableBytes =
    static_cast<size_t>(kBaseVertexShaderRows + kBasePixelShaderRows) * kBaseShaderColumns * 2;
// The entries the graphics start makes its default 3-D shaders from.
constexpr int kDefaultVertexShaderRow = 5462;
constexpr int kDefaultVertexShaderColumn = 2;
constexpr int kDefaultPixelShaderRow = 409;
constexpr int kDefaultPixelShaderColumn = 0;

constexpr int kMixShaderCount = 256;
constexpr size_t kMixShaderTableBytes = kMixShaderCount * 2;

// The base 2-D pixel shaders: four without a texture (by stage kind), and 32
// by blend-graphic kind (0 none, 1 cross-fade, 2 border wipe, 3 alpha mask),
// stage kind and ignore-colour.
constexpr int kBaseBlendKinds = 4;
constexpr int kBaseTextureTypes = 4;
constexpr int kBaseBlendShaders = kBaseBlendKinds * kBaseTextureTypes * 2;

struct SHADERPACKSOURCE {
  const uint8_t* blocks[kShaderPackBlocks];
  size_t sizes[kShaderPackBlocks];
};

// The pack built into the program.
extern const SHADERPACKSOURCE BuiltInShaderPack;
