// The Direct3D buffers of models on the stand-in: parts sorted into buckets
// and blocks, every layout read back byte for byte, the instance buffers,
// the device paths that build less or nothing, the block limits, a failed
// creation undoing the build, a loading worker's build, and the release and
// rebuild over a lost device.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "runtime/core/async_load.h"
#include "runtime/core/thread.h"
#include "runtime/graphics/device_layer.h"
#include "runtime/graphics/device_restore.h"
#include "runtime/graphics/device_wrappers.h"
#include "tests/runtime/model/model_fixture.h"

namespace {

// References to the device: every buffer alive holds one.
ULONG DeviceReferences() {
  IDirect3DDevice9* device = GetD3DDevice();
  device->AddRef();
  return device->Release();
}

std::vector<uint8_t> ReadBuffer(IDirect3DResource9* buffer) {
  UINT size = 0;
  if (buffer->GetType() == D3DRTYPE_VERTEXBUFFER) {
    D3DVERTEXBUFFER_DESC desc;
    static_cast<IDirect3DVertexBuffer9*>(buffer)->GetDesc(&desc);
    size = desc.Size;
  } else {
    D3DINDEXBUFFER_DESC desc;
    static_cast<IDirect3DIndexBuffer9*>(buffer)->GetDesc(&desc);
    size = desc.Size;
  }
  void* data = nullptr;
  if (Direct3DBuffer9_Lock(buffer, 0, 0, &data, D3DLOCK_READONLY) != D3D_OK) return {};
  std::vector<uint8_t> out(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
  Direct3DBuffer9_Unlock(buffer);
  return out;
}

D3DVERTEXBUFFER_DESC VertexDesc(IDirect3DVertexBuffer9* buffer) {
  D3DVERTEXBUFFER_DESC desc = {};
  buffer->GetDesc(&desc);
  return desc;
}

// One part of every layout, two sharing a bucket, one of a layout type the
// buffers do not carry and one without indices.
const std::vector<PartSpec> kEveryLayout = {
    {0, 0, 0, 4, 6, 0}, {0, 0, 2, 3, 3, 3}, {0, 1, 1, 5, 6, 3}, {1, 0, 0, 4, 6, 0}, {1, 1, 8, 3, 3, 0},
    {2, 0, 3, 6, 9, 3}, {2, 1, 2, 4, 6, 6}, {3, 0, 0, 4, 6, 0}, {0, 0, 5, 4, 0, 0}, {0, 0, 0, 2, 3, 0},
};

// Everything a built base and its instances should hold: each carried part
// in its bucket's block, its vertices and indices read back where its first
// vertex and index say, and an instance buffer per part with a block.
void ExpectBuilt(int baseHandle, const std::vector<PartSpec>& specs, const std::vector<int>& instances) {
  MODELBASEDATA* base = BaseRecord(baseHandle);
  ASSERT_NE(nullptr, base);
  EXPECT_EQ(1, base->built);
  int blocks = 0;
  for (int b = 0; b < kModelBucketCount; ++b) {
    int inBucket = 0;
    for (MODELVERTEXBLOCK* block = base->buckets[b].first; block != nullptr; block = block->next, ++inBucket) {
      if (block->next == nullptr) {
        EXPECT_EQ(block, base->buckets[b].last);
      }
      ASSERT_NE(nullptr, block->vertexBuffer);
      ASSERT_NE(nullptr, block->indexBuffer);
      EXPECT_EQ(nullptr, block->lockedVertices);
      EXPECT_EQ(nullptr, block->lockedIndices);
      const D3DVERTEXBUFFER_DESC desc = VertexDesc(block->vertexBuffer);
      EXPECT_EQ(static_cast<DWORD>(D3DUSAGE_WRITEONLY), desc.Usage);
      EXPECT_EQ(D3DPOOL_DEFAULT, desc.Pool);
      EXPECT_EQ(static_cast<UINT>(block->vertexCount * block->stride), desc.Size);
      EXPECT_EQ(block->fvf, desc.FVF);
      D3DINDEXBUFFER_DESC indexDesc = {};
      block->indexBuffer->GetDesc(&indexDesc);
      EXPECT_EQ(D3DFMT_INDEX16, indexDesc.Format);
      EXPECT_EQ(static_cast<UINT>(block->indexCount * 2), indexDesc.Size);
    }
    EXPECT_EQ(inBucket, base->buckets[b].count) << b;
    blocks += inBucket;
  }
  EXPECT_EQ(blocks, base->vertexBlockCount);

  for (int p = 0; p < static_cast<int>(specs.size()); ++p) {
    SCOPED_TRACE(p);
    const PartSpec& spec = specs[p];
    const MODELPART& part = base->parts[p];
    const bool carried = spec.type <= 2 && (spec.indices0 + spec.indices1 > 0);
    ASSERT_EQ(carried, part.block != nullptr);
    if (!carried) continue;
    const MODELVERTEXBLOCK* block = part.block;
    EXPECT_EQ(ExpectedStride(spec), block->stride);
    const std::vector<uint8_t> vertices = ReadBuffer(block->vertexBuffer);
    for (int v = 0; v < spec.vertices; ++v) {
      const size_t at = static_cast<size_t>(part.firstVertex + v) * block->stride;
      EXPECT_EQ(ExpectedVertex(spec, p, v),
                std::vector<uint8_t>(vertices.begin() + at, vertices.begin() + at + block->stride))
          << "vertex " << v;
    }
    const std::vector<uint8_t> indexBytes = ReadBuffer(block->indexBuffer);
    const auto* indices = reinterpret_cast<const uint16_t*>(indexBytes.data()) + part.firstIndex;
    for (int i = 0; i < spec.indices0; ++i) EXPECT_EQ(Index(p, 0, i), indices[i]);
    for (int i = 0; i < spec.indices1; ++i) EXPECT_EQ(Index(p, 1, i), indices[spec.indices0 + i]);

    for (int handle : instances) {
      MODELDATA* instance = InstanceRecord(handle);
      IDirect3DVertexBuffer9* dynamic = instance->parts[p].dynamicBuffer;
      ASSERT_NE(nullptr, dynamic);
      const D3DVERTEXBUFFER_DESC desc = VertexDesc(dynamic);
      EXPECT_EQ(static_cast<DWORD>(D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY), desc.Usage);
      EXPECT_EQ(static_cast<UINT>(spec.vertices * block->stride), desc.Size);
      EXPECT_EQ(block->fvf, desc.FVF);
      EXPECT_EQ(1, instance->hasDynamicBuffers);
      EXPECT_EQ(1, instance->frames[0].hasDynamicBuffers);
    }
  }
}

void ExpectNothingBuilt(int baseHandle, const std::vector<int>& instances) {
  MODELBASEDATA* base = BaseRecord(baseHandle);
  EXPECT_EQ(0, base->built);
  EXPECT_EQ(0, base->vertexBlockCount);
  for (const MODELBUCKET& bucket : base->buckets) {
    EXPECT_EQ(0, bucket.count);
    EXPECT_EQ(nullptr, bucket.first);
    EXPECT_EQ(nullptr, bucket.last);
  }
  for (int p = 0; p < base->partCount; ++p) EXPECT_EQ(nullptr, base->parts[p].block) << p;
  for (int handle : instances) {
    for (int p = 0; p < base->partCount; ++p) EXPECT_EQ(nullptr, InstanceRecord(handle)->parts[p].dynamicBuffer);
  }
}

using ModelBuffers = ModelTest;

TEST_F(ModelBuffers, EveryLayoutIsBuiltReadBackAndRebuiltAfterALostDevice) {
  const int base = MakeTestBase(kEveryLayout, &loader_);
  const std::vector<int> instances = {MakeTestInstance(base, &loader_), MakeTestInstance(base, &loader_)};
  ASSERT_EQ(0, SetupModelBaseVertexBuffers(base, 0, 0));
  ExpectBuilt(base, kEveryLayout, instances);
  EXPECT_EQ(0, BaseRecord(base)->refreshFlag);
  // The two rigid parts without tangents and with 0 sets share one block.
  EXPECT_EQ(BaseRecord(base)->parts[0].block, BaseRecord(base)->parts[9].block);
  EXPECT_EQ(4, BaseRecord(base)->parts[9].firstVertex);
  EXPECT_EQ(6, BaseRecord(base)->parts[9].firstIndex);

  // The lost device takes every buffer with it, and its restore builds them
  // again.
  PlatformD3d9LoseDevices();
  EXPECT_NE(D3D_OK, Direct3DDevice9_TestCooperativeLevel());
  ASSERT_EQ(0, ResetGraphicsDevice());
  ASSERT_EQ(1, IsHardwareMode());
  EXPECT_EQ(D3D_OK, Direct3DDevice9_TestCooperativeLevel());
  ExpectBuilt(base, kEveryLayout, instances);
  EXPECT_EQ(1, BaseRecord(base)->refreshFlag);

  for (int instance : instances) EXPECT_EQ(0, DeleteHandle(&ModelHandleManage, instance));
  EXPECT_EQ(0, DeleteHandle(&ModelBaseHandleManage, base));
  EXPECT_EQ(blocksBefore_, MemLiveBlockCount());
}

TEST_F(ModelBuffers, TheDevicePathDecidesWhatIsBuilt) {
  const int base = MakeTestBase(kEveryLayout, &loader_);
  const int instance = MakeTestInstance(base, &loader_);

  // Neither mixed vertex processing nor vertex shader 2.0: nothing at all.
  SetModelDevicePathForTest(0, 1);
  EXPECT_EQ(0, SetupModelBaseVertexBuffers(base, 0, 0));
  ExpectNothingBuilt(base, {instance});
  SetModelDevicePathForTest(0, 0);
  EXPECT_EQ(0, SetupModelInstanceVertexBuffers(instance, 0));
  ExpectNothingBuilt(base, {instance});

  // Without programmable shaders only the rigid parts without tangents.
  SetModelDevicePathForTest(1, 0);
  ASSERT_EQ(0, SetupModelBaseVertexBuffers(base, 0, 0));
  MODELBASEDATA* record = BaseRecord(base);
  EXPECT_EQ(1, record->built);
  std::vector<PartSpec> carried;
  for (int p = 0; p < record->partCount; ++p) {
    const PartSpec& spec = kEveryLayout[p];
    const bool fixedFunction = spec.type == 0 && spec.tangent == 0 && spec.indices0 + spec.indices1 > 0;
    EXPECT_EQ(fixedFunction, record->parts[p].block != nullptr) << p;
    EXPECT_EQ(fixedFunction, InstanceRecord(instance)->parts[p].dynamicBuffer != nullptr) << p;
  }
  EXPECT_EQ(2, record->vertexBlockCount);
  for (int b = 9; b < kModelBucketCount; ++b) EXPECT_EQ(nullptr, record->buckets[b].first) << b;
}

TEST_F(ModelBuffers, ABuiltBaseStaysAsItIsUntilReleased) {
  const int base = MakeTestBase(kEveryLayout, &loader_);
  const int instance = MakeTestInstance(base, &loader_);
  ASSERT_EQ(0, SetupModelBaseVertexBuffers(base, 0, 0));
  MODELBASEDATA* record = BaseRecord(base);
  MODELVERTEXBLOCK* first = record->buckets[0].first;
  IDirect3DVertexBuffer9* dynamic = InstanceRecord(instance)->parts[0].dynamicBuffer;
  EXPECT_EQ(0, SetupModelBaseVertexBuffers(base, 1, 0));
  EXPECT_EQ(first, record->buckets[0].first);
  EXPECT_EQ(0, record->refreshFlag);
  EXPECT_EQ(0, SetupModelInstanceVertexBuffers(instance, 0));
  EXPECT_EQ(dynamic, InstanceRecord(instance)->parts[0].dynamicBuffer);

  EXPECT_EQ(0, ReleaseModelBaseDeviceObjects(base));
  ExpectNothingBuilt(base, {instance});
  EXPECT_EQ(0, ReleaseModelBaseDeviceObjects(base)) << "nothing built";
  // The instance keeps its flags; its buffers come back with the base.
  EXPECT_EQ(1, InstanceRecord(instance)->hasDynamicBuffers);
  ASSERT_EQ(0, SetupModelBaseVertexBuffers(base, 0, 0));
  ExpectBuilt(base, kEveryLayout, {instance});
}

TEST_F(ModelBuffers, BadAndLoadingHandlesAreRefused) {
  const int base = MakeTestBase(kEveryLayout, &loader_);
  const int instance = MakeTestInstance(base, &loader_);
  for (int bad : {-1, instance, base + 1}) {
    EXPECT_EQ(-1, SetupModelBaseVertexBuffers(bad, 0, 0));
    EXPECT_EQ(-1, ReleaseModelBaseDeviceObjects(bad));
  }
  for (int bad : {-1, base, instance + 1}) {
    EXPECT_EQ(-1, SetupModelInstanceVertexBuffers(bad, 0));
    EXPECT_EQ(-1, ReleaseModelInstanceVertexBuffers(bad));
  }
  // A base still loading is not built; a loading instance is refused, but
  // its buffers are released (a loading worker's calls are below).
  ASSERT_EQ(0, IncHandleLoadCount(&ModelBaseHandleManage, base, 0));
  EXPECT_EQ(-1, SetupModelBaseVertexBuffers(base, 0, 0));
  EXPECT_EQ(-1, ReleaseModelBaseDeviceObjects(base));
  ASSERT_EQ(0, DecHandleLoadCount(&ModelBaseHandleManage, base));
  ASSERT_EQ(0, SetupModelBaseVertexBuffers(base, 0, 0));
  ASSERT_EQ(0, IncHandleLoadCount(&ModelHandleManage, instance, 0));
  auto* loading = reinterpret_cast<MODELDATA*>(GetHandleInfoLoading(&ModelHandleManage, instance));
  EXPECT_EQ(-1, SetupModelInstanceVertexBuffers(instance, 0));
  EXPECT_NE(nullptr, loading->parts[0].dynamicBuffer);
  EXPECT_EQ(0, ReleaseModelInstanceVertexBuffers(instance));
  EXPECT_EQ(nullptr, loading->parts[0].dynamicBuffer);
  ASSERT_EQ(0, DecHandleLoadCount(&ModelHandleManage, instance));
}

// Counts of vertices and indices that fill blocks to their limits: 393,215
// vertices and 786,431 indices fit; one more opens the next block, and a
// part larger than a block goes whole into one of its own.
TEST_F(ModelBuffers, BlocksFillUpToTheirLimits) {
  struct Case {
    const char* name;
    std::vector<PartSpec> parts;
    std::vector<int> blockOfPart;
  };
  const PartSpec manyIndices = {0, 0, 0, 3, 65535, 65535};
  const Case cases[] = {
      {"vertices", {{0, 0, 0, 393213, 3, 0}, {0, 0, 0, 2, 3, 0}, {0, 0, 0, 1, 3, 0}}, {0, 0, 1}},
      {"indices",
       {manyIndices, manyIndices, manyIndices, manyIndices, manyIndices, manyIndices, {0, 0, 0, 3, 11, 0},
        {0, 0, 0, 3, 1, 0}},
       {0, 0, 0, 0, 0, 0, 0, 1}},
      {"larger than a block", {{0, 0, 0, 400000, 3, 0}, {0, 0, 0, 3, 3, 0}, {0, 0, 0, 3, 3, 0}}, {0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int base = MakeTestBase(c.parts, &loader_, {.textures = 0});
    ASSERT_EQ(0, SetupModelBaseVertexBuffers(base, 0, 0));
    MODELBASEDATA* record = BaseRecord(base);
    std::vector<MODELVERTEXBLOCK*> blocks;
    for (MODELVERTEXBLOCK* block = record->buckets[0].first; block != nullptr; block = block->next) {
      blocks.push_back(block);
    }
    ASSERT_EQ(static_cast<size_t>(c.blockOfPart.back() + 1), blocks.size());
    EXPECT_EQ(static_cast<int>(blocks.size()), record->vertexBlockCount);
    for (size_t p = 0; p < c.parts.size(); ++p) EXPECT_EQ(blocks[c.blockOfPart[p]], record->parts[p].block) << p;
    // The last part of each case is checked where it landed.
    const int last = static_cast<int>(c.parts.size()) - 1;
    const std::vector<uint8_t> vertices = ReadBuffer(record->parts[last].block->vertexBuffer);
    const size_t at = static_cast<size_t>(record->parts[last].firstVertex) * 64;
    EXPECT_EQ(ExpectedVertex(c.parts[last], last, 0),
              std::vector<uint8_t>(vertices.begin() + at, vertices.begin() + at + 64));
    EXPECT_EQ(0, DeleteHandle(&ModelBaseHandleManage, base));
  }
  EXPECT_EQ(blocksBefore_, MemLiveBlockCount());
}

// A creation failing anywhere (each of the four buffers of two blocks in
// turn) leaves nothing built and nothing alive; the next call builds.
TEST_F(ModelBuffers, AFailedCreationUndoesTheWholeBuild) {
  const std::vector<PartSpec> parts = {{0, 0, 0, 3, 3, 0}, {1, 0, 1, 3, 3, 0}};
  const int base = MakeTestBase(parts, &loader_);
  const int instance = MakeTestInstance(base, &loader_);
  const ULONG references = DeviceReferences();
  for (int failing = 0; failing < 4; ++failing) {
    SCOPED_TRACE(failing);
    PlatformD3d9FailBufferCreations(failing, 1);
    EXPECT_EQ(-1, SetupModelBaseVertexBuffers(base, 0, 0));
    ExpectNothingBuilt(base, {instance});
    EXPECT_EQ(references, DeviceReferences()) << "a buffer of the failed build is still alive";
    PlatformD3d9ResetFaults();
  }
#ifndef NDEBUG
  // So does a bone index that would wrap, in debug builds.
  auto* source = reinterpret_cast<MODELSKIN4SOURCE*>(SourceRecords(BaseRecord(base)->parts[1]));
  source[2].bones[1] = 86;
  EXPECT_EQ(-1, SetupModelBaseVertexBuffers(base, 0, 0));
  ExpectNothingBuilt(base, {instance});
  EXPECT_EQ(references, DeviceReferences());
  source[2].bones[1] = Bone(1, 2, 1);
#endif
  ASSERT_EQ(0, SetupModelBaseVertexBuffers(base, 0, 0));
  ExpectBuilt(base, parts, {instance});
  EXPECT_EQ(references + 6, DeviceReferences()) << "two blocks of two buffers, one instance buffer per part";
  EXPECT_EQ(0, ReleaseModelBaseDeviceObjects(base));
  EXPECT_EQ(references, DeviceReferences());
}

std::atomic<int> gWorkerBase{-1};
std::atomic<int> gWorkerInstance{-1};
std::atomic<int> gWorkerResults[3];

// A loader's worker: the base, then the instance that it is still loading.
void BuildOnWorker(ASYNCLOADDATA*) {
  gWorkerResults[0] = SetupModelBaseVertexBuffers(gWorkerBase, 0, 1);
  MODELDATA* loading = reinterpret_cast<MODELDATA*>(GetHandleInfoLoading(&ModelHandleManage, gWorkerInstance));
  gWorkerResults[1] = loading->parts[0].dynamicBuffer == nullptr ? 0 : -1;
  gWorkerResults[2] = SetupModelInstanceVertexBuffers(gWorkerInstance, 1);
}

TEST_F(ModelBuffers, ALoadingWorkerBuildsThroughTheMainThread) {
  const int base = MakeTestBase(kEveryLayout, &loader_);
  const int loaded = MakeTestInstance(base, &loader_);
  const int loading = MakeTestInstance(base, &loader_);
  ASSERT_EQ(0, IncHandleLoadCount(&ModelHandleManage, loading, 0));
  gWorkerBase = base;
  gWorkerInstance = loading;
  for (std::atomic<int>& result : gWorkerResults) result = 1;
  ASYNCLOADDATA* task = AllocAsyncTask(0);
  ASSERT_NE(nullptr, task);
  task->Function = BuildOnWorker;
  ASSERT_EQ(0, QueueAsyncTask(task));
  while (GetAsyncTaskCount() > 0) {
    RunMainThreadCalls();
    SleepWrap(1);
  }
  EXPECT_EQ(0, gWorkerResults[0]);
  EXPECT_EQ(0, gWorkerResults[1]) << "the base's build passes over a loading instance";
  EXPECT_EQ(0, gWorkerResults[2]) << "a loading worker may build a loading instance's buffers";
  ASSERT_EQ(0, DecHandleLoadCount(&ModelHandleManage, loading));
  ExpectBuilt(base, kEveryLayout, {loaded, loading});
}

// The graphics' own end releases every model buffer before the device goes;
// their termination, as on a screen-mode change, deletes every model.
TEST_F(ModelBuffers, TheGraphicsEndReleasesAndDeletesModels) {
  const int base = MakeTestBase(kEveryLayout, &loader_);
  const int instance = MakeTestInstance(base, &loader_);
  ASSERT_EQ(0, SetupModelBaseVertexBuffers(base, 0, 0));
  ReleaseDeviceTextures();
  ExpectNothingBuilt(base, {instance});
  EXPECT_EQ(0, IsHardwareMode());
  ASSERT_EQ(0, ResetGraphicsDevice());
  ExpectBuilt(base, kEveryLayout, {instance});

  ASSERT_EQ(0, SetGraphMode(48, 32, 32, 60));
  EXPECT_EQ(nullptr, InstanceRecord(instance));
  EXPECT_EQ(nullptr, BaseRecord(base));
  EXPECT_EQ(0, ModelHandleManage.count);
  EXPECT_EQ(0, ModelBaseHandleManage.count);
}

}  // namespace
