#include "runtime/sound/music.h"

// No music plays until the music player is built here.
int StopMusic() { return 0; }

int ProcessMusicMemAll() { return 0; }
int ProcessMciMusicNotify() { return 0; }
