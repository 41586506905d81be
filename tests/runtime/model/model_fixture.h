// A started runtime on the Direct3D stand-in with the model system up, and
// model records built by hand as a loader would build them: one frame, one
// mesh per part, every array the callbacks do not free carved from the
// record's data block, every owned block from the runtime's allocator.
//
// The vertex data is a function of the part and vertex numbers, so that what
// lands in a buffer can be checked against an expectation made apart from
// the runtime's own writer.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/d3d9/fault_hooks.h"
#include "runtime/core/core_api.h"
#include "runtime/core/debug_alloc.h"
#include "runtime/graphics/device_restore.h"
#include "runtime/graphics/draw_settings.h"
#include "runtime/graphics/graph_handle.h"
#include "runtime/graphics/graph_load.h"
#include "runtime/graphics/graphics_api.h"
#include "runtime/graphics/screen_mode.h"
#include "runtime/model/model_buffers.h"
#include "runtime/model/model_records.h"
#include "runtime/model/model_system.h"
#include "tests/support/draw_fixture.h"

// Describes one part to build. type is the layout type and row of kExpectedLayouts, tangent (0 or
// 1) is its column, sets counts texture-coordinate sets, and the last three are the vertex and
// index-list counts.
struct PartSpec {
  uint16_t type;
  int tangent;
  int sets;
  int vertices;
  int indices0;
  int indices1;
};

// --- The vertex data of part p, vertex v ------------------------------------

constexpr int kNormalEntries = 5;
// Bone values run from 0 to 85. ExpectedVertex stores each one times 3 in a single byte, so the
// largest is 255 and still fits.
constexpr int kLargestBone = 85;  // 85 x 3 is the largest index byte
constexpr int kMeshRecordPadding = 4;   // records longer than their fields
constexpr int kMaxMeshRecords = 64;     // vertices share the mesh's records

// Clamps the vertex count to 1..64. For example 3 vertices give 3 records, 100 give 64 and 0 give
// 1.
inline int MeshRecords(const PartSpec& spec) { return std::clamp(spec.vertices, 1, kMaxMeshRecords); }
// Holds the record head, then 8 bytes (u and v) per set, then 4 unused bytes. One set gives 20 + 8
// + 4 = 32.
inline int MeshRecordSize(const PartSpec& spec) { return 20 + 8 * spec.sets + kMeshRecordPadding; }
// Shuffles which record each vertex reads. With 4 records, vertices 0..3 get 3, 2, 1, 0 (3 % 4, 10
// % 4, 17 % 4, 24 % 4).
inline uint32_t VertexRef(const PartSpec& spec, int v) {
  return static_cast<uint32_t>((v * 7 + 3) % MeshRecords(spec));
}
// Gives each part its own x range (part 1 starts at 100), so a vertex written into the wrong part
// shows up.
inline VECTOR Position(int p, int v) { return {p * 100.0f + v, v * 0.5f, -1.0f - v}; }
inline float Weight(int p, int v, int j) { return 0.125f * j + p + v * 0.25f; }
inline uint8_t Bone(int p, int v, int j) { return static_cast<uint8_t>((p * 7 + v * 3 + j * 11) % (kLargestBone + 1)); }
inline int NormalIndex(int r) { return r % kNormalEntries; }
// Puts the part number in the red byte and the record number in the low byte. For example p = 1, r
// = 2 gives 0xFF010002. Specular swaps the roles: the same pair gives 0x80000201.
inline DWORD Diffuse(int p, int r) { return 0xFF000000u | static_cast<DWORD>(p << 16) | static_cast<DWORD>(r); }
inline DWORD Specular(int p, int r) { return 0x80000000u | static_cast<DWORD>(r << 8) | static_cast<DWORD>(p); }
inline float U(int p, int r, int s) { return s + r * 0.25f + p; }
inline float V(int p, int r, int s) { return -s - r * 0.5f - p * 0.125f; }
inline uint16_t Index(int p, int list, int i) { return static_cast<uint16_t>((i * 5 + list + p) % 1000); }
// Entry i differs from every other entry in all three vectors, so a wrong normal index is visible
// in any of them.
inline MODELNORMAL NormalEntry(int i) {
  const float f = static_cast<float>(i);
  return {{f, f + 0.25f, f + 0.5f}, {-f, 1.0f, 2.0f}, {3.0f, -f, f * 2.0f}};
}

