// The resource archive format: header, name records, file entries and
// directory records, and the lookups over them.
//
// Every offset read from an archive is checked against the table block or the
// file size before use: ArchiveCheckTables walks the whole directory tree once
// when an archive is opened and refuses cycles, shared directories, entry
// ranges outside the entry table and member data past the end of the file;
// the accessors below check their offsets again and fail instead of reading
// outside the block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/file/archive_key.h"

struct PLAINFILE;

constexpr uint8_t kArchiveMagic0 = 'K';
constexpr uint8_t kArchiveMagic1 = 'P';
constexpr int kArchiveMaxVersion = 5;
// Versions from which the layout changes.
constexpr int kArchiveVersionPressSize = 2;  // entries carry a compressed size
constexpr int kArchiveVersionCodePage = 4;   // the header carries a code page
constexpr int kArchiveVersionMemberKey = 5;  // each region is its own XOR stream
constexpr uint32_t kArchiveHeadStart = 8;    // magic, version, table size
constexpr uint32_t kArchiveHeadSize = 24;
constexpr uint32_t kArchiveHeadSizeCodePage = 28;
constexpr uint32_t kArchiveEntrySize = 40;
constexpr uint32_t kArchiveEntrySizePress = 44;
constexpr uint32_t kArchiveDirectorySize = 16;
constexpr uint32_t kArchiveNoParent = 0xFFFFFFFF;
constexpr uint32_t kArchiveNotCompressed = 0xFFFFFFFF;
constexpr uint32_t kArchiveRootDirectory = 0;
constexpr uint32_t kFileAttributeDirectory = 0x10;
constexpr int kArchivePathMax = 256;
// Longest path element looked up, in bytes; longer ones are never found.
constexpr int kArchiveNameMax = 1020;
constexpr int kFindNameMax = 260;

struct ARCHIVEHEAD {
  uint16_t Magic;
  uint16_t Version;
  uint32_t TableSize;
  uint32_t DataStart;
  uint32_t TableOffset;
  uint32_t FileTableOffset;
  uint32_t DirectoryTableOffset;
  uint32_t CodePage;
};

// One file entry as decoded from the file-entry table.
struct ARCHIVEFILEHEAD {
  uint32_t NameAddress;
  uint32_t Attributes;
  uint64_t CreateTime;
  uint64_t LastAccessTime;
  uint64_t LastWriteTime;
  uint32_t DataAddress;  // file: data offset from the data start; directory: its record
  uint32_t DataSize;
  uint32_t PressDataSize;  // kArchiveNotCompressed when stored
};

struct ARCHIVEDIRECTORY {
  uint32_t DirectoryAddress;
  uint32_t ParentDirectoryAddress;
  uint32_t FileHeadNum;
  uint32_t FileHeadAddress;
};

// The search form of one path element: upper-cased, zero-padded to whole
// 4-byte units with at least one zero byte.
struct ARCHIVESEARCHNAME {
  uint16_t Length;  // in 4-byte units
  uint16_t Parity;  // sum of the name's bytes
  uint8_t Name[kArchiveNameMax + 4];
};

// The state of one open archive. Table offsets address the table block;
// directories are named by their offset in the directory table, file entries
// by theirs in the file-entry table.
struct ARCHIVE {
  ARCHIVEHEAD Head;
  int CharSet;
  PLAINFILE* File;          // table mode: the archive file
  uint8_t* MemoryImage;     // the whole file in memory, or null
  uint8_t* Table;           // the table block, unscrambled
  uint32_t CurrentDirectory;
  uint64_t FileSize;        // bytes of the archive file or image
  char Path[kArchivePathMax];
  uint8_t Key[kArchiveKeySize];
  int MemoryOpenFlag;       // members are read from MemoryImage
  int UserMemoryImageFlag;  // the image belongs to the caller
  int ASyncOpenFlag;        // the whole-file read is still running
  PLAINFILE* ASyncOpenFile;
  int InUse;
};

