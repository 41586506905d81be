// Music: the one piece that plays at a time.
#pragma once

// Stops the current music and forgets it; 0.
int StopMusic();

// Updates the playing and ended flags of MIDI music played through
// DirectMusic; the pump calls it on every pass.
int ProcessMusicMemAll();
// The MCI notification: a looping MIDI music plays again, otherwise the
// device closes; 0.
int ProcessMciMusicNotify();
