// The screen as start-up and the main window ask for it (their screen
// services, runtime/core/area_services.h): the full-screen mode chosen at
// start-up, the colour depth the runtime refuses, the device lost and
// restored with the window, and the cursor in full screen.
#pragma once

#include "runtime/core/area_services.h"

extern const ScreenServices GraphicsScreenServices;

// Start-up: full screen needs a display mode of the screen size, or starts
// windowed; false when the desktop's colour depth is refused.
bool ChooseFullScreenMode();
bool AcceptsColorDepth();

// Readies the screen size for full screen: false when no display mode fits.
bool PrepareFullScreenMode();

// The cursor in full screen follows the stored request, except over the
// strip where a dialog of the device would hang.
int UpdateFullScreenCursor();
