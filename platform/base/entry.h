// The application's entry function, called by the layer's process entry.
#pragma once

#include "platform/base/wintypes.h"

int WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand);
