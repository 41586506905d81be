// The replaceable table of file functions through which every file is
// reached, and the forwarding functions over its slots.
#pragma once

#include "platform/base/wintypes.h"

struct FILEACCESSFUNCTIONS;

constexpr int kFileDirectoryBufferSize = MAX_PATH;

// Null installs the default set.
int SetFileAccessFunctions(const FILEACCESSFUNCTIONS* functions);
// The current directory, through the table's directory slots; the buffer
// holds kFileDirectoryBufferSize bytes.
int FileFuncSetDir(const char* path);
int FileFuncGetDir(char* buffer);
