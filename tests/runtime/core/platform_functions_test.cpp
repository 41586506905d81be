/*
 * Checks the table of functions loaded at run time from winmm.dll and ole32.dll. Test hooks report
 * a module's reference count and hide a chosen export. Loading twice must keep each module at one
 * reference, and freeing must zero every byte of DllFunctionTable. A hidden timeGetTime leaves
 * only its own slot null, which counts as no timer library and makes GetNowCount return -1. The
 * code-page wrappers are checked on a round trip through code page 932.
 */
#include "runtime/core/platform_functions.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/core/core_api.h"

namespace {

TEST(PlatformFunctionsTest, LoadsEachLibraryOnceAndClearsEverySlotOnFree) {
  // Clears any export hidden by an earlier test, so both libraries load whole.
  PlatformResetHiddenModules();
  LoadPlatformFunctions();
  LoadPlatformFunctions();  // a loaded library is not loaded again
  EXPECT_EQ(1, PlatformModuleRefCount("winmm.dll"));
  EXPECT_EQ(1, PlatformModuleRefCount("ole32.dll"));
  EXPECT_NE(nullptr, DllFunctionTable.timeGetTimeFunc);
  EXPECT_NE(nullptr, DllFunctionTable.CoInitializeExFunc);
  EXPECT_TRUE(IsTimerLibraryLoaded());

  FreePlatformFunctions();
  EXPECT_EQ(0, PlatformModuleRefCount("winmm.dll"));
  EXPECT_EQ(0, PlatformModuleRefCount("ole32.dll"));
  EXPECT_FALSE(IsTimerLibraryLoaded());
  // Every module handle and slot is null again.
  const char* bytes = reinterpret_cast<const char*>(&DllFunctionTable);
  // Byte by byte, so any module handle or function slot left set fails at its offset.
  for (size_t i = 0; i < sizeof(DllFunctionTable); ++i) ASSERT_EQ(0, bytes[i]) << i;
}

TEST(PlatformFunctionsTest, AMissingFunctionLeavesOnlyItsSlotEmpty) {
  PlatformResetHiddenModules();
  PlatformHideProc("winmm.dll", "timeGetTime", true);
  LoadPlatformFunctions();
  EXPECT_NE(nullptr, DllFunctionTable.winmmModule);
  EXPECT_EQ(nullptr, DllFunctionTable.timeGetTimeFunc);
  EXPECT_NE(nullptr, DllFunctionTable.timeBeginPeriodFunc);
  EXPECT_FALSE(IsTimerLibraryLoaded());
  EXPECT_EQ(-1, GetNowCount());
  FreePlatformFunctions();
  // Un-hides timeGetTime so that later tests load the full table.
  PlatformResetHiddenModules();
}

TEST(PlatformFunctionsTest, CodePageWrappersConvertWholeStrings) {
  const char sjis[] = "\x83\x65\x83\x58\x83\x67";  // テスト
  WCHAR wide[16] = {};
  // Three wide characters plus the terminator give 4, and six bytes plus the terminator give 7 on
  // the way back, so both counts include the null.
  EXPECT_EQ(4, MultiByteToWideCharWrap(932, sjis, wide, 16));
  EXPECT_EQ(u"テスト", std::u16string(wide));
  char back[16] = {};
  EXPECT_EQ(7, WideCharToMultiByteWrap(932, wide, back, sizeof(back)));
  EXPECT_STREQ(sjis, back);
}

}  // namespace
