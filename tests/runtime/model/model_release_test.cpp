// The release of model records: the base shared by reference, everything
// owned freed (and nothing not owned) by the delete callbacks, the graphics
// of the textures, and the release of attachment slots, chains and work
// blocks with their index checks.
#include <gtest/gtest.h>

#include "runtime/model/model_release.h"
#include "tests/runtime/model/model_fixture.h"

namespace {

using ModelRelease = ModelTest;

bool GraphAlive(int graph) {
  int width = 0;
  int height = 0;
  return GetGraphSize(graph, &width, &height) == 0;
}

// Deleting the base's handle only drops a reference while instances hold
// it; each instance leaves the base's list as it goes, and the base goes
// with the last.
TEST_F(ModelRelease, TheBaseGoesWithItsLastReference) {
  const int base = MakeTestBase({{0, 0, 0, 3, 3, 0}}, &loader_);
  const int instances[3] = {MakeTestInstance(base, &loader_), MakeTestInstance(base, &loader_),
                            MakeTestInstance(base, &loader_)};
  MODELBASEDATA* record = BaseRecord(base);
  MODELDATA* records[3] = {InstanceRecord(instances[0]), InstanceRecord(instances[1]), InstanceRecord(instances[2])};
  EXPECT_EQ(4, record->refCount);
  EXPECT_EQ(0, DeleteHandle(&ModelBaseHandleManage, base));
  ASSERT_EQ(record, BaseRecord(base)) << "kept while instances hold it";
  EXPECT_EQ(3, record->refCount);

  EXPECT_EQ(0, DeleteHandle(&ModelHandleManage, instances[1]));
  EXPECT_EQ(2, record->instanceCount);
  EXPECT_EQ(records[0], record->firstInstance);
  EXPECT_EQ(records[2], record->lastInstance);
  EXPECT_EQ(records[2], records[0]->next);
  EXPECT_EQ(records[0], records[2]->prev);
  EXPECT_EQ(0, DeleteHandle(&ModelHandleManage, instances[0]));
  EXPECT_EQ(records[2], record->firstInstance);
  EXPECT_EQ(nullptr, records[2]->prev);
  EXPECT_EQ(1, record->refCount);
  EXPECT_EQ(0, DeleteHandle(&ModelHandleManage, instances[2]));
  EXPECT_EQ(nullptr, BaseRecord(base));
  EXPECT_EQ(blocksBefore_, MemLiveBlockCount());
}

// The callbacks free every owned block once (a block freed twice, or one
// not from the allocator, stops the program), leave the loader's own
// memory alone, and delete the textures' graphics: a base's handle then
// reads 0, an instance's -1.
TEST_F(ModelRelease, EverythingOwnedIsFreedAndTheTexturesGraphicsDeleted) {
  const int base = MakeTestBase({{0, 0, 0, 3, 3, 0}, {1, 1, 2, 4, 6, 3}}, &loader_,
                                {.texturesInLoaderMemory = true});
  const int instance = MakeTestInstance(base, &loader_, {.texturesInLoaderMemory = true});
  ASSERT_EQ(0, SetupModelBaseVertexBuffers(base, 0, 0));
  const int baseGraphs[2] = {loader_.baseTextures[0].graph, loader_.baseTextures[1].graph};
  const int instanceGraph = loader_.instanceTextures[0].graph;
  for (int graph : {baseGraphs[0], baseGraphs[1], instanceGraph}) EXPECT_TRUE(GraphAlive(graph));

  EXPECT_EQ(0, DeleteHandle(&ModelHandleManage, instance));
  EXPECT_EQ(-1, loader_.instanceTextures[0].graph);
  EXPECT_EQ(0, loader_.instanceTextures[0].inUse);
  EXPECT_EQ(nullptr, loader_.instanceTextures[0].imageFile);
  EXPECT_FALSE(GraphAlive(instanceGraph));
  EXPECT_EQ(-1, loader_.instanceTextures[1].graph) << "not in use, left alone";
  EXPECT_TRUE(GraphAlive(baseGraphs[0])) << "the base still holds its own";

  EXPECT_EQ(0, DeleteHandle(&ModelBaseHandleManage, base));
  EXPECT_EQ(nullptr, BaseRecord(base));
  for (int t = 0; t < 2; ++t) {
    EXPECT_EQ(0, loader_.baseTextures[t].graph);
    EXPECT_FALSE(GraphAlive(baseGraphs[t]));
    EXPECT_EQ(loader_.notOwned, loader_.baseTextures[t].blockB);
  }
  EXPECT_EQ(blocksBefore_, MemLiveBlockCount());
}

TEST_F(ModelRelease, AnInstanceWithoutABaseOwnsOnlyItsDataBlock) {
  const int handle = NewHandle(&ModelHandleManage, -1);
  MODELDATA* instance = InstanceRecord(handle);
  instance->data = MemAlloc(32);
  instance->attachCapacity = 2;  // nothing behind it is touched
  EXPECT_EQ(0, DeleteHandle(&ModelHandleManage, handle));
  EXPECT_EQ(blocksBefore_, MemLiveBlockCount());
}

TEST_F(ModelRelease, ChainsAndWorkBlocksTakeTheInstanceOrAFrame) {
  const int base = MakeTestBase({{0, 0, 0, 3, 3, 0}}, &loader_);
  const int handle = MakeTestInstance(base, &loader_, {.chainLinks = 3});
  MODELDATA* instance = InstanceRecord(handle);
  // The base has one frame: -1 and 0 are accepted, -2 and 1 refused.
  for (int index : {-2, 1}) {
    EXPECT_EQ(-1, ReleaseModelInstanceChain(handle, index)) << index;
    EXPECT_EQ(-1, ReleaseModelInstanceFrameBlock(handle, index, 0)) << index;
  }
  EXPECT_NE(nullptr, instance->chain);
  EXPECT_EQ(0, ReleaseModelInstanceChain(handle, -1));
  EXPECT_EQ(nullptr, instance->chain);
  EXPECT_NE(nullptr, instance->frames[0].chain);
  EXPECT_EQ(0, ReleaseModelInstanceChain(handle, 0));
  EXPECT_EQ(nullptr, instance->frames[0].chain);
  EXPECT_EQ(0, ReleaseModelInstanceChain(handle, 0)) << "nothing left to release";

  EXPECT_EQ(0, ReleaseModelInstanceFrameBlock(handle, 0, 1));
  EXPECT_EQ(nullptr, instance->frames[0].workBlock1);
  EXPECT_NE(nullptr, instance->frames[0].workBlock0);
  EXPECT_EQ(0, ReleaseModelInstanceFrameBlock(handle, -1, 0));
  EXPECT_EQ(nullptr, instance->workBlock0);
  EXPECT_NE(nullptr, instance->workBlock1);

  for (int bad : {-1, base, handle + 1}) {
    EXPECT_EQ(-1, ReleaseModelInstanceChain(bad, -1));
    EXPECT_EQ(-1, ReleaseModelInstanceFrameBlock(bad, -1, 0));
  }
  EXPECT_EQ(0, DeleteHandle(&ModelHandleManage, handle));
  EXPECT_EQ(0, DeleteHandle(&ModelBaseHandleManage, base));
  EXPECT_EQ(blocksBefore_, MemLiveBlockCount());
}

TEST_F(ModelRelease, AnAttachmentSlotIsClearedInEveryFrame) {
  const int base = MakeTestBase({{0, 0, 0, 3, 3, 0}}, &loader_);
  const int handle = MakeTestInstance(base, &loader_, {.attachCapacity = 3, .attachUsed = 2});
  MODELDATA* instance = InstanceRecord(handle);

  EXPECT_EQ(-1, ReleaseModelInstanceAttachment(handle, 3));
  EXPECT_EQ(-1, ReleaseModelInstanceAttachment(handle, -1));
  EXPECT_EQ(-1, ReleaseModelInstanceAttachment(base, 0));
  EXPECT_EQ(1, instance->attachFlag1) << "a refused call changes nothing";

  EXPECT_EQ(0, ReleaseModelInstanceAttachment(handle, 1));
  EXPECT_EQ(0, instance->attachSlots[1].inUse);
  EXPECT_EQ(nullptr, instance->attachSlots[1].data);
  EXPECT_EQ(0, instance->attachTable[1].flag);
  EXPECT_EQ(0, instance->attachTable[1].value);
  EXPECT_EQ(1, instance->attachSlots[0].inUse);
  EXPECT_EQ(40, instance->attachTable[0].value);
  EXPECT_EQ(1, instance->attachUsed);
  EXPECT_EQ(0, instance->attachFlag1);
  EXPECT_EQ(0, instance->attachFlag2);

  // A free slot: only the two flags.
  instance->attachFlag1 = instance->attachFlag2 = 1;
  EXPECT_EQ(0, ReleaseModelInstanceAttachment(handle, 2));
  EXPECT_EQ(1, instance->attachUsed);
  EXPECT_EQ(0, instance->attachFlag1);
  EXPECT_EQ(0, instance->attachFlag2);

  EXPECT_EQ(0, DeleteHandle(&ModelHandleManage, handle));
  EXPECT_EQ(0, DeleteHandle(&ModelBaseHandleManage, base));
  EXPECT_EQ(blocksBefore_, MemLiveBlockCount());
}

}  // namespace
