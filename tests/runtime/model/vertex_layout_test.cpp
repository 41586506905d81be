// The vertex layouts of the shared model buffers: every bucket's stride and
// FVF code against the layout table, every layout written byte for byte,
// and the bone index that would wrap.
#include "runtime/model/model_vertex_layout.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/runtime/model/model_fixture.h"

namespace {

// The texture bits of the FVF for 0 to 8 four-float sets.
constexpr DWORD kTextureBits[9] = {0,         0x20100,   0xA0200,    0x2A0300,  0xAA0400,
                                   0x2AA0500, 0xAAA0600, 0x2AAA0700, 0xAAAA0800};

TEST(ModelBuckets, EveryBucketHasTheLayoutsStrideAndFvf) {
  int expectedBucket = 0;
  for (int type = 0; type < 3; ++type) {
    for (int tangent = 0; tangent < 2; ++tangent) {
      for (int sets = 0; sets <= 8; ++sets, ++expectedBucket) {
        SCOPED_TRACE(testing::Message() << type << "/" << tangent << "/" << sets);
        const int bucket = GetModelBucketIndex(type, tangent, sets);
        EXPECT_EQ(expectedBucket, bucket);
        EXPECT_EQ(kExpectedLayouts[type][tangent].strideBase + 16 * sets, GetModelBucketStride(bucket));
        EXPECT_EQ(type == 0 && tangent == 0 ? 0xD2u | kTextureBits[sets] : 0u, GetModelBucketFvf(bucket));
      }
    }
  }
  EXPECT_EQ(kModelBucketCount, expectedBucket);
}

// One part of a frame of its own, in plain memory. Its source records sit on
// a 16-byte boundary; the part's source pointer is `sourceOffset` (1 to 16)
// bytes past the boundary before them.
struct LoosePart {
  LoosePart(const PartSpec& spec, int p, size_t sourceOffset) {
    for (int i = 0; i < kNormalEntries; ++i) normals.push_back(NormalEntry(i));
    frame.normals = normals.data();
    material.tangentFlag = spec.tangent;
    table.assign(static_cast<size_t>(MeshRecords(spec)) * MeshRecordSize(spec), 0xEE);
    for (int r = 0; r < MeshRecords(spec); ++r) {
      uint8_t* record = table.data() + static_cast<size_t>(r) * MeshRecordSize(spec);
      const MODELMESHVERTEX head = {-1, NormalIndex(r), Diffuse(p, r), Specular(p, r), -1};
      std::memcpy(record, &head, sizeof(head));
      for (int s = 0; s < spec.sets; ++s) {
        const float uv[2] = {U(p, r, s), V(p, r, s)};
        std::memcpy(record + sizeof(head) + s * sizeof(uv), uv, sizeof(uv));
      }
    }
    mesh = {&frame, &material, 1, &part, 1, spec.sets, MeshRecordSize(spec), table.data()};
    // 64 bytes of slack: the records begin at the next 16-byte boundary.
    source.resize(SourceRecordSize(spec.type) * spec.vertices / 16 + 8);
    uint8_t* aligned = reinterpret_cast<uint8_t*>(source.data()) + 16;
    FillSource(aligned, spec.type, p, spec.vertices);
    for (int v = 0; v < spec.vertices; ++v) refs.push_back(VertexRef(spec, v));
    part.mesh = &mesh;
    part.layoutType = spec.type;
    part.vertexCount = spec.vertices;
    part.vertexRefs = refs.data();
    part.source = aligned - 16 + sourceOffset;
  }

  struct alignas(16) Chunk {
    uint8_t bytes[16];
  };
  std::vector<MODELNORMAL> normals;
  std::vector<uint8_t> table;
  std::vector<Chunk> source;
  std::vector<uint32_t> refs;
  MODELFRAME frame = {};
  MODELMATERIAL material = {};
  MODELMESH mesh = {};
  MODELPART part = {};
};

TEST(ModelVertexLayout, EveryLayoutWritesItsFieldsAndZeroesTheRest) {
  constexpr int kVertices = 6;
  for (uint16_t type = 0; type < 3; ++type) {
    for (int tangent = 0; tangent < 2; ++tangent) {
      for (int sets : {0, 1, 3, 8}) {
        SCOPED_TRACE(testing::Message() << type << "/" << tangent << "/" << sets);
        const PartSpec spec = {type, tangent, sets, kVertices, 0, 0};
        const int p = type * 2 + tangent;
        LoosePart loose(spec, p, sets % 2 == 0 ? 16 : 4);
        const int stride = ExpectedStride(spec);
        std::vector<uint8_t> written(static_cast<size_t>(stride) * kVertices, 0xCD);
        ASSERT_EQ(0, WriteModelPartVertices(&loose.part, written.data(), stride));
        for (int v = 0; v < kVertices; ++v) {
          const std::vector<uint8_t> expected = ExpectedVertex(spec, p, v);
          EXPECT_EQ(expected, std::vector<uint8_t>(written.begin() + v * stride, written.begin() + (v + 1) * stride))
              << "vertex " << v;
        }
      }
    }
  }
}

// A bone index is stored times 3 in one byte: 85 is the largest that fits.
// Debug builds refuse a larger one; others keep the low 8 bits.
TEST(ModelVertexLayout, ABoneIndexThatWouldWrapIsRefusedInDebugBuilds) {
  for (uint16_t type : {kModelPartSkin4, kModelPartSkin8}) {
    SCOPED_TRACE(type);
    const PartSpec spec = {type, 0, 0, 1, 0, 0};
    LoosePart loose(spec, 0, 16);
    auto* skin4 = reinterpret_cast<MODELSKIN4SOURCE*>(reinterpret_cast<uint8_t*>(loose.source.data()) + 16);
    auto* skin8 = reinterpret_cast<MODELSKIN8SOURCE*>(skin4);
    uint8_t* lastBone = type == kModelPartSkin4 ? &skin4->bones[3] : &skin8->moreBones[3];
    const int lastBoneByte = kExpectedLayouts[type][0].bones + kExpectedLayouts[type][0].boneCount - 1;
    const int stride = ExpectedStride(spec);
    std::vector<uint8_t> written(static_cast<size_t>(stride));

    *lastBone = 85;
    ASSERT_EQ(0, WriteModelPartVertices(&loose.part, written.data(), stride));
    EXPECT_EQ(255, written[static_cast<size_t>(lastBoneByte)]);

    *lastBone = 86;
#ifndef NDEBUG
    EXPECT_EQ(-1, WriteModelPartVertices(&loose.part, written.data(), stride));
#else
    ASSERT_EQ(0, WriteModelPartVertices(&loose.part, written.data(), stride));
    EXPECT_EQ(2, written[static_cast<size_t>(lastBoneByte)]);
#endif
  }
}

}  // namespace
