/*
 * Passes the graphics core's wait for an active window on to the message pump.
 */
#include "runtime/graphics/graphics_wait.h"

#include "runtime/core/message_pump.h"

void GraphicsWaitWindowActive() { WaitWindowActive(); }