// One result of a directory listing.
struct ARCHIVEFINDRESULT {
  char Name[kFindNameMax];
  int Directory;
  uint64_t Size;
  uint64_t CreateTime;
  uint64_t LastWriteTime;
};

// State of a directory listing.
struct ARCHIVEFIND {
  uint32_t Directory;
  int64_t Next;  // -2 ".", -1 "..", then entry numbers
  ARCHIVESEARCHNAME Pattern;
};

// 1 when the byte starts a double-byte character in the character set.
int ArchiveIsLeadByte(uint8_t byte, int charSet);
int ArchiveCharSetFromCodePage(uint32_t codePage);

// Decodes the header from its unscrambled bytes (24, or 28 from version 4).
// Returns 0; -1 for a wrong magic, a version above 5 or too few bytes.
int ArchiveParseHead(const uint8_t* bytes, size_t size, ARCHIVEHEAD* head);
uint32_t ArchiveHeadSize(int version);
uint32_t ArchiveEntrySize(int version);

// Position from which a region is scrambled.
uint64_t ArchiveTableKeyPosition(const ARCHIVE* archive);
uint64_t ArchiveMemberKeyPosition(const ARCHIVE* archive, const ARCHIVEFILEHEAD* entry, uint64_t offset);

// Checks the whole table block of an archive whose Head, Table and FileSize
// are set. Returns 0, or -1 when anything lies outside its region.
int ArchiveCheckTables(const ARCHIVE* archive);

// Calls visit for every file entry; only for archives that passed the check.
void ArchiveForEachFile(const ARCHIVE* archive, void (*visit)(const ARCHIVE*, const ARCHIVEFILEHEAD*, void*),
                        void* context);

int ArchiveReadEntry(const ARCHIVE* archive, uint32_t entryAddress, ARCHIVEFILEHEAD* entry);
int ArchiveReadDirectory(const ARCHIVE* archive, uint32_t directoryAddress, ARCHIVEDIRECTORY* directory);
// The stored name (case kept) of an entry, or null.
const char* ArchiveEntryName(const ARCHIVE* archive, const ARCHIVEFILEHEAD* entry);
int ArchiveEntryIsCompressed(const ARCHIVE* archive, const ARCHIVEFILEHEAD* entry);
uint32_t ArchiveEntryStoredSize(const ARCHIVE* archive, const ARCHIVEFILEHEAD* entry);

// Makes the search name of the element at path (up to "\", "/" or the end).
// Returns the bytes taken from path, or -1 when the element is too long.
int ArchiveMakeSearchName(const char* path, int charSet, ARCHIVESEARCHNAME* name);

// Looks an element up among the directory's entries of the wanted kind.
int ArchiveFindEntry(const ARCHIVE* archive, uint32_t directoryAddress, const ARCHIVESEARCHNAME* name,
                     int wantDirectory, uint32_t* entryAddress);

// Walks path from the directory start. Returns 0 with the directory reached,
// or -1 (and the failing element in failedName when given).
int ArchiveWalkDirectory(const ARCHIVE* archive, uint32_t start, const char* path, uint32_t* result,
                         ARCHIVESEARCHNAME* failedName);

// Changes the archive's current directory; on failure it stays unchanged.
int ArchiveChangeDir(ARCHIVE* archive, const char* path, ARCHIVESEARCHNAME* failedName);

// Finds a file (not a directory) by path from the current directory.
int ArchiveFindFile(const ARCHIVE* archive, const char* path, ARCHIVEFILEHEAD* entry);

// Lists the directory named by the pattern's directory part with the
// wildcards "*" and "?". First returns 0 with the first match or -1; next
// returns 0 with the next match or -1 when there is none.
int ArchiveFindFirst(const ARCHIVE* archive, const char* pattern, ARCHIVEFIND* find, ARCHIVEFINDRESULT* result);
int ArchiveFindNext(const ARCHIVE* archive, ARCHIVEFIND* find, ARCHIVEFINDRESULT* result);
