// The records behind the two model handle kinds: a model base
// (MODELBASEDATA) holds the shared geometry of one model, a model instance
// (MODELDATA) is one placed copy of a base with its own buffers, textures,
// attachments and physics.
//
// A model loader fills these records and model drawing reads them; neither
// lives here. The fields below are those that the lifecycle code (device
// buffers, release, physics teardown) reads and writes, in record order.
//
// Ownership: an "owned block" comes from MemAlloc and is freed by the delete
// callbacks; where an owns flag stands beside a pointer, the block is freed
// only while that flag is set. Arrays marked neither way (frames, meshes,
// parts, the per-instance records, the attachment table) belong to the
// record's data block or to the loader. Counts are signed 32-bit values.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3d9.h"
#include "runtime/core/handle_manager.h"
#include "runtime/core/math3d.h"

class btCollisionShape;
class btRigidBody;
class btMotionState;
class btTypedConstraint;
class btCollisionConfiguration;
class btDispatcher;
class btBroadphaseInterface;
class btConstraintSolver;
class btDiscreteDynamicsWorld;

struct MODELMESH;
struct MODELPART;
struct MODELDATA;
struct MODELINSTANCEMESH;
struct MODELINSTANCEFRAME;

// Shared buffers: one bucket per layout type (3) x tangent flag (2) x number
// of texture-coordinate sets (0 to 8).
constexpr int kModelLayoutTypes = 3;
constexpr int kModelMaxTexCoordSets = 8;
constexpr int kModelBucketCount = kModelLayoutTypes * 2 * (kModelMaxTexCoordSets + 1);

// One shared vertex buffer and index buffer that parts of one bucket fill
// one after another. Allocated zero-filled.
struct MODELVERTEXBLOCK {
  IDirect3DVertexBuffer9* vertexBuffer;
  IDirect3DIndexBuffer9* indexBuffer;
  int vertexCount;
  int indexCount;
  void* lockedVertices;
  void* lockedIndices;
  DWORD fvf;  // 0 for the layouts drawn with a vertex declaration
  int stride;
  MODELVERTEXBLOCK* next;
  MODELVERTEXBLOCK* prev;
};

// Normal, tangent and binormal of one entry of a frame's normal table.
struct MODELNORMAL {
  VECTOR normal;
  VECTOR tangent;
  VECTOR binormal;
};

struct MODELMATERIAL {
  int tangentFlag;  // the meshes of this material use the tangent-space layouts
};

struct MODELFRAME {
  int meshCount;
  MODELMESH* meshes;
  MODELNORMAL* normals;
  int normalsOwned;
  int meshFlag;  // the frame's meshes get instance buffers only while set
};

// The head of one record of a mesh's vertex table. The texture coordinates
// follow it, two floats u, v per set; the record size comes from the mesh.
struct MODELMESHVERTEX {
  int32_t loaderWord0;
  int32_t normalIndex;  // into the frame's normal table
  DWORD diffuse;
  DWORD specular;
  int32_t loaderWord1;
};
static_assert(sizeof(MODELMESHVERTEX) == 20);

struct MODELMESH {
  MODELFRAME* frame;
  MODELMATERIAL* material;
  int partCount;
  MODELPART* parts;  // the mesh's parts, a run of the base's part array
  uint8_t instanceBufferFlag;
  int texCoordSetCount;  // 0 to 8
  int vertexRecordSize;
  uint8_t* vertices;  // MODELMESHVERTEX records of vertexRecordSize bytes
};

// Position and skin records of a part's source array, by layout type.
struct MODELRIGIDSOURCE {
  VECTOR position;
  int32_t loaderWords[5];
};
struct MODELSKIN4SOURCE {
  float weights[4];
  VECTOR position;
  int32_t loaderWords[4];
  uint8_t bones[4];
};
struct MODELSKIN8SOURCE {
  float weights[8];
  int32_t loaderWords[3];
  uint8_t bones[4];  // bones 1 to 4
  VECTOR position;
  uint8_t moreBones[4];  // bones 5 to 8
};
static_assert(sizeof(MODELRIGIDSOURCE) == 32 && sizeof(MODELSKIN4SOURCE) == 48 && sizeof(MODELSKIN8SOURCE) == 64);

// Layout types of a part; any other value keeps the part out of the shared
// buffers.
constexpr uint16_t kModelPartRigid = 0;
constexpr uint16_t kModelPartSkin4 = 1;
constexpr uint16_t kModelPartSkin8 = 2;

// One drawable triangle list.
struct MODELPART {
  MODELMESH* mesh;
  uint16_t layoutType;
  int vertexCount;
  uint32_t* vertexRefs;  // per vertex, its record in the mesh's vertex table
  int vertexRefsOwned;
  void* loaderBlocks[2];  // owned
  void* source;  // owned; its records start at the first 16-byte aligned address
  int sourceOwned;
  uint16_t indexCount0;
  uint16_t* indices0;
  uint16_t indexCount1;
  uint16_t* indices1;
  MODELVERTEXBLOCK* block;  // where its vertices and indices went, or null
  int firstVertex;
  int firstIndex;
};

// A material texture of a base. The graphics core makes the graphic again
// from the image file and the alpha image file after a device reset
// (RestoreModelTextures): the pictures LoadModelTextureImages makes of them,
// the image file read as a height map when normalMap is set.
struct MODELBASETEXTURE {
  void* blockA;
  int ownsA;
  void* blockB;
  int ownsB;
  void* alphaFile;  // the alpha image file in memory, owned, or null
  int alphaFileSize;
  void* blockD;
  int ownsD;
  void* imageFile;  // the image file in memory, owned, or null
  int imageFileSize;
  int normalMap;
  float bumpScale;
  int graph;
};

