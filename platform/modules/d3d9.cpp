// "d3d9.dll": the Direct3D 9 object. Direct3DCreate9Ex is not offered, so
// the runtime takes the plain Direct3D 9 road.
#include "platform/d3d9/d3d9.h"
#include "platform/kernel/module.h"

namespace {

const PLATFORM_EXPORT kExports[] = {
    {"Direct3DCreate9", PlatformProc(&Direct3DCreate9)},
};

}  // namespace

extern const PLATFORM_MODULE kModuleD3d9 = {"d3d9.dll", kExports, sizeof(kExports) / sizeof(kExports[0])};
