/*
 * Sets SeVolume on the sound each time, just before playing it.
 */
#include "application/framework/sound_effects.h"

#include "application/framework/game_globals.h"
#include "runtime/runtime.h"

void PlaySE(int soundHandle) {
  ChangeVolumeSoundMem(SeVolume, soundHandle);
  PlaySoundMem(soundHandle, kPlayTypeBack, 1);
}
