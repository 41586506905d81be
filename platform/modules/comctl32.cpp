// "comctl32.dll": the common controls. The runtime takes InitCommonControls
// but never needs the controls themselves.
#include "platform/kernel/module.h"

namespace {

void InitCommonControls() {}

const PLATFORM_EXPORT kExports[] = {
    {"InitCommonControls", PlatformProc(&InitCommonControls)},
};

}  // namespace

extern const PLATFORM_MODULE kModuleComctl32 = {"comctl32.dll", kExports, sizeof(kExports) / sizeof(kExports[0])};
