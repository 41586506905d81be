/*
 * Loads msacm32.dll at run time and fills the shared table AcmFunctions with its eight entry
 * points, all or nothing. The addresses first go into a local table and are copied out only when
 * every lookup succeeded, so a failed load leaves AcmFunctions as it was. gAcmModule marks the
 * loaded state. FreeAcmLibrary zeroes the table before releasing the module.
 */
#include "runtime/sound/acm_library.h"

#include <cstring>

#include "platform/kernel/kernel.h"

ACMFUNCTIONS AcmFunctions;

namespace {

HMODULE gAcmModule = nullptr;

// Stores the looked-up address in the slot, null when the export is missing, and reports whether
// it was found.
template <typename F>
bool TakeProc(HMODULE module, const char* name, F* slot) {
  *slot = reinterpret_cast<F>(GetProcAddress(module, name));
  return *slot != nullptr;
}

}  // namespace

int LoadAcmLibrary() {
  if (gAcmModule != nullptr) return -1;
  HMODULE module = LoadLibraryA("msacm32.dll");
  if (module == nullptr) return -1;
  ACMFUNCTIONS taken;
  // The && chain stops at the first missing export; taken is then dropped.
  bool all = TakeProc(module, "acmMetrics", &taken.acmMetricsFunc) &&
             TakeProc(module, "acmFormatSuggest", &taken.acmFormatSuggestFunc) &&
             TakeProc(module, "acmStreamOpen", &taken.acmStreamOpenFunc) &&
             TakeProc(module, "acmStreamClose", &taken.acmStreamCloseFunc) &&
             TakeProc(module, "acmStreamSize", &taken.acmStreamSizeFunc) &&
             TakeProc(module, "acmStreamPrepareHeader", &taken.acmStreamPrepareHeaderFunc) &&
             TakeProc(module, "acmStreamConvert", &taken.acmStreamConvertFunc) &&
             TakeProc(module, "acmStreamUnprepareHeader", &taken.acmStreamUnprepareHeaderFunc);
  if (!all) {
    FreeLibrary(module);
    return -1;
  }
  gAcmModule = module;
  AcmFunctions = taken;
  return 0;
}

int FreeAcmLibrary() {
  if (gAcmModule == nullptr) return -1;
  std::memset(&AcmFunctions, 0, sizeof(AcmFunctions));
  FreeLibrary(gAcmModule);
  gAcmModule = nullptr;
  return 0;
}

int IsAcmLibraryLoaded() { return gAcmModule != nullptr ? 1 : 0; }
