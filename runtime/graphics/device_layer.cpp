#include "runtime/graphics/device_layer.h"

// No DirectDraw object exists until the device layer is built here.
int CheckDisplayReady() { return 0; }
