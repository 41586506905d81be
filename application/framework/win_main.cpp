// The game's entry function.
#include "platform/base/entry.h"

int WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return 0; }
