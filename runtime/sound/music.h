// Music: the one piece that plays at a time.
#pragma once

// Stops the current music and forgets it; 0.
int StopMusic();
