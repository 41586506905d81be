// The archive-or-plain layer over real files: archives named after a
// directory serve its files before plain files do.
#include "runtime/file/archive_layer.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "runtime/file/file_access.h"
#include "runtime/file/plain_file.h"
#include "tests/support/file_fixture.h"

namespace {

using file_test::MakeArchive;
using file_test::RandomBytes;
using file_test::ReadAll;
using file_test::TextBytes;

// Key shared by the fixture's base and every MakeArchive call below; the fallback-key test shows
// that an archive scrambled with another key is refused by this layer.
constexpr char kKey[] = "LayerKey";

// Built again on each call, so every comparison sees the same bytes. The seeds 21, 22 and 23 match
// the direct RandomBytes and TextBytes calls later on, and empty.bin checks a read of zero length.
std::vector<archiver::Member> SystemMembers() {
  return {
      file_test::File("Title_Logo.png", RandomBytes(70000, 21)),
      file_test::File("menu/Button.png", TextBytes(90000, 22)),
      file_test::File("menu/Small.txt", TextBytes(30, 23)),
      file_test::File("empty.bin", {}),
  };
}

// Passes kKey to the base fixture: the key the runtime must hold to open the archives these tests
// write.
class ArchiveLayerTest : public file_test::ArchiveDirectoryTest {
 protected:
  ArchiveLayerTest() : ArchiveDirectoryTest(kKey) {}

  // Opens, reads everything in pieces of piece bytes, and checks that EOF reports -1 and that
  // close succeeds. A failed open returns {7, 7, 7}, which no expected member equals, not even
  // empty.bin's empty vector.
  std::vector<uint8_t> ReadPath(const char* path, size_t piece = 1 << 20, int async = 0) {
    STREAMHANDLE file = FileFuncOpen(path, 0, 1, async);
    if (file == 0) return {7, 7, 7};
    std::vector<uint8_t> out = ReadAll(file, piece);
    EXPECT_EQ(FileFuncEof(file), -1) << path;
    EXPECT_EQ(FileFuncClose(file), 0);
    return out;
  }
};

TEST_F(ArchiveLayerTest, ArchiveBeforePlainFileForEveryVersion) {
  // Version 1 and the later 4 and 5 are covered, each both stored and compressed.
  for (int version : {1, 4, 5}) {
    for (bool compress : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "version " << version << " compress " << compress);
      // Drops archives left open by the previous iteration before system.dat is rewritten, so the
      // count check at the end sees only this iteration's open.
      CloseUnusedArchives();
      Write("system.dat", MakeArchive(SystemMembers(), version, compress, kKey));
      // A plain file with a member's name: the archive's copy must still win.
      Write("system/Title_Logo.png", {'p', 'l', 'a', 'i', 'n'});
      // Exists only as a plain file, for the refusal checked below.
      Write("system/other.png", {'p', 'l', 'a', 'i', 'n'});
      for (const archiver::Member& m : SystemMembers()) {
        std::string path = "system\\" + m.path;
        EXPECT_EQ(ReadPath(path.c_str()), m.data) << path;
        // 777 divides none of the sizes: for the logo, 90 full pieces cover 69930 bytes and the
        // last read returns 70.
        EXPECT_EQ(ReadPath(path.c_str(), 777), m.data) << path;  // pieces equal the whole
        // async set to 1; ReadAll waits on FileFuncIdleCheck after each read.
        EXPECT_EQ(ReadPath(path.c_str(), 4096, 1), m.data) << path;  // asynchronous reads
      }
      // Both the directory and the member are matched without regard to case.
      EXPECT_EQ(ReadPath("SYSTEM/MENU/button.PNG"), TextBytes(90000, 22));
      // An absolute path with mixed separators and case also reaches the archive.
      EXPECT_EQ(ReadPath((dosRoot_ + "/System\\menu/Small.txt").c_str()), TextBytes(30, 23));
      // A member missing from the archive is not looked for as a plain file.
      EXPECT_EQ(FileFuncOpen("system\\other.png", 0, 1, 0), 0u);
      // Every member came from one open of the archive.
      EXPECT_EQ(GetOpenArchiveCount(), 1);
    }
  }
}

