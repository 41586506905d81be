#include <gtest/gtest.h>

#include "runtime/core/debug_alloc.h"
#include "runtime/image/soft_image.h"

namespace {

TEST(SoftImage, HandlesOwnTheirBaseImages) {
  ASSERT_EQ(InitSoftImageManager(), 0);
  EXPECT_EQ(InitSoftImageManager(), -1);
  int64_t blocks = MemLiveBlockCount();

  BASEIMAGE image{};
  ASSERT_EQ(CreateARGB8ColorBaseImage(4, 4, &image), 0);
  void* pixels = image.Pixels;
  int handle = AddSoftImage(&image);
  ASSERT_GE(handle, 0);
  EXPECT_EQ(handle & kHandleKindBits, kHandleKindSoftImage);
  EXPECT_EQ(image.Pixels, nullptr);  // handed over
  ASSERT_NE(GetSoftImageBaseImage(handle), nullptr);
  EXPECT_EQ(GetSoftImageBaseImage(handle)->Pixels, pixels);

  // Deleting releases the pixels; the handle is gone.
  EXPECT_EQ(DeleteSoftImage(handle), 0);
  EXPECT_EQ(GetSoftImageBaseImage(handle), nullptr);
  EXPECT_EQ(MemLiveBlockCount(), blocks);

  // Runtime end: every soft image goes, then the kind.
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(CreateXRGB8ColorBaseImage(2, 2, &image), 0);
    ASSERT_GE(AddSoftImage(&image), 0);
  }
  EXPECT_EQ(DeleteAllSoftImages(), 0);
  EXPECT_EQ(MemLiveBlockCount(), blocks);
  ASSERT_EQ(CreateXRGB8ColorBaseImage(2, 2, &image), 0);
  int last = AddSoftImage(&image);
  EXPECT_EQ(TermSoftImageManager(), 0);
  EXPECT_EQ(TermSoftImageManager(), -1);
  EXPECT_EQ(GetSoftImageBaseImage(last), nullptr);
  EXPECT_EQ(DeleteAllSoftImages(), -1);

  // Without the kind no handle is made and the image stays the caller's.
  ASSERT_EQ(CreateXRGB8ColorBaseImage(2, 2, &image), 0);
  EXPECT_EQ(AddSoftImage(&image), -1);
  EXPECT_NE(image.Pixels, nullptr);
  ReleaseBaseImage(&image);
}

}  // namespace
