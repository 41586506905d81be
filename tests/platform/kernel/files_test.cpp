/*
 * Exercises file creation, reading, writing, seeking, sharing, attributes, deletion and temporary
 * names through the DOS-style path layer, on a scratch tree from the TempTree fixture. Dos() gives
 * the drive-letter path handed to the API calls. Linux() gives the host path that std::filesystem
 * and stat use to check what really happened on disk. Most checks pair a call's result with
 * GetLastError, because the error code is part of the behaviour under test.
 */
#include "platform/kernel/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "platform/kernel/errors.h"
#include "platform/kernel/handles.h"
#include "temp_tree.h"

namespace {

class Files : public TempTree {};

// Reads in 7-byte pieces so that a 12-byte file needs reads of 7, 5 and then 0 bytes. The loop
// stops on failure or on a zero-byte read, which marks the end.
std::string ReadWhole(HANDLE file) {
  std::string out;
  char buffer[7];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0) out.append(buffer, got);
  return out;
}

TEST_F(Files, WriteThenReadBackThroughTheNamespace) {
  MakeDirectory("Game/Save");
  // The directories are spelled in a different case than they were created with, so the lookup
  // must ignore case.
  std::string path = Dos("GAME\\save\\Slot.DAT");
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(file, "hello, world", 12, &written, nullptr));
  EXPECT_EQ(written, 12u);
  EXPECT_TRUE(FlushFileBuffers(file));
  DWORD got = 0;
  char scratch[4];
  EXPECT_FALSE(ReadFile(file, scratch, 4, &got, nullptr));  // opened for writing only
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_TRUE(std::filesystem::exists(Linux("Game/Save/Slot.DAT")));  // new names keep their spelling

  // Opening again with every letter's case changed still finds the file that was just written.
  file = CreateFileA(Dos("game\\SAVE\\slot.dat").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadWhole(file), "hello, world");
  EXPECT_TRUE(ReadFile(file, scratch, 4, &got, nullptr));  // at the end: success with nothing
  EXPECT_EQ(got, 0u);
  CloseHandle(file);
}

