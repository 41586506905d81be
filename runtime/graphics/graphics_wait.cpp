#include "runtime/graphics/graphics_wait.h"

void GraphicsWaitWindowActive() {}
