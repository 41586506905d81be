#include "runtime/graphics/window_calls.h"

namespace {

int gMaskEnable = 0;

}  // namespace

int ResetGraphicsDevice() { return 0; }
void ReleaseDeviceTextures() {}
// Start-up always installs the default restore.
int CheckRestoreGraphCallback() { return 1; }
int GetMaskEnable() { return gMaskEnable; }

int SetMaskEnable(int flag) {
  gMaskEnable = flag;
  return 0;
}
