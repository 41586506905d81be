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

// No sound handle exists until sound handles are built here.
int PauseSoundMemAll(int) { return gSoundStarted ? 0 : -1; }
int PauseSoftSoundAll(int) { return gSoundStarted ? 0 : -1; }
int ProcessStreamSoundMemAll() { return gSoundStarted ? 0 : -1; }
int ProcessSoftSoundAll() { return gSoundStarted ? 0 : -1; }
