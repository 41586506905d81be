// "ole32.dll": COM start-up, creation and task memory.
#include "platform/com/com.h"
#include "platform/kernel/module.h"

namespace {

// Nothing here is ever unloaded, so there is nothing to free.
void CoFreeUnusedLibraries() {}

const PLATFORM_EXPORT kExports[] = {
    {"CoCreateInstance", PlatformProc(&CoCreateInstance)},
    {"CoTaskMemAlloc", PlatformProc(&CoTaskMemAlloc)},
    {"CoTaskMemFree", PlatformProc(&CoTaskMemFree)},
    {"CoInitialize", PlatformProc(&CoInitialize)},
    {"CoInitializeEx", PlatformProc(&CoInitializeEx)},
    {"CoFreeUnusedLibraries", PlatformProc(&CoFreeUnusedLibraries)},
    {"CoUninitialize", PlatformProc(&CoUninitialize)},
};

}  // namespace

extern const PLATFORM_MODULE kModuleOle32 = {"ole32.dll", kExports, sizeof(kExports) / sizeof(kExports[0])};
