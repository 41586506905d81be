// The ACM library ("msacm32.dll"), taken at run time for converting
// compressed WAV data; loaded at runtime start and freed at its end.
#pragma once

// 0, or -1 when already loaded or when the library is missing.
int LoadAcmLibrary();
// -1 when it was never loaded.
int FreeAcmLibrary();
