// "msacm32.dll": the Audio Compression Manager's conversion streams.
#include "platform/acm/acm.h"
#include "platform/kernel/module.h"

namespace {

// There are eight conversion-stream entries, each mapped to the platform function of the same name
// declared in acm.h. The order of the rows has no effect on the count.
const PLATFORM_EXPORT kExports[] = {
    {"acmMetrics", PlatformProc(&acmMetrics)},
    {"acmFormatSuggest", PlatformProc(&acmFormatSuggest)},
    {"acmStreamOpen", PlatformProc(&acmStreamOpen)},
    {"acmStreamClose", PlatformProc(&acmStreamClose)},
    {"acmStreamSize", PlatformProc(&acmStreamSize)},
    {"acmStreamPrepareHeader", PlatformProc(&acmStreamPrepareHeader)},
    {"acmStreamUnprepareHeader", PlatformProc(&acmStreamUnprepareHeader)},
    {"acmStreamConvert", PlatformProc(&acmStreamConvert)},
};

}  // namespace

// The count is computed from the array size, so it stays right when rows are added or removed.
extern const PLATFORM_MODULE kModuleMsacm32 = {"msacm32.dll", kExports, sizeof(kExports) / sizeof(kExports[0])};