struct MODELOWNEDBLOCK {
  void* block;
  int owned;
};

struct MODELBLOCKPAIR {
  int inUse;
  void* blocks[2];  // both owned while in use
};

// A block of the base's chain; `next` is its third word.
struct MODELCHAINBLOCK {
  int32_t loaderWords[2];
  MODELCHAINBLOCK* next;
};

struct MODELBUCKET {
  int count;
  MODELVERTEXBLOCK* first;
  MODELVERTEXBLOCK* last;
};

struct MODELBASEDATA {
  HANDLEINFO info;
  void* data;  // owned, freed last

  int instanceCount;
  MODELDATA* firstInstance;
  MODELDATA* lastInstance;

  int refCount;  // deleting the handle drops one; the base goes with the last

  int frameCount;
  MODELFRAME* frames;

  int textureCount;
  MODELBASETEXTURE* textures;
  int texturesOwned;

  int table2Count;
  MODELOWNEDBLOCK* table2;
  int table3Count;
  MODELOWNEDBLOCK* table3;

  int rigidBodyCount;
  int jointCount;

  int partCount;
  MODELPART* parts;

  void* extraBlock;  // owned
  int32_t extraWords[9];

  int table4Count;
  MODELBLOCKPAIR* table4;

  int vertexBlockCount;  // every MODELVERTEXBLOCK of every bucket
  int built;             // 1 once the shared buffers exist
  MODELBUCKET buckets[kModelBucketCount];

  int refreshFlag;  // of the last build that got past its checks

  MODELCHAINBLOCK* chain;  // owned blocks, first to last
};

// Per-instance records of the base's frames, meshes and parts. A part's
// owner is its mesh's record, whose owner is its frame's record.
struct MODELINSTANCEPART {
  MODELINSTANCEMESH* owner;
  int32_t loaderWords[2];
  IDirect3DVertexBuffer9* dynamicBuffer;
};

struct MODELINSTANCEMESH {
  MODELINSTANCEFRAME* owner;
  MODELINSTANCEPART* parts;  // one per part of the mesh
};

// One element of an instance chain; `next` is its fourth word.
struct MODELCHAINLINK {
  int32_t loaderWords[3];
  MODELCHAINLINK* next;
};

// A chain block: `anchor` is the chain's head element, which the block
// itself holds (`head`); the chain's own elements follow it, each owned.
struct MODELINSTANCECHAIN {
  MODELCHAINLINK* anchor;
  MODELCHAINLINK head;
};

struct MODELINSTANCEFRAME {
  void* workBlock1;  // owned
  void* workBlock0;  // owned
  MODELINSTANCECHAIN* chain;  // owned
  MODELINSTANCEMESH* meshes;  // one per mesh of the frame
  uint8_t hasDynamicBuffers;
};

// A texture of an instance, replacing one of its base's while inUse is
// set; its graphic is made again after a device reset as a base's is.
struct MODELINSTANCETEXTURE {
  void* block1;
  void* block2;
  void* alphaFile;  // the alpha image file in memory, or null
  int alphaFileSize;
  void* block4;
  void* block5;
  void* imageFile;  // the image file in memory, or null
  int imageFileSize;
  int normalMap;
  float bumpScale;
  int inUse;
  int graph;  // -1 when none
};

struct MODELATTACHSLOT {
  uint8_t inUse;
  void* data;  // owned
};

struct MODELATTACHENTRY {
  uint8_t flag;
  int32_t value;
};

// The creator's physics records. The teardown deletes `shape` (it must not
// be needed while the world removes its bodies) and only clears the two
// references, whose objects the world teardown deletes or the creator owns.
struct MODELRIGIDBODY {
  btCollisionShape* shape;
  btRigidBody* body;
  int32_t creatorWords[4];
  btMotionState* motionState;
};

struct MODELJOINT {
  btTypedConstraint* constraint;  // deleted by the world teardown
  int32_t creatorWords[4];
};

// The Bullet objects of an instance's simulation, deleted through their
// virtual destructors: the ground shape first, then the world, then the
// solver, broadphase, dispatcher and collision configuration, which the
// world needs until it is gone.
struct MODELPHYSICSWORLD {
  btCollisionConfiguration* collisionConfiguration;
  btDispatcher* dispatcher;
  btBroadphaseInterface* broadphase;
  btConstraintSolver* solver;
  btDiscreteDynamicsWorld* world;
  btCollisionShape* groundShape;
};

struct MODELDATA {
  HANDLEINFO info;
  void* data;  // owned, freed last

  MODELDATA* next;  // in the base's instance list
  MODELDATA* prev;

  int baseHandle;  // the instance holds one reference to the base
  MODELBASEDATA* base;  // without one the instance owns nothing but `data`

  uint8_t attachFlag1;

  MODELINSTANCEFRAME* frames;  // one per frame of the base

  uint8_t hasDynamicBuffers;

  MODELRIGIDBODY* rigidBodies;  // the base's rigid-body count of them
  MODELJOINT* joints;           // the base's joint count of them

  MODELINSTANCEPART* parts;  // one per part of the base, in its order

  MODELINSTANCETEXTURE* textures;  // one per texture of the base
  int texturesOwned;

  void* workBlock1;  // owned
  void* workBlock0;  // owned
  MODELINSTANCECHAIN* chain;  // owned

  int attachUsed;
  int attachCapacity;
  MODELATTACHSLOT* attachSlots;  // owned
  MODELATTACHENTRY* attachTable;  // frame-major: attachCapacity entries per frame

  uint8_t attachFlag2;

  MODELPHYSICSWORLD physics;
};
