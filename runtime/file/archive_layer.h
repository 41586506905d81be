// The archive-or-plain file layer: a path is made absolute and upper-cased,
// the archive named after one of its directory prefixes (prefix + "." +
// extension) serves it when there is one, and the plain file otherwise.
#pragma once

#include <cstdint>

#include "runtime/file/archive_state.h"
#include "runtime/file/file_api.h"

constexpr int kMaxArchives = 4096;
constexpr int kMaxArchiveFiles = 32768;
constexpr int kArchiveExtensionMax = 64;
constexpr int kArchiveKeyStringMax = 12;
constexpr char kDefaultArchiveExtension[] = "KVP";
// File values of the layer: the file-table index with these bits set.
constexpr STREAMHANDLE kArchiveFileValueBits = 0xF0000000;

// 0, or -1 when already started.
int InitArchiveLayer();
// -1 when not started.
int TermArchiveLayer();

STREAMHANDLE ArchiveLayerOpen(const char* path, int cacheFlag, int blockReadFlag, int useASyncReadFlag);
int ArchiveLayerClose(STREAMHANDLE file);
int64_t ArchiveLayerTell(STREAMHANDLE file);
int ArchiveLayerSeek(STREAMHANDLE file, int64_t offset, int origin);
size_t ArchiveLayerRead(void* buffer, size_t size, size_t count, STREAMHANDLE file);
int ArchiveLayerEof(STREAMHANDLE file);
int ArchiveLayerIdleCheck(STREAMHANDLE file);
int ArchiveLayerSetDir(const char* path);
int ArchiveLayerGetDir(char* buffer);
FINDHANDLE ArchiveLayerFindFirst(const char* pattern, FILEINFO* info);
int ArchiveLayerFindNext(FINDHANDLE find, FILEINFO* info);
int ArchiveLayerFindClose(FINDHANDLE find);

// Finds the archive that serves a path. Returns 0 with the archive's table
// index (a reference taken), its file name and the member path inside it
// (buffers of kFilePathMax bytes, either may be null), or -1.
int FindArchiveForPath(const char* path, int* archiveIndex, char* archiveName, char* memberPath);
// Opens (or finds already open) the archive file at an upper-cased full
// path and takes a reference. Returns its table index, or -1.
int OpenArchive(int indexHint, const char* path, int inMemory, int async);
// Drops a reference taken by FindArchiveForPath or OpenArchive.
void ReleaseArchive(int index);
// Closes the archives that no open file uses.
void CloseUnusedArchives();
// The open archive in a table slot, or null.
ARCHIVE* GetOpenArchive(int index);
// Number of archives open (used or not), for tests of archive re-use.
int GetOpenArchiveCount();
