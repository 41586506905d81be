// The list of modules that LoadLibraryA can find: one per DLL the runtime
// takes at run time, each defined in platform/modules/ and listed in
// builtin_modules.cpp.
#pragma once

#include "platform/kernel/module.h"

const PLATFORM_MODULE* const* PlatformBuiltinModules(size_t* count);
