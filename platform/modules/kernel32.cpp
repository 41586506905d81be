// "kernel32.dll": the functions the runtime takes from the kernel at run
// time rather than linking them.
#include "platform/kernel/module.h"
#include "platform/kernel/sysinfo.h"

namespace {

const PLATFORM_EXPORT kExports[] = {
    {"GlobalMemoryStatusEx", PlatformProc(&GlobalMemoryStatusEx)},
};

}  // namespace

extern const PLATFORM_MODULE kModuleKernel32 = {"kernel32.dll", kExports, sizeof(kExports) / sizeof(kExports[0])};
