// The list of modules that LoadLibraryA can find. Each service that the runtime
// takes at run time defines its PLATFORM_MODULE and adds it to the list in
// builtin_modules.cpp.
#pragma once

#include "platform/kernel/module.h"

const PLATFORM_MODULE* const* PlatformBuiltinModules(size_t* count);
