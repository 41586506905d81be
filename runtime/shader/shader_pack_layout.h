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

// The rows of the base 3-D vertex shaders, by the state of 3-D drawing:
// lighting L (0, 1), A (1 when lighting is on and one of device lights 0 to
// 2 is on), the fog mode F (0 none or fog off, 1 exponential, 2 squared, 3
// linear) and the types t0, t1, t2 of device lights 0 to 2 (0 off, 1 point,
// 2 spot, 3 directional): ((((L x 2 + A) x 8 + F) x 4 + t0) x 4 + t1) x 4 +
// t2, times 8, plus the variant of the lit colours. That fills the 16,384
// rows exactly. Each vertex layout has its column; the runtime's 3-D
// polygons (48-byte vertices) use column 0.
constexpr int kBase3dVariants = 8;
constexpr int kBase3dVariantSpecular = 1;            // the specular colour is lit
constexpr int kBase3dVariantDiffuseFromVertex = 2;   // diffuse material from vertex colour 1
constexpr int kBase3dVariantSpecularFromVertex = 4;  // specular material from vertex colour 2
constexpr int kBase3dPolygonColumn = 0;
constexpr int Base3dVertexShaderIndex(int lighting, int lit, int fog, int t0, int t1, int t2) {
  return (((((lighting * 2 + lit) * 8 + fog) * 4 + t0) * 4 + t1) * 4 + t2) * kBase3dVariants;
}
static_assert(Base3dVertexShaderIndex(1, 1, 7, 3, 3, 3) + kBase3dVariants == kBaseVertexShaderRows,
              "the index reaches every row and no further");
// The pixel index is kept by the same state, ((((L x 4 + A) x 6 + k0) x 3 +
// k1) x 3 + k2) x 8 with k 0 off, 1 point or spot, 2 directional. Lighting
// is done per vertex, so the pixel stage of 3-D drawing does not depend on
// the lights: it is the base pixel shader of the blend state, and the pixel
// part of the table holds the default entry alone.
constexpr int Base3dPixelShaderIndex(int lighting, int lit, int k0, int k1, int k2) {
  return ((((lighting * 4 + lit) * 6 + k0) * 3 + k1) * 3 + k2) * kBase3dVariants;
}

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
