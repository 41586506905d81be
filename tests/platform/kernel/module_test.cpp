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
