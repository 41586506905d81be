// The model system's start and end with the runtime: both handle kinds and
// the sine table in hardware mode, nothing in software mode, and every
// model gone at the runtime's end, instances before the bases they hold.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "runtime/core/text_encoding.h"
#include "runtime/graphics/device_restore.h"
#include "runtime/model/model_release.h"
#include "runtime/model/model_textures.h"
#include "tests/runtime/model/model_fixture.h"

namespace {

using ModelSystemStart = ModelTest;

TEST_F(ModelSystemStart, HardwareModeStartsBothKindsAndTheSineTable) {
  struct Kind {
    HANDLEMANAGE* manager;
    int mask;
    int recordSize;
    HANDLE_DELETE_CALLBACK deleteCallback;
  };
  for (const Kind& kind : {Kind{&ModelBaseHandleManage, 0x34000000, static_cast<int>(sizeof(MODELBASEDATA)),
                                DeleteModelBaseCallback},
                           Kind{&ModelHandleManage, 0x38000000, static_cast<int>(sizeof(MODELDATA)),
                                DeleteModelInstanceCallback}}) {
    SCOPED_TRACE(kind.mask);
    EXPECT_EQ(1, kind.manager->initialized);
    EXPECT_EQ(kind.mask, kind.manager->kindMask);
    EXPECT_EQ(32768, kind.manager->maxCount);
    EXPECT_EQ(kind.recordSize, kind.manager->recordSize);
    EXPECT_EQ(NoOpHandleCallback, kind.manager->addCallback);
    EXPECT_EQ(kind.deleteCallback, kind.manager->deleteCallback);
    EXPECT_STREQ(SJIS("３Ｄモデル"), kind.manager->name);
  }
  EXPECT_FLOAT_EQ(1.5620697f, ModelSystem.limitAngle);
  for (int32_t word : ModelSystem.sharedWords) EXPECT_EQ(0, word);

  // Each entry: the angle i x 2 pi / 65536 rounded to single precision, its
  // sine taken in extended precision and rounded once.
  int wrong = 0;
  for (int i = 0; i < 65536; ++i) {
    const auto angle = static_cast<float>(static_cast<double>(i) * static_cast<double>(3.1415927f) * 2.0 / 65536.0);
    const auto expected = static_cast<float>(std::sin(static_cast<long double>(angle)));
    if (std::memcmp(&expected, &ModelSineTable[i], sizeof(float)) != 0 && ++wrong < 5) {
      ADD_FAILURE() << "entry " << i << ": " << ModelSineTable[i] << " for " << expected;
    }
  }
  EXPECT_EQ(0, wrong);

  // A second start changes nothing.
  const int base = MakeTestBase({{0, 0, 0, 3, 3, 0}}, &loader_);
  EXPECT_EQ(0, InitModelSystem());
  EXPECT_NE(nullptr, BaseRecord(base));
  EXPECT_EQ(0, RestoreModelTextures());
}

TEST_F(ModelSystemStart, SoftwareModeLeavesModelsOff) {
  LibraryEnd();
  PlatformD3d9FailDeviceCreations(16);
  ASSERT_EQ(0, LibraryInit());
  ASSERT_EQ(0, IsHardwareMode());
  EXPECT_EQ(0, ModelSystem.initialized);
  EXPECT_EQ(0, ModelBaseHandleManage.initialized);
  EXPECT_EQ(0, InitModelSystem());
  EXPECT_EQ(0, ModelSystem.initialized);
  EXPECT_EQ(-1, RefreshAllModels(0));
  EXPECT_EQ(-1, SetupModelInstanceVertexBuffers(kHandleKindModel, 0));
  EXPECT_EQ(-1, ReleaseModelInstanceAttachment(kHandleKindModel, 0));
  EXPECT_EQ(0, SetupModelBaseVertexBuffers(kHandleKindModelBase, 0, 0)) << "software mode builds nothing";
  EXPECT_EQ(0, ReleaseAllModelDeviceObjects());
  EXPECT_EQ(-1, RestoreModelTextures());
  EXPECT_EQ(-1, MakeModelFixedTextures());
}

// Each instance holds a reference to its base: the runtime's end deletes
// the instances first, so that every base goes with its last reference and
// nothing is left behind.
TEST_F(ModelSystemStart, TheRuntimeEndDeletesEveryModel) {
  LibraryEnd();
  const int64_t blocksBefore = MemLiveBlockCount();
  ASSERT_EQ(0, LibraryInit());
  ASSERT_EQ(1, ModelSystem.initialized);
  const int first = MakeTestBase({{0, 0, 0, 3, 3, 0}, {1, 1, 2, 3, 3, 0}}, &loader_);
  const int second = MakeTestBase({{2, 0, 1, 4, 6, 0}}, &loader_);
  MakeTestInstance(first, &loader_);
  MakeTestInstance(second, &loader_);
  MakeTestInstance(first, &loader_);
  ASSERT_EQ(0, SetupModelBaseVertexBuffers(first, 0, 0));
  ASSERT_EQ(0, SetupModelBaseVertexBuffers(second, 0, 0));
  ModelSystem.workBuffer = MemAlloc(64);
  ModelSystem.workBufferSize = 64;
  ASSERT_EQ(0, MakeModelFixedTextures());
  EXPECT_EQ(0, LibraryEnd());
  EXPECT_EQ(0, ModelSystem.initialized);
  EXPECT_EQ(nullptr, ModelSystem.workBuffer);
  for (int graph : ModelSystem.fixedGraphs) EXPECT_EQ(0, graph);
  EXPECT_EQ(0, ModelBaseHandleManage.initialized);
  EXPECT_EQ(blocksBefore, MemLiveBlockCount());
}

}  // namespace
