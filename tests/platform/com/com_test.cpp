/*
 * Tests the COM layer: a per-thread initialisation count that keeps the first threading model,
 * instance creation that needs initialisation and a registered class, and task memory allocation.
 */
#include "platform/com/com.h"

#include <gtest/gtest.h>

namespace {

constexpr CLSID kUnknownClass = {0x12345678, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};

TEST(Com, InitialisationCountsPerThreadAndKeepsItsModel) {
  ASSERT_EQ(PlatformComInitCount(), 0);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  // A repeat in the same model gives S_FALSE but still counts. A change of model gives
  // RPC_E_CHANGED_MODE and does not count, so the count is 2.
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), RPC_E_CHANGED_MODE);
  EXPECT_EQ(PlatformComInitCount(), 2);
  CoUninitialize();
  CoUninitialize();
  EXPECT_EQ(PlatformComInitCount(), 0);
  CoUninitialize();  // one too many is harmless
  EXPECT_EQ(PlatformComInitCount(), 0);
}

TEST(Com, CreationNeedsInitialisationAndAKnownClass) {
  // Preset to a non-null value, so the check below shows that a failed creation clears it.
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(CoCreateInstance(kUnknownClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
            CO_E_NOTINITIALIZED);
  EXPECT_EQ(object, nullptr);
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  EXPECT_EQ(CoCreateInstance(kUnknownClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CoCreateInstance(kUnknownClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, nullptr), E_POINTER);
  CoUninitialize();
}

TEST(Com, TaskMemoryRoundTrip) {
  // A zero-byte allocation still returns a block, and freeing null is accepted.
  void* block = CoTaskMemAlloc(0);
  ASSERT_NE(block, nullptr);
  CoTaskMemFree(block);
  CoTaskMemFree(nullptr);
}

}  // namespace
