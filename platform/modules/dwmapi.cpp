// "dwmapi.dll": desktop composition. The desktops this runs on compose or not
// by their own rules, so switching composition is accepted and changes
// nothing.
#include "platform/kernel/module.h"

namespace {

HRESULT DwmEnableComposition(UINT) { return S_OK; }

const PLATFORM_EXPORT kExports[] = {
    {"DwmEnableComposition", PlatformProc(&DwmEnableComposition)},
};

}  // namespace

extern const PLATFORM_MODULE kModuleDwmapi = {"dwmapi.dll", kExports, sizeof(kExports) / sizeof(kExports[0])};
