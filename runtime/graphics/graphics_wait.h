// The waits of the graphics core for its window.
#pragma once

// Returns once the main window is active or the always-run flag is on. The
// wait belongs to the message pump, which does not yet track activation:
// until it does, the window counts as active and this returns at once.
void GraphicsWaitWindowActive();
