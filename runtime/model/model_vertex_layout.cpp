/*
 * Assigns each model part a bucket of the shared vertex buffers and writes its vertices in that
 * bucket's layout. A bucket number folds layout type, tangent flag and set count together; stride
 * and FVF are read back from it, with field offsets from kLayouts. Positions and bones come from
 * the part's aligned source. Normals come through the mesh's frame, and colours and texture
 * coordinates from mesh vertex records chosen by vertexRefs. Each vertex is then padded with zeros
 * up to the stride.
 */
#include "runtime/model/model_vertex_layout.h"

#include <cstring>

namespace {

constexpr int kSetBytes = 16;  // u, v, 1.0, 1.0
// Two tangent halves, each with set counts 0 through the maximum.
constexpr int kBucketsPerType = 2 * (kModelMaxTexCoordSets + 1);
constexpr int kBucketsPerTangent = kModelMaxTexCoordSets + 1;
constexpr DWORD kRigidFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR;
constexpr uintptr_t kSourceAlignment = 16;

// By layout type, then tangent flag.
constexpr MODELVERTEXLAYOUT kLayouts[kModelLayoutTypes][2] = {
    {{-1, -1, -1, -1, 12, 24, 28, 32, 64, 0}, {-1, -1, 12, 24, 36, 48, 52, 56, 56, 0}},
    {{12, 16, -1, -1, 32, 44, 48, 52, 52, 4}, {12, 16, 32, 44, 56, 68, 72, 76, 76, 4}},
    {{12, 20, -1, -1, 52, 64, 68, 72, 72, 8}, {12, 20, 52, 64, 76, 88, 92, 96, 96, 8}},
};

// memcpy permits unaligned destination offsets.
void Put(uint8_t* dest, int offset, const void* value, size_t size) { std::memcpy(dest + offset, value, size); }

// The index byte of one bone: a 0..255 index times 3, kept to 8 bits.
bool PutBone(uint8_t* dest, uint8_t bone) {
#ifndef NDEBUG
  // Release builds skip this, so bone 86 gives 258, which wraps to 2; 85 gives 255.
  if (bone > kModelMaxBoneIndex) return false;
#endif
  *dest = static_cast<uint8_t>(bone * 3);
  return true;
}

}  // namespace

const MODELVERTEXLAYOUT& GetModelVertexLayout(int layoutType, int tangent) {
  // No range check: layoutType must be below kModelLayoutTypes.
  return kLayouts[layoutType][tangent ? 1 : 0];
}

int GetModelBucketIndex(int layoutType, int tangent, int sets) {
  // Type 1, tangent, 2 sets: 1 × 18 + 9 + 2 = 29.
  return layoutType * kBucketsPerType + (tangent ? kBucketsPerTangent : 0) + sets;
}

int GetModelBucketStride(int bucket) {
  // Bucket 29 decodes as 29 % 9 = 2 sets, (29 / 9) % 2 = 1 tangent, 29 / 18 = 1 type.
  const int sets = bucket % kBucketsPerTangent;
  const int tangent = (bucket / kBucketsPerTangent) % 2;
  return GetModelVertexLayout(bucket / kBucketsPerType, tangent).baseStride + sets * kSetBytes;
}

DWORD GetModelBucketFvf(int bucket) {
  // Only the rigid no-tangent buckets, 0 up to the maximum set count, get an FVF.
  if (bucket >= kBucketsPerTangent) return 0;
  const int sets = bucket;
  DWORD fvf = kRigidFvf | (static_cast<DWORD>(sets) << D3DFVF_TEXCOUNT_SHIFT);
  // Each set is declared as four floats, matching kSetBytes.
  for (int i = 0; i < sets; ++i) fvf |= D3DFVF_TEXCOORDSIZE4(i);
  return fvf;
}

