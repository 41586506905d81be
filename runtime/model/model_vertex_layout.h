// The vertex layouts of the shared model buffers: which bucket a part goes
// to, the FVF code and stride of each bucket, and the writing of a part's
// vertices in its bucket's layout.
//
// Six layouts, by layout type (rigid, 4 bones, 8 bones) and tangent flag,
// each followed by k texture-coordinate sets of four floats (u, v, 1, 1).
// A bone index is written as index x 3 in one byte; an index above
// kModelMaxBoneIndex would wrap, which debug builds refuse.
#pragma once

#include <cstdint>

#include "runtime/model/model_records.h"

constexpr int kModelMaxBoneIndex = 85;

// Byte offsets of the fields of one layout; -1 for a field it lacks.
struct MODELVERTEXLAYOUT {
  int bones;  // the index bytes
  int weights;
  int tangent;
  int binormal;
  int normal;
  int diffuse;
  int specular;
  int sets;  // the first texture-coordinate set
  int baseStride;  // the stride without the sets
  int boneCount;   // 0, 4 or 8
};

const MODELVERTEXLAYOUT& GetModelVertexLayout(int layoutType, int tangent);
// type x 18 + tangent x 9 + sets.
int GetModelBucketIndex(int layoutType, int tangent, int sets);
// The stride of a bucket; the rigid layout without tangents keeps 32 bytes
// beyond its fields.
int GetModelBucketStride(int bucket);
// XYZ, NORMAL, DIFFUSE, SPECULAR and four-float sets for the rigid layout
// without tangents; 0 (a vertex declaration) for every other bucket.
DWORD GetModelBucketFvf(int bucket);

// Writes the part's vertices, one per stride from dest on, in the layout of
// its bucket (the mesh's tangent flag and set count); the bytes of each
// vertex past its fields are zeroed. -1, with vertices partly written, for
// a bone index that would wrap (debug builds); else 0.
int WriteModelPartVertices(const MODELPART* part, uint8_t* dest, int stride);
