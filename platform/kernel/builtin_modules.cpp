#include "platform/kernel/builtin_modules.h"

// One line per service module, defined in the service's own folder.
// extern const PLATFORM_MODULE kModuleWs2_32;

namespace {

const PLATFORM_MODULE* const kModules[] = {
    nullptr,  // keeps the array non-empty until the first module lands
};

}  // namespace

const PLATFORM_MODULE* const* PlatformBuiltinModules(size_t* count) {
  *count = sizeof(kModules) / sizeof(kModules[0]);
  return kModules;
}