TEST_F(Files, DispositionsOnExistingAndMissingFiles) {
  MakeFile("present.txt", "old contents");
  const std::string present = Dos("PRESENT.TXT");
  const std::string missing = Dos("missing.txt");
  struct Case {
    const std::string* path;
    DWORD disposition;
    bool opens;
    DWORD error;
    const char* contentsAfter;  // of present.txt
  };
  // For each disposition on an existing and a missing file: whether a handle opens, the error code
  // it leaves, and what present.txt holds afterwards. CREATE_ALWAYS on an existing file succeeds,
  // reports ERROR_ALREADY_EXISTS and empties it. A null contentsAfter skips the contents check.
  const Case cases[] = {
      {&present, CREATE_NEW, false, ERROR_FILE_EXISTS, "old contents"},
      {&present, OPEN_EXISTING, true, ERROR_SUCCESS, "old contents"},
      {&present, OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "old contents"},
      {&present, CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, ""},
      {&missing, OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
      {&missing, TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
      {&missing, OPEN_ALWAYS, true, ERROR_SUCCESS, nullptr},
  };
  for (const Case& c : cases) {
    // Resets both files before every case so that no case sees what an earlier one created or
    // truncated.
    MakeFile("present.txt", "old contents");
    std::filesystem::remove(Linux("missing.txt"));
    // A nonzero sentinel proves that a successful open writes ERROR_SUCCESS itself rather than
    // leaving the old value.
    SetLastError(12345);
    HANDLE file = CreateFileA(c.path->c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens) << *c.path << " " << c.disposition;
    EXPECT_EQ(GetLastError(), c.error) << *c.path << " " << c.disposition;
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    if (c.contentsAfter != nullptr) {
      std::ifstream in(Linux("present.txt"));
      std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(contents, c.contentsAfter) << c.disposition;
    }
  }
  // A missing parent directory gives ERROR_PATH_NOT_FOUND, not ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(CreateFileA(Dos("no\\such\\dir.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  MakeDirectory("folder");
  // A directory cannot be opened as a file; the refusal reads as access denied.
  EXPECT_EQ(CreateFileA(Dos("folder").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(Files, PointerAndSizeCalls) {
  HANDLE file = CreateFileA(Dos("data.bin").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD n;
  WriteFile(file, "0123456789", 10, &n, nullptr);
  // Starts at a nonzero value to prove that GetFileSize clears the high half for a 10-byte file.
  DWORD high = 7;
  EXPECT_EQ(GetFileSize(file, &high), 10u);
  EXPECT_EQ(high, 0u);
  // Worked positions: from the start, 2; then +3 from there, 5; then 4 back from the end of 10
  // bytes, 6. Reading "67" leaves the pointer at 8.
  EXPECT_EQ(SetFilePointer(file, 2, nullptr, FILE_BEGIN), 2u);
  EXPECT_EQ(SetFilePointer(file, 3, nullptr, FILE_CURRENT), 5u);
  EXPECT_EQ(SetFilePointer(file, -4, nullptr, FILE_END), 6u);
  char two[2];
  ReadFile(file, two, 2, &n, nullptr);
  EXPECT_EQ(std::string(two, 2), "67");
  SetLastError(0);
  // From 8, moving back 20 would give -12, which is refused with ERROR_NEGATIVE_SEEK.
  EXPECT_EQ(SetFilePointer(file, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), 8u);  // unchanged by the failed move

  LONG highMove = 1;  // 4 GiB + 5: allowed past the end, nothing written
  // The result carries only the low 32 bits, and highMove keeps the high half, here 1. Seeking
  // past the end does not grow the file.
  EXPECT_EQ(SetFilePointer(file, 5, &highMove, FILE_BEGIN), 5u);
  EXPECT_EQ(highMove, 1);
  LARGE_INTEGER size;
  EXPECT_TRUE(GetFileSizeEx(file, &size));
  EXPECT_EQ(size.QuadPart, 10);

  // An OVERLAPPED offset reads at byte 3 regardless of the current pointer, and the pointer
  // afterwards sits at 3 + 3 = 6.
  OVERLAPPED at{};
  at.Offset = 3;
  char three[3];
  EXPECT_TRUE(ReadFile(file, three, 3, &n, &at));
  EXPECT_EQ(std::string(three, 3), "345");
  EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), 6u);

  // SetEndOfFile cuts the file at the pointer, so 10 bytes become 4.
  SetFilePointer(file, 4, nullptr, FILE_BEGIN);
  EXPECT_TRUE(SetEndOfFile(file));
  EXPECT_EQ(GetFileSize(file, nullptr), 4u);
  CloseHandle(file);

  // A closed handle is stale: every call on it fails, and closing it a second time fails too.
  EXPECT_EQ(GetFileSize(file, nullptr), INVALID_FILE_SIZE);  // closed
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(ReadFile(file, three, 3, &n, nullptr));
  EXPECT_FALSE(CloseHandle(file));
}

TEST_F(Files, SharingModesAreEnforcedBetweenOpens) {
  MakeFile("Log.txt");
  const std::string log = Dos("Log.txt");
  // Share mode 0 shuts out every later open, even one that offers all sharing itself.
  HANDLE exclusive = CreateFileA(log.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
  ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);
  EXPECT_EQ(CreateFileA(log.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(CreateFileA(log.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                        nullptr),
            INVALID_HANDLE_VALUE);
  // A refused CREATE_ALWAYS must not have emptied the file first.
  DWORD n;
  WriteFile(exclusive, "kept", 4, &n, nullptr);
  EXPECT_EQ(CreateFileA(log.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(std::filesystem::file_size(Linux("Log.txt")), 4u);
  EXPECT_FALSE(DeleteFileA(log.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  CloseHandle(exclusive);

  // Readers that each allow reading can coexist, but a writer is refused because neither reader
  // shares write access.
  HANDLE reader1 = CreateFileA(log.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  HANDLE reader2 = CreateFileA(log.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(reader1, INVALID_HANDLE_VALUE);
  EXPECT_NE(reader2, INVALID_HANDLE_VALUE);
  EXPECT_EQ(CreateFileA(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  CloseHandle(reader1);
  CloseHandle(reader2);
  // Deletion works once no handle is open; a second delete finds nothing.
  EXPECT_TRUE(DeleteFileA(log.c_str()));
  EXPECT_FALSE(DeleteFileA(log.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(Files, AttributesAndDeletion) {
  MakeFile("dir/.hidden");
  MakeFile("dir/plain.txt", "abc");
  MakeFile("dir/locked.txt");
  chmod(Linux("dir/locked.txt").c_str(), 0444);
  // Attributes come from the host file: a directory has only the directory bit, plain files are
  // archive, a leading dot adds hidden, and mode 0444 adds read-only.
  EXPECT_EQ(GetFileAttributesA(Dos("DIR").c_str()), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesA(Dos("dir\\PLAIN.TXT").c_str()), FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(GetFileAttributesA(Dos("dir\\.hidden").c_str()), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(GetFileAttributesA(Dos("dir\\locked.txt").c_str()), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(GetFileAttributesA(Dos("dir\\none").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  // DeleteFileA refuses directories with access denied.
  EXPECT_FALSE(DeleteFileA(Dos("dir").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // Builds the path by hand as a wide string, the Z: drive plus the tree's host path with
  // different case and backslashes, so that DeleteFileW resolves names like the narrow calls.
  std::u16string wide = u"Z:" + std::u16string(root().begin(), root().end()) + u"/DIR/Plain.TXT";
  for (char16_t& c : wide) {
    if (c == u'/') c = u'\\';
  }
  EXPECT_TRUE(DeleteFileW(wide.c_str()));
  EXPECT_FALSE(std::filesystem::exists(Linux("dir/plain.txt")));

  // The file exists while its handle is open and disappears when the handle closes.
  HANDLE scratch = CreateFileA(Dos("dir\\scratch").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(scratch, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(std::filesystem::exists(Linux("dir/scratch")));
  CloseHandle(scratch);
  EXPECT_FALSE(std::filesystem::exists(Linux("dir/scratch")));
}

TEST_F(Files, TemporaryFilesAreCreatedExclusiveAndPrivate) {
  char tempPath[MAX_PATH];
  // The returned length leaves out the terminating NUL. Asked with no buffer, the call returns the
  // size needed including the NUL, which is length + 1.
  DWORD length = GetTempPathA(sizeof(tempPath), tempPath);
  ASSERT_GT(length, 0u);
  EXPECT_EQ(std::string(tempPath, 3), "Z:\\");
  EXPECT_EQ(tempPath[length - 1], '\\');
  EXPECT_EQ(GetTempPathA(0, nullptr), length + 1);

  std::string directory = Dos();
  char name1[MAX_PATH], name2[MAX_PATH];
  // With unique 0, each call creates an empty file and returns the number used in its name. The
  // expected name is "\tmp" plus that number in hex plus ".tmp", so 0x1A would give "\tmp1A.tmp".
  UINT first = GetTempFileNameA(directory.c_str(), "tmpx", 0, name1);
  UINT second = GetTempFileNameA(directory.c_str(), "tmpx", 0, name2);
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  EXPECT_STRNE(name1, name2);
  char expected[32];
  std::snprintf(expected, sizeof(expected), "\\tmp%X.tmp", first);
  EXPECT_EQ(std::string(name1), directory + expected);  // the prefix keeps three characters
  PLATFORM_PATH made = PlatformResolvePath(name1);
  ASSERT_EQ(made.error, 0u);
  struct stat st;
  ASSERT_EQ(stat(made.linuxPath.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 0);

  // The runtime's own pattern: delete what the platform made, create it anew
  // exclusively. In a shared sticky directory the new file is private too.
  EXPECT_TRUE(DeleteFileA(name1));
  HANDLE file = CreateFileA(name1, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  // Makes the tree world-writable and sticky, like a shared temporary directory.
  chmod(root().c_str(), 01777);
  EXPECT_TRUE(DeleteFileA(name1));
  file = CreateFileA(name1, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  ASSERT_EQ(stat(made.linuxPath.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  char named[MAX_PATH];
  // The two-character prefix is used whole. A nonzero number is returned as given and only forms
  // the name "ab1F.tmp".
  EXPECT_EQ(GetTempFileNameA(directory.c_str(), "ab", 0x1F, named), 0x1Fu);
  EXPECT_EQ(std::string(named), directory + "\\ab1F.tmp");
  EXPECT_FALSE(std::filesystem::exists(Linux("ab1F.tmp")));  // a given number only names the file
  // A directory that does not exist yields 0.
  EXPECT_EQ(GetTempFileNameA(Dos("missing").c_str(), "tmp", 0, named), 0u);
}

}  // namespace