TEST_F(ArchiveLayerTest, RandomAccessInStoredAndCompressedMembers) {
  std::vector<uint8_t> logo = RandomBytes(70000, 21);
  std::vector<uint8_t> button = TextBytes(90000, 22);
  for (int version : {3, 5}) {
    CloseUnusedArchives();
    Write("system.dat", MakeArchive(SystemMembers(), version, true, kKey));
    for (const auto& [path, data] : {std::pair{"system/Title_Logo.png", &logo}, {"system/menu/Button.png", &button}}) {
      STREAMHANDLE file = FileFuncOpen(path, 0, 1, 0);
      ASSERT_NE(file, 0u);
      // Seeks go backwards as well as forwards (12345, then 5) inside compressed data. 69990
      // leaves 10 bytes of the 70000-byte logo but a full 16 of the button.
      for (int64_t at : {int64_t{12345}, int64_t{5}, int64_t{69990}, int64_t{0}}) {
        ASSERT_EQ(FileFuncSeek(file, at, kSeekSet), 0);
        EXPECT_EQ(FileFuncTell(file), at);
        uint8_t bytes[16];
        size_t n = FileFuncRead(bytes, 1, sizeof(bytes), file);
        // Bytes the member still holds, capped at 16: logo at 69990 gives min(16, 10) = 10.
        size_t expected = std::min<size_t>(16, data->size() - static_cast<size_t>(at));
        ASSERT_EQ(n, expected);
        EXPECT_TRUE(std::equal(bytes, bytes + n, data->begin() + at)) << path << " at " << at;
      }
      // Seeks clamp to the member; reads of whole elements count them.
      EXPECT_EQ(FileFuncSeek(file, -100, kSeekSet), 0);
      EXPECT_EQ(FileFuncTell(file), 0);
      EXPECT_EQ(FileFuncSeek(file, 10, kSeekEnd), 0);
      EXPECT_EQ(FileFuncTell(file), static_cast<int64_t>(data->size()));
      // Six bytes remain: the first read of 4-byte elements returns one whole element and leaves 2
      // bytes, so EOF is still 0.
      EXPECT_EQ(FileFuncSeek(file, -6, kSeekEnd), 0);
      uint32_t words[4];
      EXPECT_EQ(FileFuncRead(words, 4, 4, file), 1u);
      EXPECT_EQ(FileFuncEof(file), 0);
      // The 2 bytes left are short of one element, so the count is 0, and EOF then reports -1.
      EXPECT_EQ(FileFuncRead(words, 4, 4, file), 0u);
      EXPECT_EQ(FileFuncEof(file), -1);
      EXPECT_EQ(FileFuncClose(file), 0);
    }
  }
  // A handle that was never opened is refused with -1.
  EXPECT_EQ(FileFuncClose(0xF0000000 | 123), -1);
}

TEST_F(ArchiveLayerTest, PathsOutsideArchivesArePlainFiles) {
  Write("readme.txt", {'r'});
  Write("snd/se.wav", {'s'});
  // A path with no directory part has no archive to look for, so the count stays 0.
  EXPECT_EQ(ReadPath("readme.txt"), std::vector<uint8_t>{'r'});  // no directory part
  EXPECT_EQ(ReadPath("snd\\SE.WAV"), std::vector<uint8_t>{'s'});
  EXPECT_EQ(GetOpenArchiveCount(), 0);

  // The archive for "snd" is the upper-cased directory path with "." and
  // the extension as set.
  Write("snd.dat", MakeArchive({file_test::File("se.wav", {'a'})}, 5, false, kKey));
  int index = -1;
  char archiveName[kFilePathMax];
  char member[kFilePathMax];
  // Returns 0 when found, filling in the archive's index, its full path and the member's name
  // within it.
  ASSERT_EQ(FindArchiveForPath("snd\\se.wav", &index, archiveName, member), 0);
  std::string upper = dosRoot_;
  // Upper-cases ASCII only, as the expected archive name does.
  for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  // The directory path is upper-cased and the extension is appended as set, so "snd" becomes
  // "<ROOT>\SND.dat".
  EXPECT_EQ(std::string(archiveName), upper + "\\SND.dat");
  EXPECT_STREQ(member, "SE.WAV");
  // Releases the index found above before the same file is read through the layer.
  ReleaseArchive(index);
  // Now that snd.dat exists, its member 'a' is read instead of the plain 's'.
  EXPECT_EQ(ReadPath("snd\\se.wav"), std::vector<uint8_t>{'a'});

  // With archives off, the plain file again.
  SetUseArchiveFlag(0);
  EXPECT_EQ(ReadPath("snd\\se.wav"), std::vector<uint8_t>{'s'});
  // Switched back on so the flag holds its usual value again.
  SetUseArchiveFlag(1);
}