// Fills the source records of part p (the layout type's record form).
inline void FillSource(uint8_t* records, uint16_t type, int p, int vertices) {
  for (int v = 0; v < vertices; ++v) {
    // The loader words are set to -1 in every form, so the runtime cannot mistake them for data it
    // reads.
    if (type == kModelPartRigid) {
      auto* in = reinterpret_cast<MODELRIGIDSOURCE*>(records) + v;
      in->position = Position(p, v);
      for (int32_t& w : in->loaderWords) w = -1;
    } else if (type == kModelPartSkin4) {
      auto* in = reinterpret_cast<MODELSKIN4SOURCE*>(records) + v;
      in->position = Position(p, v);
      for (int j = 0; j < 4; ++j) {
        in->weights[j] = Weight(p, v, j);
        in->bones[j] = Bone(p, v, j);
      }
      for (int32_t& w : in->loaderWords) w = -1;
    } else {
      // Any type other than rigid or skin4 is filled as the eight-weight form. Its bones 4..7 go
      // in moreBones, from Bone(p, v, j + 4).
      auto* in = reinterpret_cast<MODELSKIN8SOURCE*>(records) + v;
      in->position = Position(p, v);
      for (int j = 0; j < 8; ++j) in->weights[j] = Weight(p, v, j);
      for (int j = 0; j < 4; ++j) {
        in->bones[j] = Bone(p, v, j);
        in->moreBones[j] = Bone(p, v, j + 4);
      }
      for (int32_t& w : in->loaderWords) w = -1;
    }
  }
}

// As in FillSource, any type other than rigid or skin4 gets the skin8 size.
inline size_t SourceRecordSize(uint16_t type) {
  return type == kModelPartRigid ? sizeof(MODELRIGIDSOURCE)
                                 : type == kModelPartSkin4 ? sizeof(MODELSKIN4SOURCE) : sizeof(MODELSKIN8SOURCE);
}

// A vertex as the shared buffers hold it, from the layout table: byte offsets
// of the index bytes, weights, tangent, binormal, normal, diffuse, specular
// and the first texture-coordinate set, and the stride without sets; -1
// for a field the layout lacks.
struct ExpectedLayout {
  int bones, weights, tangent, binormal, normal, diffuse, specular, sets, strideBase, boneCount;
};
// Indexed as [type][tangent]. For example, skin4 with a tangent has bone bytes at 12, weights at
// 16, tangent 32, binormal 44, normal 56, diffuse 68, specular 72, and sets from 76.
constexpr ExpectedLayout kExpectedLayouts[3][2] = {
    {{-1, -1, -1, -1, 12, 24, 28, 32, 64, 0}, {-1, -1, 12, 24, 36, 48, 52, 56, 56, 0}},
    {{12, 16, -1, -1, 32, 44, 48, 52, 52, 4}, {12, 16, 32, 44, 56, 68, 72, 76, 76, 4}},
    {{12, 20, -1, -1, 52, 64, 68, 72, 72, 8}, {12, 20, 52, 64, 76, 88, 92, 96, 96, 8}},
};

// Each set takes 16 bytes (u, v, 1, 1). For example, skin4 with a tangent and 2 sets gives 76 + 32
// = 108.
inline int ExpectedStride(const PartSpec& spec) {
  return kExpectedLayouts[spec.type][spec.tangent].strideBase + 16 * spec.sets;
}

