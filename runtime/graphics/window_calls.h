// What the main window and its procedure ask of the graphics core that it
// does not provide yet: the device rebuild on activation changes, the
// restore-function check and the mask that follows the window. Until it
// does, they answer as a program with nothing to restore would. Each moves
// to the graphics file that owns it as that is built.
#pragma once

int ResetGraphicsDevice();
void ReleaseDeviceTextures();
// 1 when a graphics restore function is registered.
int CheckRestoreGraphCallback();
int GetMaskEnable();
int SetMaskEnable(int flag);
