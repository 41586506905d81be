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