inline std::vector<uint8_t> ExpectedVertex(const PartSpec& spec, int p, int v) {
  const ExpectedLayout& l = kExpectedLayouts[spec.type][spec.tangent];
  // Starts zero-filled, so every byte no field covers is expected to be zero.
  std::vector<uint8_t> out(static_cast<size_t>(ExpectedStride(spec)), 0);
  auto put = [&](int offset, const void* value, size_t size) { std::memcpy(out.data() + offset, value, size); };
  const VECTOR position = Position(p, v);
  put(0, &position, sizeof(position));
  for (int j = 0; j < l.boneCount; ++j) {
    // Bone indices are stored times 3, so bone 85 becomes byte 255.
    out[static_cast<size_t>(l.bones + j)] = static_cast<uint8_t>(Bone(p, v, j) * 3);
    const float weight = Weight(p, v, j);
    put(l.weights + 4 * j, &weight, 4);
  }
  // Normal, tangent, binormal, colours and texture coordinates come from the mesh record the
  // vertex refers to, not from v. Position, weights and bones come from v.
  const int r = static_cast<int>(VertexRef(spec, v));
  const MODELNORMAL n = NormalEntry(NormalIndex(r));
  put(l.normal, &n.normal, 12);
  if (spec.tangent) {
    put(l.tangent, &n.tangent, 12);
    put(l.binormal, &n.binormal, 12);
  }
  const DWORD diffuse = Diffuse(p, r);
  const DWORD specular = Specular(p, r);
  put(l.diffuse, &diffuse, 4);
  put(l.specular, &specular, 4);
  for (int s = 0; s < spec.sets; ++s) {
    const float set[4] = {U(p, r, s), V(p, r, s), 1.0f, 1.0f};
    put(l.sets + 16 * s, set, sizeof(set));
  }
  return out;
}

// Where a part's source records begin: the first 16-byte boundary of its
// source block.
inline uint8_t* SourceRecords(const MODELPART& part) {
  // Rounds the source pointer up to the next multiple of 16. For example 0x1008 becomes 0x1010,
  // and 0x1010 stays as it is. The 16 spare bytes MakeTestBase adds to the source block cover this
  // shift.
  return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(part.source) + 15) & ~uintptr_t{15});
}

// --- Records ------------------------------------------------------------------

// Hands out zeroed, 16-byte aligned pieces of one data block.
class DataBlockCarver {
 public:
  // The block comes from MemCalloc, so every piece starts zeroed. The carver never frees it; the
  // record that takes block() owns it.
  explicit DataBlockCarver(size_t bytes) : block_(static_cast<uint8_t*>(MemCalloc(bytes))), size_(bytes) {}
  template <typename T>
  T* Take(size_t count) {
    // Aligns the start of each piece to 16. A request past the end is reported as a test failure,
    // yet the pointer is still returned. Take(0) uses up only the alignment.
    used_ = (used_ + 15) & ~size_t{15};
    T* piece = reinterpret_cast<T*>(block_ + used_);
    used_ += sizeof(T) * count;
    EXPECT_LE(used_, size_) << "data block too small";
    return piece;
  }
  void* block() const { return block_; }

 private:
  uint8_t* block_;
  size_t size_;
  size_t used_ = 0;
};

// A zeroed block from the runtime allocator. Whichever record field receives it owns it.
template <typename T>
T* OwnedBlock(size_t count = 1) {
  return static_cast<T*>(MemCalloc(sizeof(T) * count));
}

struct BaseOptions {
  int textures = 2;
  // When set, the array lives in LoaderMemory, so a test can still read it after the base is
  // deleted.
  bool texturesInLoaderMemory = false;  // the array stays after the base goes
  int rigidBodies = 0;
  int joints = 0;
  int refCount = 1;
};

struct InstanceOptions {
  int attachCapacity = 3;
  // The slots from 0 to attachUsed - 1 are filled, so attachUsed must not exceed attachCapacity.
  int attachUsed = 2;  // slots 0 .. attachUsed - 1
  int chainLinks = 2;
  bool texturesInLoaderMemory = false;
};

// Memory of the loader's own: what a test reads after the records are gone,
// and blocks whose owns flag is clear.
struct LoaderMemory {
  // Each array has 8 entries. Tests that keep textures, rigid bodies or joints here must use at
  // most 8 of them.
  std::vector<MODELBASETEXTURE> baseTextures = std::vector<MODELBASETEXTURE>(8);
  std::vector<MODELINSTANCETEXTURE> instanceTextures = std::vector<MODELINSTANCETEXTURE>(8);
  std::vector<MODELRIGIDBODY> rigidBodies = std::vector<MODELRIGIDBODY>(8);
  std::vector<MODELJOINT> joints = std::vector<MODELJOINT>(8);
  // Shared by every record field whose owns flag is clear. Freeing it would fail, since it is not
  // from the allocator.
  uint8_t notOwned[64] = {};
};