TEST_F(ArchiveLayerTest, FallbackKeyAndRefusedArchives) {
  // An archive written with the fallback key opens even though the layer holds kKey.
  Write("keyless.dat", MakeArchive({file_test::File("a.txt", {'k'})}, 4, false, "", archiver::KeyKind::kFallback));
  EXPECT_EQ(ReadPath("keyless/a.txt"), std::vector<uint8_t>{'k'});
  // An archive of another key, or a version 6 one, is no archive: the plain
  // file is read.
  Write("other.dat", MakeArchive({file_test::File("a.txt", {'o'})}, 4, false, "Another"));
  Write("other/a.txt", {'p'});
  EXPECT_EQ(ReadPath("other/a.txt"), std::vector<uint8_t>{'p'});
  std::vector<uint8_t> six = MakeArchive({file_test::File("a.txt", {'6'})}, 3, false, kKey);
  archiver::ArchiveKey key = archiver::MakeKey(kKey);
  // Byte 2 is the version byte, and the header is XOR-scrambled from offset 0. Storing 6 ^ key[2]
  // makes it read back as 6.
  six[2] = static_cast<uint8_t>(6 ^ key[2]);
  Write("six.dat", six);
  Write("six/a.txt", {'p'});
  EXPECT_EQ(ReadPath("six/a.txt"), std::vector<uint8_t>{'p'});
  // A truncated archive likewise.
  std::vector<uint8_t> cut = MakeArchive({file_test::File("a.txt", {'c'})}, 5, false, kKey);
  cut.resize(cut.size() - 3);
  Write("cut.dat", cut);
  // No plain cut/a.txt was written, so once the archive is refused nothing can be opened and the
  // handle is 0.
  EXPECT_EQ(FileFuncOpen("cut/a.txt", 0, 1, 0), 0u);
}

TEST_F(ArchiveLayerTest, ListingsOfArchivesAndDirectories) {
  Write("system.dat", MakeArchive(SystemMembers(), 5, true, kKey));
  Write("plain/one.txt", {1});
  // Lists each entry as its name plus "/" for a directory or ":" and the size for a file. An empty
  // list means FindFirst failed.
  auto list = [](const char* pattern) {
    std::vector<std::string> names;
    FILEINFO info;
    FINDHANDLE find = GetFileAccessTable()->FindFirst(pattern, &info);
    if (find == kFindFailed) return names;
    do {
      names.push_back(std::string(info.Name) + (info.DirFlag ? "/" : ":" + std::to_string(info.Size)));
    } while (GetFileAccessTable()->FindNext(find, &info) == 0);
    GetFileAccessTable()->FindClose(find);
    return names;
  };
  // The archive stands for the directory: its root has no "..".
  EXPECT_EQ(list("system\\*"), (std::vector<std::string>{"./", "Title_Logo.png:70000", "empty.bin:0", "menu/"}));
  EXPECT_EQ(list("system\\menu\\*"), (std::vector<std::string>{"./", "../", "Button.png:90000", "Small.txt:30"}));
  // With a filter pattern, neither "." nor ".." matches.
  EXPECT_EQ(list("system/menu/*.txt"), (std::vector<std::string>{"Small.txt:30"}));
  // Plain directories are listed through the same table.
  EXPECT_EQ(list("plain\\*.txt"), (std::vector<std::string>{"one.txt:1"}));
  // A directory missing from the archive makes FindFirst fail.
  EXPECT_TRUE(list("system\\nowhere\\*").empty());
}

TEST_F(ArchiveLayerTest, TheTableFollowsTheArchiveFlagOnlyWhileDefault) {
  EXPECT_EQ(IsDefaultFileAccess(), 1);
  SetUseArchiveFlag(1);  // no change
  EXPECT_EQ(GetFileAccessTable()->Open, ArchiveLayerOpen);
  SetUseArchiveFlag(0);
  EXPECT_EQ(GetFileAccessTable()->Open, PlainFileOpen);
  EXPECT_EQ(IsDefaultFileAccess(), 1);
  // A copy of the current table whose Open always fails, so it differs from both defaults.
  FILEACCESSFUNCTIONS own = *GetFileAccessTable();
  own.Open = [](const char*, int, int, int) -> STREAMHANDLE { return 0; };
  SetFileAccessFunctions(&own);
  EXPECT_EQ(IsDefaultFileAccess(), 0);
  SetUseArchiveFlag(1);  // an application's own table stays
  EXPECT_EQ(GetFileAccessTable()->Open, own.Open);
  // nullptr restores the default table, which follows the flag that was set to 1 above.
  SetFileAccessFunctions(nullptr);
  EXPECT_EQ(GetFileAccessTable()->Open, ArchiveLayerOpen);
}

}  // namespace
