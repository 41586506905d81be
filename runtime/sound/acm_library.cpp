#include "runtime/sound/acm_library.h"

#include "platform/kernel/kernel.h"

namespace {

HMODULE gAcmModule = nullptr;

}  // namespace

int LoadAcmLibrary() {
  if (gAcmModule != nullptr) return -1;
  gAcmModule = LoadLibraryA("msacm32.dll");
  return gAcmModule != nullptr ? 0 : -1;
}

int FreeAcmLibrary() {
  if (gAcmModule == nullptr) return -1;
  FreeLibrary(gAcmModule);
  gAcmModule = nullptr;
  return 0;
}
