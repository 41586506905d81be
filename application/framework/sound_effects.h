// Sound effects: every effect of the game plays through PlaySE, at the
// effect volume (SeVolume, game_globals.h) that the player set.
#pragma once

// Plays the sound in the background from its start at SeVolume.
void PlaySE(int soundHandle);
