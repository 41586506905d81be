/*
 * Builds and frees the Direct3D buffers of model bases and instances. SetupModelBaseVertexBuffers
 * sorts a base's parts into buckets by layout type, tangent flag and texture-coordinate count, and
 * packs each bucket's parts into a doubly linked chain of blocks. It then creates and locks one
 * vertex and one index buffer per block, copies each part in at its offsets, unlocks, marks the
 * base built, and gives each settled instance its per-part dynamic vertex buffers. A failure
 * before unlocking frees every block. Releasing clears the built flag, so a later set-up, such as
 * RefreshAllModels, builds again.
 */
#include "runtime/model/model_buffers.h"

#include <cstdint>
#include <cstring>

#include "runtime/core/debug_alloc.h"
#include "runtime/core/handle_manager.h"
#include "runtime/graphics/device_forward.h"
#include "runtime/model/model_records.h"
#include "runtime/model/model_system.h"
#include "runtime/model/model_vertex_layout.h"

namespace {

constexpr DWORD kDynamicUsage = D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY;
// With kModelMaxTexCoordSets at 8 this is 9: CreateBuffers treats bucket indices 0 to 8 as the
// fixed-function ones.
constexpr int kFixedFunctionBuckets = kModelMaxTexCoordSets + 1;  // rigid, no tangents

MODELBASEDATA* GetBaseRecord(int handle) {
  return reinterpret_cast<MODELBASEDATA*>(GetHandleInfo(&ModelBaseHandleManage, handle));
}

// The base's instances that have no load pending, lowest slot first.
template <typename Visit>
void ForEachInstanceOf(const MODELBASEDATA* base, Visit visit) {
  // The load-count test skips instances still loading, so only settled instances are visited.
  ForEachRecord(ModelHandleManage, [&](HANDLEINFO* info) {
    auto* instance = reinterpret_cast<MODELDATA*>(info);
    if (GetHandleLoadCount(info) == 0 && instance->base == base) visit(instance);
  });
}

// -1 for a part that stays out of the shared buffers.
int PartBucket(const MODELPART& part) {
  const MODELMESH* mesh = part.mesh;
  // These checks keep the bucket index inside the kModelBucketCount buckets; a rejected part gets
  // no block from AssignParts, and FillParts and the instance set-up skip it.
  if (part.layoutType > kModelPartSkin8 || mesh->texCoordSetCount < 0 ||
      mesh->texCoordSetCount > kModelMaxTexCoordSets) {
    return -1;
  }
  // A mesh without a material counts as having no tangents.
  const int tangent = mesh->material != nullptr && mesh->material->tangentFlag ? 1 : 0;
  return GetModelBucketIndex(part.layoutType, tangent, mesh->texCoordSetCount);
}

// The block comes zero-filled, so its counts are 0 and its links null; the caller links it.
// UnlinkBlock drops both counters again.
MODELVERTEXBLOCK* NewBlock(MODELBASEDATA* base, MODELBUCKET* bucket) {
  auto* block = static_cast<MODELVERTEXBLOCK*>(MemCalloc(sizeof(MODELVERTEXBLOCK)));
  if (block == nullptr) return nullptr;
  ++base->vertexBlockCount;
  ++bucket->count;
  return block;
}

// The part's offsets are the block's totals before it is added: a block at 100 vertices and 300
// indices takes a part of 50 vertices and 120+30 indices at 100 and 300, then stands at 150 and
// 450. FillParts copies indices unchanged, so they stay relative to firstVertex.
void PlacePart(MODELPART* part, MODELVERTEXBLOCK* block) {
  part->block = block;
  part->firstVertex = block->vertexCount;
  part->firstIndex = block->indexCount;
  block->vertexCount += part->vertexCount;
  block->indexCount += part->indexCount0 + part->indexCount1;
}

// Run before a block is freed, so no part keeps a pointer to it.
void ForgetBlock(MODELBASEDATA* base, const MODELVERTEXBLOCK* block) {
  for (int i = 0; i < base->partCount; ++i) {
    if (base->parts[i].block == block) base->parts[i].block = nullptr;
  }
}

void ReleaseBlockBuffers(MODELVERTEXBLOCK* block, int asyncFlag) {
  if (block->vertexBuffer != nullptr) {
    // A buffer still locked, after a failure between filling and FinishBuckets, is unlocked before
    // it is released.
    if (block->lockedVertices != nullptr) Direct3DBuffer9_Unlock_Marshal(block->vertexBuffer, asyncFlag);
    ReleaseDirect3DObject(block->vertexBuffer, asyncFlag);
  }
  if (block->indexBuffer != nullptr) {
    if (block->lockedIndices != nullptr) Direct3DBuffer9_Unlock_Marshal(block->indexBuffer, asyncFlag);
    ReleaseDirect3DObject(block->indexBuffer, asyncFlag);
  }
  // Clearing every field lets a later pass see the block as having no buffers.
  block->vertexBuffer = nullptr;
  block->indexBuffer = nullptr;
  block->lockedVertices = nullptr;
  block->lockedIndices = nullptr;
}

// Back to nothing built: every block of every bucket and its buffers.
void ReleaseEveryBlock(MODELBASEDATA* base, int asyncFlag) {
  for (MODELBUCKET& bucket : base->buckets) {
    for (MODELVERTEXBLOCK* block = bucket.first; block != nullptr;) {
      // The next link is read before the block is freed.
      MODELVERTEXBLOCK* next = block->next;
      ReleaseBlockBuffers(block, asyncFlag);
      MemFree(block);
      block = next;
    }
    bucket = MODELBUCKET{};
  }
  base->vertexBlockCount = 0;
  for (int i = 0; i < base->partCount; ++i) {
    base->parts[i].block = nullptr;
    base->parts[i].firstVertex = 0;
    base->parts[i].firstIndex = 0;
  }
}

// Frees the block but not its buffers; callers release those first. The caller must not touch the
// block afterwards.
void UnlinkBlock(MODELBASEDATA* base, MODELBUCKET* bucket, MODELVERTEXBLOCK* block) {
  if (block->prev != nullptr) {
    block->prev->next = block->next;
  } else {
    bucket->first = block->next;
  }
  if (block->next != nullptr) {
    block->next->prev = block->prev;
  } else {
    bucket->last = block->prev;
  }
  ForgetBlock(base, block);
  MemFree(block);
  --bucket->count;
  --base->vertexBlockCount;
}

// Parts in order into the blocks of their buckets. A part that would bring a
// block to its limit opens the next block; a block that holds nothing yet
// takes the part whole, however large, so no block stays empty.
int AssignParts(MODELBASEDATA* base) {
  // The open block of each bucket, always its last one.
  MODELVERTEXBLOCK* current[kModelBucketCount] = {};
  for (int i = 0; i < base->partCount; ++i) {
    MODELPART& part = base->parts[i];
    const int b = PartBucket(part);
    if (b < 0) continue;
    MODELBUCKET& bucket = base->buckets[b];
    if (current[b] == nullptr) {
      current[b] = NewBlock(base, &bucket);
      // On -1, every block made so far is already linked into its bucket, so ReleaseEveryBlock in
      // the caller frees it.
      if (current[b] == nullptr) return -1;
      bucket.first = bucket.last = current[b];
    }
    MODELVERTEXBLOCK* block = current[b];
    const bool empty = block->vertexCount == 0 && block->indexCount == 0;
    // The sums are taken in 64 bits so large counts cannot overflow. For example, a block at
    // 393,000 vertices with a 300-vertex part reaches 393,300, which is at least 393,216, so a new
    // block opens.
    const int64_t vertices = static_cast<int64_t>(block->vertexCount) + part.vertexCount;
    const int64_t indices = static_cast<int64_t>(block->indexCount) + part.indexCount0 + part.indexCount1;
    if (!empty && (indices >= kModelBlockIndexLimit || vertices >= kModelBlockVertexLimit)) {
      MODELVERTEXBLOCK* next = NewBlock(base, &bucket);
      if (next == nullptr) return -1;
      next->prev = block;
      block->next = next;
      bucket.last = current[b] = block = next;
    }
    PlacePart(&part, block);
  }
  // A last block without indices draws nothing.
  for (MODELBUCKET& bucket : base->buckets) {
    // For example, a bucket whose only parts have no indices loses its block here.
    if (bucket.last != nullptr && bucket.last->indexCount == 0) UnlinkBlock(base, &bucket, bucket.last);
  }
  return 0;
}

int CreateBlockBuffers(MODELVERTEXBLOCK* block, int asyncFlag) {
  // Counts are read as unsigned and multiplied in 64 bits, and a size beyond Direct3D's 32-bit
  // UINT is refused. For example, 1,000 vertices at a 32-byte stride need 32,000 bytes, and 3,000
  // indices need 6,000.
  const uint64_t vertexBytes = static_cast<uint64_t>(static_cast<uint32_t>(block->vertexCount)) * block->stride;
  const uint64_t indexBytes = static_cast<uint64_t>(static_cast<uint32_t>(block->indexCount)) * sizeof(uint16_t);
  if (vertexBytes > UINT32_MAX || indexBytes > UINT32_MAX) return -1;
  IDirect3DVertexBuffer9* vertices = nullptr;
  if (Direct3DDevice9_CreateVertexBuffer_Marshal(static_cast<UINT>(vertexBytes), D3DUSAGE_WRITEONLY, block->fvf,
                                                 D3DPOOL_DEFAULT, &vertices, asyncFlag) < 0) {
    return -1;
  }
  // Each buffer and lock pointer is stored as soon as it exists, so after a later failure the
  // release can unlock and free exactly what was made.
  block->vertexBuffer = vertices;
  void* locked = nullptr;
  // Offset 0 and size 0 lock the whole buffer.
  if (Direct3DBuffer9_Lock_Marshal(vertices, 0, 0, &locked, 0, asyncFlag) != D3D_OK) return -1;
  block->lockedVertices = locked;
  IDirect3DIndexBuffer9* indices = nullptr;
  if (Direct3DDevice9_CreateIndexBuffer_Marshal(static_cast<UINT>(indexBytes), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                                D3DPOOL_DEFAULT, &indices, asyncFlag) < 0) {
    return -1;
  }
  block->indexBuffer = indices;
  locked = nullptr;
  if (Direct3DBuffer9_Lock_Marshal(indices, 0, 0, &locked, 0, asyncFlag) != D3D_OK) return -1;
  block->lockedIndices = locked;
  return 0;
}

// Without programmable shaders only the fixed-function buckets get buffers.
int CreateBuffers(MODELBASEDATA* base, int asyncFlag) {
  const bool programmable = IsModelProgrammableShader() != 0;
  for (int b = 0; b < kModelBucketCount; ++b) {
    for (MODELVERTEXBLOCK* block = base->buckets[b].first; block != nullptr; block = block->next) {
      // Every block gets its format and stride, even one skipped below.
      block->fvf = GetModelBucketFvf(b);
      block->stride = GetModelBucketStride(b);
      // A skipped block keeps null buffers: FillParts passes over its parts and FinishBuckets
      // unlinks it.
      if (b >= kFixedFunctionBuckets && !programmable) continue;
      if (CreateBlockBuffers(block, asyncFlag) != 0) return -1;
    }
  }
  return 0;
}

int FillParts(MODELBASEDATA* base) {
  for (int i = 0; i < base->partCount; ++i) {
    const MODELPART& part = base->parts[i];
    const MODELVERTEXBLOCK* block = part.block;
    if (block == nullptr || block->vertexBuffer == nullptr || block->indexBuffer == nullptr) continue;
    uint8_t* vertices =
        static_cast<uint8_t*>(block->lockedVertices) + static_cast<size_t>(part.firstVertex) * block->stride;
    if (WriteModelPartVertices(&part, vertices, block->stride) != 0) return -1;
    uint16_t* indices = static_cast<uint16_t*>(block->lockedIndices) + part.firstIndex;
    // The two index lists go back to back from firstIndex. With counts of 90 and 30, they fill
    // firstIndex to firstIndex+119.
    if (part.indexCount0 > 0) std::memcpy(indices, part.indices0, part.indexCount0 * sizeof(uint16_t));
    if (part.indexCount1 > 0) {
      std::memcpy(indices + part.indexCount0, part.indices1, part.indexCount1 * sizeof(uint16_t));
    }
  }
  return 0;
}

// Blocks left without buffers go; the others are unlocked.
void FinishBuckets(MODELBASEDATA* base, int asyncFlag) {
  for (MODELBUCKET& bucket : base->buckets) {
    for (MODELVERTEXBLOCK* block = bucket.first; block != nullptr;) {
      // Read first, because UnlinkBlock frees the block.
      MODELVERTEXBLOCK* next = block->next;
      if (block->vertexBuffer == nullptr || block->indexBuffer == nullptr) {
        ReleaseBlockBuffers(block, asyncFlag);
        UnlinkBlock(base, &bucket, block);
      } else {
        Direct3DBuffer9_Unlock_Marshal(block->vertexBuffer, asyncFlag);
        Direct3DBuffer9_Unlock_Marshal(block->indexBuffer, asyncFlag);
        // Cleared so that a later release does not unlock a second time.
        block->lockedVertices = nullptr;
        block->lockedIndices = nullptr;
      }
      block = next;
    }
  }
}

}  // namespace

