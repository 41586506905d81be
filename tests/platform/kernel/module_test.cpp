/*
 * Checks module loading and symbol lookup: unknown or null names fail, module names match without
 * regard to case or ".dll", function names keep their case, loads are reference-counted, and
 * modules or single functions can be hidden and shown again.
 */
#include "platform/kernel/module.h"

#include <gtest/gtest.h>

namespace {

TEST(Module, UnknownModuleIsMissing) {
  EXPECT_EQ(LoadLibraryA("no_such_module.dll"), nullptr);
  EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
  EXPECT_EQ(GetProcAddress(nullptr, "Anything"), nullptr);
  EXPECT_FALSE(FreeLibrary(nullptr));
}

}  // namespace

namespace {

using CoInitializeExFn = HRESULT (*)(LPVOID, DWORD);

TEST(Module, NamesMatchWithoutCaseOrExtensionAndCountReferences) {
  HMODULE a = LoadLibraryA("OLE32.DLL");
  HMODULE b = LoadLibraryA("ole32");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  // Both spellings share one entry, so two loads give a count of 2 and two frees bring it to 0. A
  // third free is refused.
  EXPECT_EQ(PlatformModuleRefCount("ole32.dll"), 2);
  EXPECT_NE(GetProcAddress(a, "CoInitializeEx"), nullptr);
  EXPECT_EQ(GetProcAddress(a, "coinitializeex"), nullptr);  // function names keep their case
  EXPECT_EQ(GetProcAddress(a, "NoSuchFunction"), nullptr);
  EXPECT_TRUE(FreeLibrary(a));
  EXPECT_TRUE(FreeLibrary(b));
  EXPECT_EQ(PlatformModuleRefCount("ole32.dll"), 0);
  EXPECT_FALSE(FreeLibrary(a));
}

TEST(Module, HiddenModulesAndFunctionsAreMissing) {
  // Hiding is checked at load or lookup time. After the reset, the same handle finds the function
  // that was hidden when it was loaded.
  PlatformHideModule("ole32.dll", true);
  EXPECT_EQ(LoadLibraryA("ole32.dll"), nullptr);
  PlatformHideModule("ole32.dll", false);
  PlatformHideProc("ole32", "CoInitializeEx", true);
  HMODULE m = LoadLibraryA("ole32.dll");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GetProcAddress(m, "CoInitializeEx"), nullptr);
  EXPECT_NE(GetProcAddress(m, "CoUninitialize"), nullptr);
  PlatformResetHiddenModules();
  auto init = reinterpret_cast<CoInitializeExFn>(GetProcAddress(m, "CoInitializeEx"));
  ASSERT_NE(init, nullptr);
  FreeLibrary(m);
}

}  // namespace