// Returns the new handle, or -1 when no handle is free. Arrays the delete callback does not free
// are carved from one data block; every block with an owns flag comes from OwnedBlock.
inline int MakeTestBase(const std::vector<PartSpec>& parts, LoaderMemory* loader, const BaseOptions& options = {}) {
  const int handle = NewHandle(&ModelBaseHandleManage, -1);
  if (handle < 0) return -1;
  auto* base = reinterpret_cast<MODELBASEDATA*>(GetHandleInfo(&ModelBaseHandleManage, handle));
  const int n = static_cast<int>(parts.size());
  // A fixed 4096 bytes plus, per part, its structures and the 16-byte alignment slack for each
  // Take.
  size_t bytes = 4096 + n * (sizeof(MODELMESH) + sizeof(MODELMATERIAL) + sizeof(MODELPART) + 64);
  for (const PartSpec& spec : parts) {
    bytes += static_cast<size_t>(MeshRecords(spec)) * MeshRecordSize(spec) + 16;
    bytes += (static_cast<size_t>(spec.indices0) + spec.indices1) * sizeof(uint16_t) + 32;
  }
  DataBlockCarver carver(bytes);
  // Storing the block in the base lets releasing the base free every carved array at once.
  base->data = carver.block();
  base->refCount = options.refCount;

  base->frameCount = 1;
  base->frames = carver.Take<MODELFRAME>(1);
  MODELFRAME& frame = base->frames[0];
  frame.meshCount = n;
  frame.meshes = carver.Take<MODELMESH>(n);
  // The normals are not carved: they are a separate owned block with normalsOwned set.
  frame.normals = OwnedBlock<MODELNORMAL>(kNormalEntries);
  frame.normalsOwned = 1;
  for (int i = 0; i < kNormalEntries; ++i) frame.normals[i] = NormalEntry(i);
  frame.meshFlag = 1;

  base->partCount = n;
  base->parts = carver.Take<MODELPART>(n);
  MODELMATERIAL* materials = carver.Take<MODELMATERIAL>(n);
  for (int p = 0; p < n; ++p) {
    const PartSpec& spec = parts[p];
    MODELMESH& mesh = frame.meshes[p];
    MODELPART& part = base->parts[p];
    materials[p].tangentFlag = spec.tangent;
    mesh.frame = &frame;
    mesh.material = &materials[p];
    mesh.partCount = 1;
    mesh.parts = &part;
    mesh.instanceBufferFlag = 1;
    mesh.texCoordSetCount = spec.sets;
    mesh.vertexRecordSize = MeshRecordSize(spec);
    mesh.vertices = carver.Take<uint8_t>(static_cast<size_t>(MeshRecords(spec)) * mesh.vertexRecordSize);
    for (int r = 0; r < MeshRecords(spec); ++r) {
      uint8_t* record = mesh.vertices + static_cast<size_t>(r) * mesh.vertexRecordSize;
      // The head of each record holds -1, the normal index, diffuse, specular and -1. The sets
      // follow right after it, 8 bytes apart.
      const MODELMESHVERTEX head = {-1, NormalIndex(r), Diffuse(p, r), Specular(p, r), -1};
      std::memcpy(record, &head, sizeof(head));
      for (int s = 0; s < spec.sets; ++s) {
        const float uv[2] = {U(p, r, s), V(p, r, s)};
        std::memcpy(record + sizeof(head) + s * sizeof(uv), uv, sizeof(uv));
      }
    }

    part.mesh = &mesh;
    part.layoutType = spec.type;
    part.vertexCount = spec.vertices;
    // At least one entry, so a part with no vertices still gets a block to free.
    part.vertexRefs = OwnedBlock<uint32_t>(std::max(spec.vertices, 1));
    part.vertexRefsOwned = 1;
    for (int v = 0; v < spec.vertices; ++v) part.vertexRefs[v] = VertexRef(spec, v);
    // An owned block of two words in the first loader slot; this code sets no owns flag for it.
    part.loaderBlocks[0] = OwnedBlock<int32_t>(2);
    // Sized for the chosen record form plus 16 spare bytes, because SourceRecords aligns the start
    // upward.
    part.source = MemCalloc(SourceRecordSize(spec.type) * std::max(spec.vertices, 1) + 16);
    part.sourceOwned = 1;
    // Types past kModelPartSkin8 keep a zeroed source block.
    if (spec.type <= kModelPartSkin8) FillSource(SourceRecords(part), spec.type, p, spec.vertices);
    // The counts are stored as uint16_t, so they must stay below 65536.
    part.indexCount0 = static_cast<uint16_t>(spec.indices0);
    part.indexCount1 = static_cast<uint16_t>(spec.indices1);
    part.indices0 = carver.Take<uint16_t>(spec.indices0);
    part.indices1 = carver.Take<uint16_t>(spec.indices1);
    for (int i = 0; i < spec.indices0; ++i) part.indices0[i] = Index(p, 0, i);
    for (int i = 0; i < spec.indices1; ++i) part.indices1[i] = Index(p, 1, i);
  }

  // textureCount may be 0. The owned array still gets one entry, so there is a block to free.
  base->textureCount = options.textures;
  if (options.texturesInLoaderMemory) {
    base->textures = loader->baseTextures.data();
  } else {
    base->textures = OwnedBlock<MODELBASETEXTURE>(std::max(options.textures, 1));
    base->texturesOwned = 1;
  }
  for (int t = 0; t < options.textures; ++t) {
    MODELBASETEXTURE& texture = base->textures[t];
    texture = MODELBASETEXTURE{};
    texture.blockA = OwnedBlock<char>(8);
    texture.ownsA = 1;
    // blockB points at loader memory and its owns flag stays clear, while blocks A and D are
    // owned.
    texture.blockB = loader->notOwned;  // the flag clear: never freed
    texture.blockD = OwnedBlock<char>(8);
    texture.ownsD = 1;
    texture.imageFile = OwnedBlock<char>(16);
    texture.imageFileSize = 16;
    // Only the first texture gets an alpha file; the others keep a null file and size 0.
    if (t == 0) {
      texture.alphaFile = OwnedBlock<char>(16);
      texture.alphaFileSize = 16;
    }
    texture.graph = MakeGraph(8, 8);
  }

  // Each table mixes an owned entry (flag 1) with an unowned one (flag 0, loader memory), so both
  // paths of the release are used.
  base->table2Count = 2;
  base->table2 = carver.Take<MODELOWNEDBLOCK>(2);
  base->table2[0] = {OwnedBlock<char>(4), 1};
  base->table2[1] = {loader->notOwned, 0};
  base->table3Count = 1;
  base->table3 = carver.Take<MODELOWNEDBLOCK>(1);
  base->table3[0] = {OwnedBlock<char>(4), 1};
  base->table4Count = 2;
  base->table4 = carver.Take<MODELBLOCKPAIR>(2);
  base->table4[0] = {1, {OwnedBlock<char>(4), OwnedBlock<char>(4)}};
  base->table4[1] = {0, {loader->notOwned, loader->notOwned}};
  base->extraBlock = OwnedBlock<char>(12);
  for (int i = 0; i < 9; ++i) base->extraWords[i] = i + 1;
  // A chain of two owned blocks, linked through next.
  MODELCHAINBLOCK* second = OwnedBlock<MODELCHAINBLOCK>();
  base->chain = OwnedBlock<MODELCHAINBLOCK>();
  base->chain->next = second;

  // These are only counts. The arrays they count are set on each instance, from LoaderMemory.
  base->rigidBodyCount = options.rigidBodies;
  base->jointCount = options.joints;
  return handle;
}

