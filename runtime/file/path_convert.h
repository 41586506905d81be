// Path normalisation: relative, drive-relative and network paths made
// absolute against a current directory, "." and ".." resolved, either
// separator accepted; double-byte characters of the current character set are
// taken whole, so a trail byte equal to "\" never splits an element.
#pragma once

#include <cstddef>

// Writes the absolute form of path (null: the current directory) into dest,
// which holds kFilePathMax bytes. currentDirectory null: taken through the
// file-access table. Returns 0, or -1 (dest empty) when the result does not
// fit.
int ConvertFullPath(const char* path, char* dest, const char* currentDirectory);
// The same into a buffer of destSize bytes.
int ConvertFullPathN(const char* path, char* dest, size_t destSize, const char* currentDirectory);
// As ConvertFullPath with a-z upper-cased throughout, against the process's
// current directory.
int UpperFullPath(const char* path, char* dest);
