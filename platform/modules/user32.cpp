// "User32.dll": the one function the runtime takes from it at run time.
#include "platform/kernel/module.h"
#include "platform/user/keyboard.h"

namespace {

const PLATFORM_EXPORT kExports[] = {
    {"WINNLSEnableIME", PlatformProc(&WINNLSEnableIME)},
};

}  // namespace

extern const PLATFORM_MODULE kModuleUser32 = {"user32.dll", kExports, sizeof(kExports) / sizeof(kExports[0])};
