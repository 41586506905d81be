#include "runtime/sound/sound_device.h"

namespace {

int gSoundStarted = 0;

}  // namespace

int InitializeDirectSound() {
  gSoundStarted = 1;
  return 0;
}

int TerminateDirectSound() {
  if (!gSoundStarted) return -1;
  gSoundStarted = 0;
  return 0;
}