// One placed copy of the base: per-frame, per-mesh and per-part records,
// attachment slots, work blocks and chains, textures of its own.
inline int MakeTestInstance(int baseHandle, LoaderMemory* loader, const InstanceOptions& options = {}) {
  auto* base = reinterpret_cast<MODELBASEDATA*>(GetHandleInfo(&ModelBaseHandleManage, baseHandle));
  if (base == nullptr) return -1;
  const int handle = NewHandle(&ModelHandleManage, -1);
  if (handle < 0) return -1;
  auto* instance = reinterpret_cast<MODELDATA*>(GetHandleInfo(&ModelHandleManage, handle));
  const int n = base->partCount;
  const int frames = base->frameCount;
  // The attachment table needs frames × attachCapacity entries; the rest gets the same fixed slack
  // as the base.
  DataBlockCarver carver(4096 + n * (sizeof(MODELINSTANCEMESH) + sizeof(MODELINSTANCEPART) + 32) +
                         static_cast<size_t>(frames) * options.attachCapacity * sizeof(MODELATTACHENTRY));
  instance->data = carver.block();

  instance->baseHandle = baseHandle;
  instance->base = base;
  // Each instance holds one reference to the base and is appended to the base's doubly linked list
  // of instances.
  ++base->refCount;
  instance->prev = base->lastInstance;
  if (base->lastInstance != nullptr) {
    base->lastInstance->next = instance;
  } else {
    base->firstInstance = instance;
  }
  base->lastInstance = instance;
  ++base->instanceCount;

  instance->parts = carver.Take<MODELINSTANCEPART>(n);
  instance->frames = carver.Take<MODELINSTANCEFRAME>(frames);
  for (int f = 0; f < frames; ++f) {
    MODELINSTANCEFRAME& frame = instance->frames[f];
    frame.meshes = carver.Take<MODELINSTANCEMESH>(base->frames[f].meshCount);
    frame.workBlock0 = OwnedBlock<char>(8);
    frame.workBlock1 = OwnedBlock<char>(8);
    for (int m = 0; m < base->frames[f].meshCount; ++m) {
      MODELINSTANCEMESH& mesh = frame.meshes[m];
      mesh.owner = &frame;
      // Instance parts mirror base parts index for index. A mesh's parts begin at the same offset
      // from instance->parts as its base mesh's parts do from base->parts.
      mesh.parts = instance->parts + (base->frames[f].meshes[m].parts - base->parts);
      for (int p = 0; p < base->frames[f].meshes[m].partCount; ++p) mesh.parts[p].owner = &mesh;
    }
  }

  // The anchor points at the embedded head, and chainLinks owned links follow it. With 0 links the
  // head is the whole chain.
  auto makeChain = [&]() {
    auto* chain = OwnedBlock<MODELINSTANCECHAIN>();
    chain->anchor = &chain->head;
    MODELCHAINLINK* at = &chain->head;
    for (int i = 0; i < options.chainLinks; ++i) at = at->next = OwnedBlock<MODELCHAINLINK>();
    return chain;
  };
  instance->chain = makeChain();
  for (int f = 0; f < frames; ++f) instance->frames[f].chain = makeChain();
  instance->workBlock0 = OwnedBlock<char>(8);
  instance->workBlock1 = OwnedBlock<char>(8);

  instance->attachCapacity = options.attachCapacity;
  instance->attachSlots = OwnedBlock<MODELATTACHSLOT>(std::max(options.attachCapacity, 1));
  // Row-major: frame f and slot s is entry f × attachCapacity + s.
  instance->attachTable = carver.Take<MODELATTACHENTRY>(static_cast<size_t>(frames) * options.attachCapacity);
  for (int s = 0; s < options.attachUsed; ++s) {
    instance->attachSlots[s] = {1, OwnedBlock<char>(8)};
    // Each used slot owns an 8-byte block. Its entries in every frame get flag 1 and the value 40
    // + s.
    for (int f = 0; f < frames; ++f) instance->attachTable[f * options.attachCapacity + s] = {1, 40 + s};
  }
  instance->attachUsed = options.attachUsed;
  instance->attachFlag1 = 1;
  instance->attachFlag2 = 1;

  if (options.texturesInLoaderMemory) {
    instance->textures = loader->instanceTextures.data();
  } else {
    instance->textures = OwnedBlock<MODELINSTANCETEXTURE>(std::max(base->textureCount, 1));
    instance->texturesOwned = 1;
  }
  for (int t = 0; t < base->textureCount; ++t) {
    MODELINSTANCETEXTURE& texture = instance->textures[t];
    texture = MODELINSTANCETEXTURE{};
    // Every texture starts with graph -1. Only texture 0 is marked in use and given blocks and a
    // graph.
    texture.graph = -1;
    if (t != 0) continue;  // only the first is replaced
    texture.inUse = 1;
    texture.block1 = OwnedBlock<char>(4);
    texture.block2 = OwnedBlock<char>(4);
    texture.alphaFile = OwnedBlock<char>(4);
    texture.block4 = OwnedBlock<char>(4);
    texture.block5 = OwnedBlock<char>(4);
    texture.imageFile = OwnedBlock<char>(4);
    texture.graph = MakeGraph(8, 8);
  }
  // Rigid bodies and joints always come from loader memory, so the instance never owns these
  // arrays.
  instance->rigidBodies = loader->rigidBodies.data();
  instance->joints = loader->joints.data();
  return handle;
}

