/*
 * Sets up the file layer at start-up (archive layer, default access table, start-up directory, log
 * directory) and at shutdown makes the start-up directory current again before ending the archive
 * layer.
 */
#include "runtime/file/file_area.h"

#include "runtime/core/log.h"
#include "runtime/core/startup.h"
#include "runtime/file/archive_layer.h"
#include "runtime/file/file_access.h"

bool StartFileArea() {
  InitArchiveLayer();
  SetFileAccessFunctions(nullptr);
  char directory[kFileDirectoryBufferSize];
  // Null is passed when the directory cannot be read.
  SetStartupDirectory(FileFuncGetDir(directory) == 0 ? directory : nullptr);
  if (GetLogDirectory()[0] == '\0') SetLogDirectory(GetStartupDirectory());
  return true;
}

void EndFileArea() {
  if (GetStartupDirectory()[0] != '\0') FileFuncSetDir(GetStartupDirectory());
  TermArchiveLayer();
}