int SetupModelBaseVertexBuffers(int baseHandle, int refreshFlag, int asyncFlag) {
  // Without the hardware vertex path, or with the base already built, nothing changes and the
  // result is 0.
  if (!IsModelHardwareVertexPath()) return 0;
  MODELBASEDATA* base = GetBaseRecord(baseHandle);
  if (base == nullptr) return -1;
  if (base->built) return 0;
  base->refreshFlag = refreshFlag;
  // AssignParts needs empty buckets and a zero block count to link and count correctly.
  for (MODELBUCKET& bucket : base->buckets) bucket = MODELBUCKET{};
  base->vertexBlockCount = 0;
  if (AssignParts(base) != 0 || CreateBuffers(base, asyncFlag) != 0 || FillParts(base) != 0) {
    ReleaseEveryBlock(base, asyncFlag);
    return -1;
  }
  FinishBuckets(base, asyncFlag);
  base->built = 1;
  // Runs only after built is set; parts that already hold a dynamic buffer are skipped.
  ForEachInstanceOf(base, [&](MODELDATA* instance) {
    SetupModelInstanceVertexBuffers(instance->info.handle, asyncFlag);
  });
  return 0;
}

int SetupModelInstanceVertexBuffers(int instanceHandle, int asyncFlag) {
  if (!ModelSystem.initialized) return -1;
  // With asyncFlag set, a handle still loading is accepted too.
  auto* instance = reinterpret_cast<MODELDATA*>(asyncFlag ? GetHandleInfoLoading(&ModelHandleManage, instanceHandle)
                                                          : GetHandleInfo(&ModelHandleManage, instanceHandle));
  if (instance == nullptr) return -1;
  const bool hardwareVertex = IsModelHardwareVertexPath() != 0;
  const bool programmable = IsModelProgrammableShader() != 0;
  if (!hardwareVertex && !programmable) return 0;
  const MODELBASEDATA* base = instance->base;
  if (base == nullptr) return 0;
  // Base frames, meshes and parts are walked in step with the instance's frame, mesh and part
  // records, so those must mirror the base's shape.
  for (int f = 0; f < base->frameCount; ++f) {
    const MODELFRAME& frame = base->frames[f];
    if (!frame.meshFlag) continue;
    for (int m = 0; m < frame.meshCount; ++m) {
      const MODELMESH& mesh = frame.meshes[m];
      if (!mesh.instanceBufferFlag) continue;
      for (int p = 0; p < mesh.partCount; ++p) {
        const MODELPART& part = mesh.parts[p];
        MODELINSTANCEPART& record = instance->frames[f].meshes[m].parts[p];
        // Rigid parts need the hardware vertex path; skinned parts need programmable shaders.
        const bool path = part.layoutType == kModelPartRigid ? hardwareVertex : programmable;
        if (!path || record.dynamicBuffer != nullptr || part.block == nullptr) continue;
        // One dynamic buffer holds the part's vertices in its block's layout; for example, 500
        // vertices at a 32-byte stride take 16,000 bytes.
        const uint64_t bytes = static_cast<uint64_t>(static_cast<uint32_t>(part.vertexCount)) * part.block->stride;
        IDirect3DVertexBuffer9* buffer = nullptr;
        // A failed creation leaves the part without a buffer; the flags
        // still tell that the instance has taken its buffers.
        if (bytes <= UINT32_MAX) {
          Direct3DDevice9_CreateVertexBuffer_Marshal(static_cast<UINT>(bytes), kDynamicUsage, part.block->fvf,
                                                     D3DPOOL_DEFAULT, &buffer, asyncFlag);
        }
        record.dynamicBuffer = buffer;
        instance->hasDynamicBuffers = 1;
        // The frame's record is flagged along with the instance.
        if (record.owner != nullptr && record.owner->owner != nullptr) record.owner->owner->hasDynamicBuffers = 1;
      }
    }
  }
  return 0;
}

