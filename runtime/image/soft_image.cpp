#include "runtime/image/soft_image.h"

namespace {

int gSoftImageStarted = 0;

}  // namespace

// The handle manager of the kind comes with the soft-image record; until
// then only the started state is kept, and there is nothing to delete.
int InitSoftImageManager() {
  if (gSoftImageStarted) return -1;
  gSoftImageStarted = 1;
  return 0;
}

int TermSoftImageManager() {
  if (!gSoftImageStarted) return -1;
  gSoftImageStarted = 0;
  return 0;
}

int DeleteAllSoftImages() { return gSoftImageStarted ? 0 : -1; }
