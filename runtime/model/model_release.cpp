/*
 * Frees model bases and instances when their handles are deleted, and releases an instance's
 * attachment slots, chains and work blocks by handle. The handle managers call the two delete
 * callbacks. The instance callback goes through the public release functions, which look the
 * record up again by handle while it is being deleted. Every free goes through FreeBlock, which
 * nulls the field, so releasing the same field again does nothing. An instance is unlinked from
 * its base's list before it drops its base reference, so a base goes only after its last instance.
 */
#include "runtime/model/model_release.h"

#include "runtime/core/debug_alloc.h"
#include "runtime/graphics/graphics_api.h"
#include "runtime/model/model_buffers.h"
#include "runtime/model/model_physics.h"
#include "runtime/model/model_records.h"
#include "runtime/model/model_system.h"

namespace {

template <typename T>
void FreeBlock(T*& block) {
  // MemFree sees only a non-null block, and the pointer is nulled either way.
  if (block != nullptr) MemFree(block);
  block = nullptr;
}

template <typename T>
void FreeOwnedBlock(T*& block, int owned) {
  // A block whose owned flag is 0 is neither freed nor nulled.
  if (owned) FreeBlock(block);
}

MODELDATA* GetInstanceRecord(int handle) {
  return reinterpret_cast<MODELDATA*>(GetHandleInfo(&ModelHandleManage, handle));
}

// An instance without a base counts as zero frames, so FrameRecord rejects every index and the
// attachment-table loop does nothing.
int FrameCount(const MODELDATA* instance) { return instance->base != nullptr ? instance->base->frameCount : 0; }

void ReleaseBaseTextures(MODELBASEDATA* base) {
  // The null test sits in the loop condition: a count with no array frees nothing here, and the
  // array release below still runs.
  for (int i = 0; i < base->textureCount && base->textures != nullptr; ++i) {
    MODELBASETEXTURE& texture = base->textures[i];
    FreeOwnedBlock(texture.blockA, texture.ownsA);
    // The graphic is deleted whether or not the blocks are owned; base textures reset it to 0,
    // instance textures to -1.
    DeleteGraph(texture.graph);
    texture.graph = 0;
    FreeOwnedBlock(texture.blockD, texture.ownsD);
    FreeOwnedBlock(texture.blockB, texture.ownsB);
    FreeBlock(texture.imageFile);
    FreeBlock(texture.alphaFile);
  }
  FreeOwnedBlock(base->textures, base->texturesOwned);
}

void ReleaseInstanceTextures(MODELDATA* instance) {
  // The instance's texture array is walked with the base's count, and only entries marked in use
  // hold blocks.
  for (int i = 0; i < instance->base->textureCount && instance->textures != nullptr; ++i) {
    MODELINSTANCETEXTURE& texture = instance->textures[i];
    if (!texture.inUse) continue;
    FreeBlock(texture.block4);
    FreeBlock(texture.block1);
    FreeBlock(texture.block5);
    FreeBlock(texture.block2);
    FreeBlock(texture.imageFile);
    FreeBlock(texture.alphaFile);
    DeleteGraph(texture.graph);
    texture.graph = -1;
    texture.inUse = 0;
  }
  FreeOwnedBlock(instance->textures, instance->texturesOwned);
}

// Unlinks from the base's doubly linked list, fixing its ends: a lone instance leaves first and
// last null and the count going from 1 to 0.
void UnlinkFromBase(MODELDATA* instance) {
  MODELBASEDATA* base = instance->base;
  if (instance->next != nullptr) instance->next->prev = instance->prev;
  if (instance->prev != nullptr) instance->prev->next = instance->next;
  if (base->firstInstance == instance) base->firstInstance = instance->next;
  if (base->lastInstance == instance) base->lastInstance = instance->prev;
  --base->instanceCount;
}

// The work block or chain of the instance (index -1) or of one of its
// frames; null for an index outside -1 to the frame count - 1.
MODELINSTANCEFRAME* FrameRecord(MODELDATA* instance, int frameIndex) {
  // With 3 frames, 0 to 2 give a record; 3 or any negative index gives null, so callers handle -1
  // before this.
  if (frameIndex < 0 || frameIndex >= FrameCount(instance)) return nullptr;
  return &instance->frames[frameIndex];
}

}  // namespace

int DeleteModelBaseCallback(HANDLEINFO* info) {
  auto* base = reinterpret_cast<MODELBASEDATA*>(info);
  // With a count of 2 it becomes 1 and returns 1, leaving everything in place; only the last
  // reference frees the device objects (by handle, while the record is intact) and then the
  // blocks.
  if (--base->refCount > 0) return 1;
  ReleaseModelBaseDeviceObjects(info->handle);

  FreeBlock(base->extraBlock);
  for (int32_t& word : base->extraWords) word = 0;
  ReleaseBaseTextures(base);
  for (int i = 0; i < base->table3Count; ++i) FreeOwnedBlock(base->table3[i].block, base->table3[i].owned);
  for (int i = 0; i < base->frameCount; ++i) FreeOwnedBlock(base->frames[i].normals, base->frames[i].normalsOwned);
  for (int i = 0; i < base->table2Count; ++i) FreeOwnedBlock(base->table2[i].block, base->table2[i].owned);
  for (int i = 0; i < base->partCount; ++i) {
    MODELPART& part = base->parts[i];
    FreeBlock(part.loaderBlocks[0]);
    FreeBlock(part.loaderBlocks[1]);
    FreeOwnedBlock(part.vertexRefs, part.vertexRefsOwned);
    FreeOwnedBlock(part.source, part.sourceOwned);
  }
  for (int i = 0; i < base->table4Count; ++i) {
    MODELBLOCKPAIR& pair = base->table4[i];
    if (!pair.inUse) continue;
    FreeBlock(pair.blocks[0]);
    FreeBlock(pair.blocks[1]);
  }
  // The next pointer is read before its block is freed.
  while (base->chain != nullptr) {
    MODELCHAINBLOCK* next = base->chain->next;
    MemFree(base->chain);
    base->chain = next;
  }
  FreeBlock(base->data);
  return 0;
}

