#include "runtime/graphics/draw_screen.h"

// There is no screen to draw on until graphics are built here.
int SetDrawScreen(int) { return 0; }
