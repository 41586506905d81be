// "dsound.dll": DirectSound creation and device enumeration.
#include "platform/dsound/dsound.h"
#include "platform/kernel/module.h"

namespace {

// Each row pairs an exported name with the DirectSound function of the same name declared in
// dsound.h.
const PLATFORM_EXPORT kExports[] = {
    {"DirectSoundCreate", PlatformProc(&DirectSoundCreate)},
    {"DirectSoundCreate8", PlatformProc(&DirectSoundCreate8)},
    {"DirectSoundEnumerateA", PlatformProc(&DirectSoundEnumerateA)},
};

}  // namespace

// The count comes from the sizeof division, so it follows the table when rows change.
extern const PLATFORM_MODULE kModuleDsound = {"dsound.dll", kExports, sizeof(kExports) / sizeof(kExports[0])};
