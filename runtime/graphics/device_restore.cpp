#include "runtime/graphics/device_restore.h"

namespace {

RESTOREGRAPHCALLBACK gRestoreGraphCallback = nullptr;

}  // namespace

// The default reload is installed in place of null once graphics are built.
int SetRestoreGraphCallback(RESTOREGRAPHCALLBACK callback) {
  gRestoreGraphCallback = callback;
  return 0;
}
