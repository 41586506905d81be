// The sound device: started after input at runtime start (a failure leaves
// the program without sound) and ended before the main window.
//
// Until the device itself is built here, starting records only that sound
// was started, so that the end and the other sound calls answer as they
// will.
#pragma once

int InitializeDirectSound();
// -1 when sound was not started.
int TerminateDirectSound();

// With 1, stops every playing sound handle and marks it paused by the
// system; with 0, plays the marked ones on. -1 when sound is not started.
int PauseSoundMemAll(int pause);
// The same for the soft sounds.
int PauseSoftSoundAll(int pause);
// Refills the buffers of the stream sounds (the pump's job on machines with
// one logical processor, where no stream thread runs); -1 when sound is not
// started.
int ProcessStreamSoundMemAll();
// One mixing step of every playing soft sound; -1 when sound is not started.
int ProcessSoftSoundAll();
