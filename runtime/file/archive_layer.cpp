#include "runtime/file/archive_layer.h"

namespace {

int gArchiveLayerStarted = 0;

}  // namespace

// The layer's lock and archive table come with the archive code; until then
// only the started state is kept.
int InitArchiveLayer() {
  if (gArchiveLayerStarted) return -1;
  gArchiveLayerStarted = 1;
  return 0;
}

int TermArchiveLayer() {
  if (!gArchiveLayerStarted) return -1;
  gArchiveLayerStarted = 0;
  return 0;
}
