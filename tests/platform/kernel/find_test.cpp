/*
 * Checks FindFirstFileA, FindNextFileA and FindClose over a fixture directory holding files of
 * several cases, a file without an extension, a non-ASCII name and a subdirectory. Names() drains
 * one search into a list and requires that it ends with ERROR_NO_MORE_FILES and closes cleanly.
 * Later tests check entry details, failure codes, stale handles and the listing of the drive root.
 */
#include "platform/kernel/find.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "temp_tree.h"

namespace {

class Find : public TempTree {
 protected:
  void SetUp() override {
    TempTree::SetUp();
    MakeFile("assets/Title.PNG", "12345");
    MakeFile("assets/logo.png");
    MakeFile("assets/readme");
    MakeFile("assets/b.txt");
    MakeFile("assets/\xe8\xa1\xa8\xe7\xa4\xba.png");  // 表示.png
    MakeDirectory("assets/Sub");
  }

  // Returns an empty list when nothing matches, so a failed search and an empty result look alike
  // to callers.
  std::vector<std::string> Names(const std::string& pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(pattern.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      names.push_back(data.cFileName);
    } while (FindNextFileA(search, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(search));
    return names;
  }
};

TEST_F(Find, WildcardsListMatchingEntriesInOrder) {
  using List = std::vector<std::string>;
  // Matching ignores case, and names come back in the Shift-JIS spelling even though the file was
  // created with UTF-8 bytes.
  EXPECT_EQ(Names(Dos("ASSETS\\*.png")), (List{"logo.png", "Title.PNG", "\x95\x5c\x8e\xa6.png"}));
  // Entries are sorted without regard to case, with "Sub" between "readme" and "Title.PNG", and
  // the non-ASCII name comes last. "." and ".." are listed first.
  EXPECT_EQ(Names(Dos("assets\\*")),
            (List{".", "..", "b.txt", "logo.png", "readme", "Sub", "Title.PNG", "\x95\x5c\x8e\xa6.png"}));
  // "*.*" also matches names without a dot, such as "readme", so it lists the same entries as "*".
  EXPECT_EQ(Names(Dos("assets\\*.*")), Names(Dos("assets\\*")));
  EXPECT_EQ(Names(Dos("assets\\?.TXT")), (List{"b.txt"}));
  EXPECT_EQ(Names(Dos("assets\\README.*")), (List{"readme"}));
  // A pattern without wildcards still returns the name as spelled on disk.
  EXPECT_EQ(Names(Dos("assets\\title.png")), (List{"Title.PNG"}));
  EXPECT_EQ(Names(Dos("assets\\\x95\x5c*")), (List{"\x95\x5c\x8e\xa6.png"}));  // Shift-JIS pattern
}

TEST_F(Find, EntriesCarryAttributesSizesAndTimes) {
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA(Dos("assets\\TITLE.png").c_str(), &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.nFileSizeLow, 5u);
  EXPECT_EQ(data.nFileSizeHigh, 0u);
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
  // The write time is taken from the real file, so its high half is nonzero.
  EXPECT_GT(data.ftLastWriteTime.dwHighDateTime, 0u);
  EXPECT_FALSE(FindNextFileA(search, &data));
  FindClose(search);
  search = FindFirstFileA(Dos("assets\\sub").c_str(), &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_STREQ(data.cFileName, "Sub");
  FindClose(search);
}

TEST_F(Find, MissingMatchesAndDirectoriesAndStaleHandles) {
  // Comparing the handle count at the end shows that failed searches and closed handles leave
  // nothing behind.
  size_t handlesBefore = PlatformKernelHandleCount();
  WIN32_FIND_DATAA data;
  EXPECT_EQ(FindFirstFileA(Dos("assets\\*.wav").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(FindFirstFileA(Dos("nothing\\*").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // A pattern ending in a separator names no entry and is refused.
  EXPECT_EQ(FindFirstFileA(Dos("assets\\").c_str(), &data), INVALID_HANDLE_VALUE);

  HANDLE search = FindFirstFileA(Dos("assets\\*").c_str(), &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(FindClose(search));
  // Once closed, the search handle is stale for both FindNextFileA and a second FindClose.
  EXPECT_FALSE(FindNextFileA(search, &data));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(FindClose(search));
  HANDLE file = CreateFileA(Dos("assets\\b.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             0, nullptr);
  EXPECT_FALSE(FindClose(file));  // a file is no search
  CloseHandle(file);
  EXPECT_EQ(PlatformKernelHandleCount(), handlesBefore);
}

TEST(FindRoot, TheRootHasNoDotEntries) {
  WIN32_FIND_DATAA data;
  // The drive root maps to the host root, which lists no "." or ".." but does hold tmp.
  HANDLE search = FindFirstFileA("Z:\\*", &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  bool sawTmp = false;
  do {
    EXPECT_STRNE(data.cFileName, ".");
    EXPECT_STRNE(data.cFileName, "..");
    sawTmp = sawTmp || std::string(data.cFileName) == "tmp";
  } while (FindNextFileA(search, &data));
  FindClose(search);
  EXPECT_TRUE(sawTmp);
}

}  // namespace
