// The list of classes that CoCreateInstance can make. Each service adds its
// PLATFORM_COM_CLASS entries to the list in builtin_classes.cpp.
#pragma once

#include "platform/com/com.h"

const PLATFORM_COM_CLASS* const* PlatformBuiltinComClasses(size_t* count);