int WriteModelPartVertices(const MODELPART* part, uint8_t* dest, int stride) {
  const MODELMESH* mesh = part->mesh;
  // A null material means no tangent data.
  const int tangent = mesh->material != nullptr && mesh->material->tangentFlag ? 1 : 0;
  const MODELVERTEXLAYOUT& layout = GetModelVertexLayout(part->layoutType, tangent);
  const int sets = mesh->texCoordSetCount;
  // For the rigid no-tangent layout, sets start at 32 and the base stride is 64: 2 sets write 64
  // of 96 bytes, leaving 32 zeroed.
  const int written = layout.sets + sets * kSetBytes;
  const MODELNORMAL* normals = mesh->frame->normals;
  const auto* source = reinterpret_cast<const uint8_t*>(
      (reinterpret_cast<uintptr_t>(part->source) + kSourceAlignment - 1) & ~(kSourceAlignment - 1));
  static constexpr float kOne = 1.0f;

  for (int v = 0; v < part->vertexCount; ++v) {
    uint8_t* out = dest + static_cast<size_t>(v) * stride;
    switch (part->layoutType) {
      case kModelPartRigid: {
        const auto* in = reinterpret_cast<const MODELRIGIDSOURCE*>(source) + v;
        Put(out, 0, &in->position, sizeof(VECTOR));
        break;
      }
      case kModelPartSkin4: {
        const auto* in = reinterpret_cast<const MODELSKIN4SOURCE*>(source) + v;
        Put(out, 0, &in->position, sizeof(VECTOR));
        for (int b = 0; b < 4; ++b) {
          // Returning here leaves the earlier vertices written.
          if (!PutBone(out + layout.bones + b, in->bones[b])) return -1;
        }
        Put(out, layout.weights, in->weights, sizeof(in->weights));
        break;
      }
      // Any type other than rigid or 4-bone is read as 8-bone.
      default: {
        const auto* in = reinterpret_cast<const MODELSKIN8SOURCE*>(source) + v;
        Put(out, 0, &in->position, sizeof(VECTOR));
        for (int b = 0; b < 4; ++b) {
          if (!PutBone(out + layout.bones + b, in->bones[b])) return -1;
          if (!PutBone(out + layout.bones + 4 + b, in->moreBones[b])) return -1;
        }
        Put(out, layout.weights, in->weights, sizeof(in->weights));
        break;
      }
    }

    // vertexRefs picks a record of vertexRecordSize bytes; the head is copied because records need
    // not be aligned.
    const uint8_t* record = mesh->vertices + static_cast<size_t>(part->vertexRefs[v]) * mesh->vertexRecordSize;
    MODELMESHVERTEX head;
    std::memcpy(&head, record, sizeof(head));
    const MODELNORMAL& normal = normals[head.normalIndex];
    Put(out, layout.normal, &normal.normal, sizeof(VECTOR));
    if (tangent) {
      Put(out, layout.tangent, &normal.tangent, sizeof(VECTOR));
      Put(out, layout.binormal, &normal.binormal, sizeof(VECTOR));
    }
    Put(out, layout.diffuse, &head.diffuse, sizeof(DWORD));
    Put(out, layout.specular, &head.specular, sizeof(DWORD));
    // Each set takes u and v from the floats after the head and appends 1.0, 1.0.
    const uint8_t* uv = record + sizeof(MODELMESHVERTEX);
    for (int s = 0; s < sets; ++s) {
      uint8_t* set = out + layout.sets + s * kSetBytes;
      std::memcpy(set, uv + s * 2 * sizeof(float), 2 * sizeof(float));
      std::memcpy(set + 8, &kOne, sizeof(float));
      std::memcpy(set + 12, &kOne, sizeof(float));
    }
    // Buffers come from the device uninitialised; what the layout leaves
    // unwritten is zeroed rather than left to whatever was there.
    if (written < stride) std::memset(out + written, 0, static_cast<size_t>(stride - written));
  }
  return 0;
}
