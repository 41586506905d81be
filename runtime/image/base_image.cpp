#include "runtime/image/base_image.h"

namespace {

int gBaseImageStarted = 0;

}  // namespace

int InitBaseImageSystem() {
  if (gBaseImageStarted) return -1;
  gBaseImageStarted = 1;
  return 0;
}

int TermBaseImageSystem() {
  if (!gBaseImageStarted) return -1;
  gBaseImageStarted = 0;
  return 0;
}