// Gives a texture record (of a base or an instance) the image files a loader
// keeps, PNG files in runtime memory, and the graphic a loader makes of them:
// the pictures of LoadModelTextureImages in a graphic of their size, with no
// restore source of its own. The blocks and graphic it held go. The graphic,
// or -1.
template <typename Texture>
int GiveTexturePictures(Texture* texture, const std::vector<uint8_t>& image, const std::vector<uint8_t>* alpha,
                        int normalMap = 0, float bumpScale = 1.0f) {
  // Frees any file the record held, then copies the new one in. An empty file leaves a null block
  // and size 0.
  auto keep = [](const std::vector<uint8_t>& file, void** block, int* size) {
    if (*block != nullptr) MemFree(*block);
    *block = nullptr;
    *size = 0;
    if (file.empty()) return;
    *block = MemAlloc(file.size());
    std::memcpy(*block, file.data(), file.size());
    *size = static_cast<int>(file.size());
  };
  keep(image, &texture->imageFile, &texture->imageFileSize);
  keep(alpha != nullptr ? *alpha : std::vector<uint8_t>(), &texture->alphaFile, &texture->alphaFileSize);
  texture->normalMap = normalMap;
  texture->bumpScale = bumpScale;
  // The old graph is deleted before loading. If loading fails, the function returns -1 with graph
  // -1, and the new files stay in the record.
  DeleteGraph(texture->graph);
  texture->graph = -1;
  BASEIMAGE colour = {};
  BASEIMAGE alphaImage = {};
  if (LoadModelTextureImages(&colour, &alphaImage, texture->imageFile, texture->imageFileSize, texture->alphaFile,
                             texture->alphaFileSize, normalMap, bumpScale, 0) != 0) {
    return -1;
  }
  CREATEGRAPHPARAMS settings;
  GetCreateGraphParams(&settings);
  // If no handle is free or creation fails, texture->graph stays -1.
  const int graph = NewHandle(&GraphHandleManage, -1);
  if (graph >= 0 && CreateGraphFromGraphImage(&settings, 0, graph, &colour,
                                              alphaImage.Pixels != nullptr ? &alphaImage : nullptr, 0, 0) == 0) {
    texture->graph = graph;
  }
  // The images are released whether or not the graph was made. The alpha image is released only if
  // it was loaded.
  ReleaseBaseImage(&colour);
  if (alphaImage.Pixels != nullptr) ReleaseBaseImage(&alphaImage);
  return texture->graph;
}

inline MODELBASEDATA* BaseRecord(int handle) {
  return reinterpret_cast<MODELBASEDATA*>(GetHandleInfo(&ModelBaseHandleManage, handle));
}
inline MODELDATA* InstanceRecord(int handle) {
  return reinterpret_cast<MODELDATA*>(GetHandleInfo(&ModelHandleManage, handle));
}

// --- The runtime ----------------------------------------------------------------

// The drawing tests' runtime, with the device path pinned: each test says
// what the device offers, whatever the stand-in reports.
class ModelTest : public DrawFixture {
 protected:
  // Requires hardware mode and a started model system before any test runs.
  void SetUp() override {
    DrawFixture::SetUp();
    ASSERT_EQ(1, IsHardwareMode());
    ASSERT_EQ(1, ModelSystem.initialized);
    SetModelDevicePathForTest(1, 1);
    // Counts live allocator blocks now, so a test can check that deleting its handles frees all it
    // built.
    blocksBefore_ = MemLiveBlockCount();
  }
  void TearDown() override {
    SetModelDevicePathForTest(-1, -1);
    DrawFixture::TearDown();
  }

  LoaderMemory loader_;
  int64_t blocksBefore_ = 0;
};
