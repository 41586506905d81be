// Opening archive files and closing archive states.
#include <cstdlib>
#include <cstring>

#include "runtime/file/archive_state.h"

void ArchiveRescrambleUserImage(ARCHIVE* archive);

void ArchiveWaitOpen(ARCHIVE*) {}

int CloseArchiveState(ARCHIVE* archive) {
  if (archive->InUse && archive->MemoryOpenFlag && archive->UserMemoryImageFlag) {
    ArchiveRescrambleUserImage(archive);
  }
  ClearArchiveState(archive);
  return 0;
}