int DeleteModelInstanceCallback(HANDLEINFO* info) {
  auto* instance = reinterpret_cast<MODELDATA*>(info);
  MODELBASEDATA* base = instance->base;
  // A base-less instance frees only its data block and drops no base reference.
  if (base == nullptr) {
    FreeBlock(instance->data);
    return 0;
  }
  const int handle = info->handle;
  // Every slot up to the capacity is released, in use or not.
  for (int slot = 0; slot < instance->attachCapacity; ++slot) ReleaseModelInstanceAttachment(handle, slot);
  ReleaseModelInstanceVertexBuffers(handle);
  FreeBlock(instance->attachSlots);
  FreeBlock(instance->workBlock0);
  FreeBlock(instance->workBlock1);
  for (int f = 0; f < base->frameCount; ++f) {
    ReleaseModelInstanceFrameBlock(handle, f, 0);
    ReleaseModelInstanceFrameBlock(handle, f, 1);
  }
  ReleaseModelInstanceChain(handle, -1);
  for (int f = 0; f < base->frameCount; ++f) ReleaseModelInstanceChain(handle, f);
  if (base->rigidBodyCount != 0) ReleaseModelPhysics(instance);
  ReleaseInstanceTextures(instance);
  // Unlinks while the base is surely alive, since DeleteHandle below may free it.
  UnlinkFromBase(instance);
  // Drops this instance's reference; the base goes with its last one.
  DeleteHandle(&ModelBaseHandleManage, instance->baseHandle);
  FreeBlock(instance->data);
  return 0;
}

int ReleaseModelInstanceAttachment(int instanceHandle, int slot) {
  if (!ModelSystem.initialized) return -1;
  MODELDATA* instance = GetInstanceRecord(instanceHandle);
  if (instance == nullptr || slot < 0 || slot >= instance->attachCapacity) return -1;
  // Slots may be absent even with a capacity; then only the flags are cleared.
  MODELATTACHSLOT* entry = instance->attachSlots != nullptr ? &instance->attachSlots[slot] : nullptr;
  if (entry != nullptr && entry->inUse) {
    FreeBlock(entry->data);
    entry->inUse = 0;
    if (instance->attachTable != nullptr) {
      for (int f = 0; f < FrameCount(instance); ++f) {
        // The table is frame-major: with capacity 4, frame 2 and slot 1 give row 9; size_t keeps
        // the product from overflowing int.
        MODELATTACHENTRY& row = instance->attachTable[static_cast<size_t>(f) * instance->attachCapacity + slot];
        row.flag = 0;
        row.value = 0;
      }
    }
    // Counted down only for a slot that was in use, so releasing a free slot changes nothing.
    --instance->attachUsed;
  }
  instance->attachFlag1 = 0;
  instance->attachFlag2 = 0;
  return 0;
}

int ReleaseModelInstanceChain(int instanceHandle, int frameIndex) {
  MODELDATA* instance = GetInstanceRecord(instanceHandle);
  if (instance == nullptr) return -1;
  MODELINSTANCECHAIN** reference = nullptr;
  if (frameIndex == -1) {
    reference = &instance->chain;
  } else {
    MODELINSTANCEFRAME* frame = FrameRecord(instance, frameIndex);
    if (frame == nullptr) return -1;
    reference = &frame->chain;
  }
  MODELINSTANCECHAIN* chain = *reference;
  *reference = nullptr;
  if (chain == nullptr) return 0;
  // Only the links after the anchor are freed here, then the chain block.
  for (MODELCHAINLINK* link = chain->anchor != nullptr ? chain->anchor->next : nullptr; link != nullptr;) {
    MODELCHAINLINK* next = link->next;
    MemFree(link);
    link = next;
  }
  MemFree(chain);
  return 0;
}

int ReleaseModelInstanceFrameBlock(int instanceHandle, int frameIndex, int which) {
  MODELDATA* instance = GetInstanceRecord(instanceHandle);
  if (instance == nullptr) return -1;
  void** workBlock1 = &instance->workBlock1;
  void** workBlock0 = &instance->workBlock0;
  // -1 keeps the instance's own blocks; other negative indices fail in FrameRecord.
  if (frameIndex != -1) {
    MODELINSTANCEFRAME* frame = FrameRecord(instance, frameIndex);
    if (frame == nullptr) return -1;
    workBlock1 = &frame->workBlock1;
    workBlock0 = &frame->workBlock0;
  }
  // FreeBlock nulls the chosen field in place; a non-zero which picks block 1.
  FreeBlock(which ? *workBlock1 : *workBlock0);
  return 0;
}
