// The ACM library ("msacm32.dll"), taken at run time for converting
// compressed WAVE data and MP3 to PCM: loaded at runtime start and freed at
// its end. Without it (or without any of its eight functions) every slot
// stays empty and the ACM tries of the sound conversion fail.
#pragma once

#include "platform/acm/acm.h"

struct ACMFUNCTIONS {
  decltype(&::acmMetrics) acmMetricsFunc;
  decltype(&::acmFormatSuggest) acmFormatSuggestFunc;
  decltype(&::acmStreamOpen) acmStreamOpenFunc;
  decltype(&::acmStreamClose) acmStreamCloseFunc;
  decltype(&::acmStreamSize) acmStreamSizeFunc;
  decltype(&::acmStreamPrepareHeader) acmStreamPrepareHeaderFunc;
  decltype(&::acmStreamConvert) acmStreamConvertFunc;
  decltype(&::acmStreamUnprepareHeader) acmStreamUnprepareHeaderFunc;
};

extern ACMFUNCTIONS AcmFunctions;

// 0, or -1 when already loaded, when the library is missing or when one of
// its functions is missing.
int LoadAcmLibrary();
// -1 when it was never loaded.
int FreeAcmLibrary();
// 1 while the library and all its functions are there.
int IsAcmLibraryLoaded();
