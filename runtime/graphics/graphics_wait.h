// The waits of the graphics core for its window.
#pragma once

// Returns once the main window is active or the always-run flag is on: the
// pump's wait, which serves the window's messages meanwhile.
void GraphicsWaitWindowActive();