int ReleaseModelBaseDeviceObjects(int baseHandle) {
  MODELBASEDATA* base = GetBaseRecord(baseHandle);
  if (base == nullptr) return -1;
  if (!base->built) return 0;
  // Released synchronously, on the calling thread.
  ReleaseEveryBlock(base, 0);
  base->built = 0;
  ForEachInstanceOf(base, [](MODELDATA* instance) { ReleaseModelInstanceVertexBuffers(instance->info.handle); });
  return 0;
}

int ReleaseModelInstanceVertexBuffers(int instanceHandle) {
  // This lookup also accepts an instance still loading.
  auto* instance = reinterpret_cast<MODELDATA*>(GetHandleInfoLoading(&ModelHandleManage, instanceHandle));
  if (instance == nullptr) return -1;
  const MODELBASEDATA* base = instance->base;
  if (base == nullptr || instance->parts == nullptr) return 0;
  // Walks the flat parts array, one record per base part.
  for (int i = 0; i < base->partCount; ++i) {
    MODELINSTANCEPART& record = instance->parts[i];
    if (record.dynamicBuffer != nullptr) ReleaseDirect3DObject(record.dynamicBuffer, 0);
    record.dynamicBuffer = nullptr;
  }
  return 0;
}

int ReleaseAllModelDeviceObjects() {
  // Bases go first. The instance pass can then reach buffers the per-base pass leaves: those of
  // instances with a load pending, and of instances of unbuilt bases.
  ForEachRecord(ModelBaseHandleManage, [](HANDLEINFO* info) { ReleaseModelBaseDeviceObjects(info->handle); });
  ForEachRecord(ModelHandleManage, [](HANDLEINFO* info) { ReleaseModelInstanceVertexBuffers(info->handle); });
  return 0;
}

int RefreshAllModels(int asyncFlag) {
  if (!ModelBaseHandleManage.initialized) return -1;
  ForEachRecord(ModelBaseHandleManage,
                [&](HANDLEINFO* info) { SetupModelBaseVertexBuffers(info->handle, 1, asyncFlag); });
  return 0;
}
