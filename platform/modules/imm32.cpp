// "Imm32.dll": the input method calls.
#include "platform/imm/imm.h"
#include "platform/kernel/module.h"

namespace {

// Each row pairs a name the runtime may ask for with the input method function of the same name
// from imm.h. Of the candidate and composition string calls, only the ANSI forms are listed.
const PLATFORM_EXPORT kExports[] = {
    {"ImmGetContext", PlatformProc(&ImmGetContext)},
    {"ImmReleaseContext", PlatformProc(&ImmReleaseContext)},
    {"ImmGetOpenStatus", PlatformProc(&ImmGetOpenStatus)},
    {"ImmGetConversionStatus", PlatformProc(&ImmGetConversionStatus)},
    {"ImmNotifyIME", PlatformProc(&ImmNotifyIME)},
    {"ImmSetOpenStatus", PlatformProc(&ImmSetOpenStatus)},
    {"ImmGetCandidateListA", PlatformProc(&ImmGetCandidateListA)},
    {"ImmGetCompositionStringA", PlatformProc(&ImmGetCompositionStringA)},
    {"ImmSetCompositionStringA", PlatformProc(&ImmSetCompositionStringA)},
};

}  // namespace

// The module is registered under "Imm32.dll", capitalised as written here. Its entry count comes
// from the sizeof division, so it always equals the number of rows above.
extern const PLATFORM_MODULE kModuleImm32 = {"Imm32.dll", kExports, sizeof(kExports) / sizeof(kExports[0])};
