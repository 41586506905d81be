#include "platform/kernel/builtin_modules.h"

// One line per module; each is defined in platform/modules/<module>.cpp,
// which lists the exports of the services that make up that module.
extern const PLATFORM_MODULE kModuleOle32;
extern const PLATFORM_MODULE kModuleComctl32;
extern const PLATFORM_MODULE kModuleWinmm;
extern const PLATFORM_MODULE kModuleDsound;
extern const PLATFORM_MODULE kModuleKernel32;
extern const PLATFORM_MODULE kModuleMsacm32;
extern const PLATFORM_MODULE kModuleD3d9;
extern const PLATFORM_MODULE kModuleUser32;
extern const PLATFORM_MODULE kModuleDwmapi;
extern const PLATFORM_MODULE kModuleWs2_32;
extern const PLATFORM_MODULE kModuleImm32;

namespace {

const PLATFORM_MODULE* const kModules[] = {
    &kModuleOle32,
    &kModuleComctl32,
    &kModuleWinmm,
    &kModuleDsound,
    &kModuleKernel32,
    &kModuleMsacm32,
    &kModuleD3d9,
    &kModuleUser32,
    &kModuleDwmapi,
    &kModuleWs2_32,
    &kModuleImm32,
};

}  // namespace

const PLATFORM_MODULE* const* PlatformBuiltinModules(size_t* count) {
  *count = sizeof(kModules) / sizeof(kModules[0]);
  return kModules;
}
