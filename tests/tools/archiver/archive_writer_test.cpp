/*
 * Tests archiver::PackDirectory and archiver::BuildArchive by opening their output with the
 * runtime's reader under the same key and reading members back. The tests cover Shift-JIS member
 * names and empty directories, byte-identical output when file times are dropped, members kept
 * uncompressed by extension, and the inputs the writer must refuse.
 */
#include "tools/archiver/archive_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/file/archive_state.h"
#include "tests/support/scratch_path.h"

namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Returns the marker "<absent>" when the member does not open, so a missing member fails the
// comparison instead of reading as empty; otherwise it sizes the buffer from the entry's DataSize
// and trims it to what the read returned.
std::string ReadMember(ARCHIVE* archive, const char* path) {
  ARCHIVEMEMBER member;
  if (ArchiveMemberOpen(&member, archive, path, 0) != 0) return "<absent>";
  std::string out(member.Entry.DataSize, '\0');
  out.resize(ArchiveMemberRead(&member, out.data(), out.size()));
  ArchiveMemberClose(&member);
  return out;
}

TEST(ArchiveWriter, PacksADirectoryTreeWithShiftJisNames) {
  fs::path root = fs::path(ScratchPath("archiver_pack"));
  fs::remove_all(root);
  WriteFile(root / "title.png", "picture bytes");
  WriteFile(root / "menu" / "表示.txt", std::string(5000, 'z'));  // Shift-JIS 95 5C 8E A6
  fs::create_directories(root / "empty");

  archiver::Options options;
  options.keyString = "PackKey";
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(archiver::PackDirectory(root, options, &bytes, &error)) << error;

  ARCHIVE archive;
  ClearArchiveState(&archive);
  ASSERT_EQ(OpenArchiveFromMemory(&archive, bytes.data(), bytes.size(), "PackKey"), 0);
  // The header records code page 932, the Windows code page for Shift-JIS, in which the names are
  // stored.
  EXPECT_EQ(archive.Head.CodePage, 932u);
  // Written as title.png, found here as TITLE.PNG.
  EXPECT_EQ(ReadMember(&archive, "TITLE.PNG"), "picture bytes");
  EXPECT_EQ(ReadMember(&archive, "menu\\\x95\x5C\x8E\xA6.txt"), std::string(5000, 'z'));
  // The empty directory is packed as an entry of its own: changing into it succeeds.
  EXPECT_EQ(ArchiveChangeDir(&archive, "empty", nullptr), 0);
  CloseArchiveState(&archive);
  fs::remove_all(root);
}

TEST(ArchiveWriter, WithoutFileTimesEqualTreesPackToEqualBytes) {
  fs::path root = fs::path(ScratchPath("archiver_times"));
  fs::remove_all(root);
  archiver::Options options;
  options.keyString = "PackKey";
  options.keepFileTimes = false;
  std::vector<uint8_t> first, second;
  std::string error;
  WriteFile(root / "a" / "b.txt", "same");
  ASSERT_TRUE(archiver::PackDirectory(root, options, &first, &error)) << error;
  fs::remove_all(root);
  WriteFile(root / "a" / "b.txt", "same");
  // Backdating the second copy by 48 hours would change the bytes if any file time were stored.
  fs::last_write_time(root / "a" / "b.txt", fs::file_time_type::clock::now() - std::chrono::hours(48));
  ASSERT_TRUE(archiver::PackDirectory(root, options, &second, &error)) << error;
  EXPECT_EQ(first, second);

  ARCHIVE archive;
  ClearArchiveState(&archive);
  ASSERT_EQ(OpenArchiveFromMemory(&archive, second.data(), second.size(), "PackKey"), 0);
  ARCHIVEFILEHEAD entry;
  ASSERT_EQ(ArchiveFindFile(&archive, "A\\B.TXT", &entry), 0);
  // With keepFileTimes off, both times are stored as zero.
  EXPECT_EQ(entry.LastWriteTime, 0u);
  EXPECT_EQ(entry.CreateTime, 0u);
  CloseArchiveState(&archive);
  fs::remove_all(root);
}

// Members with a stored extension (either case) stay as they are; the others
// are compressed where that makes them smaller; all read back the same.
TEST(ArchiveWriter, StoresMembersOfTheStoredExtensionsAsTheyAre) {
  archiver::Options options;
  options.keyString = "PackKey";
  options.storedExtensions = {".dds"};
  const std::string run(4000, 'q');
  std::vector<archiver::Member> members(3);
  members[0].path = "font/page.dds";
  members[1].path = "font/PAGE2.DDS";
  members[2].path = "font/page.sff";
  for (archiver::Member& m : members) m.data.assign(run.begin(), run.end());
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(archiver::BuildArchive(members, options, &bytes, &error)) << error;

  ARCHIVE archive;
  ClearArchiveState(&archive);
  ASSERT_EQ(OpenArchiveFromMemory(&archive, bytes.data(), bytes.size(), "PackKey"), 0);
  const struct {
    const char* path;
    bool compressed;
  } cases[] = {{"FONT\\PAGE.DDS", false}, {"FONT\\PAGE2.DDS", false}, {"FONT\\PAGE.SFF", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ARCHIVEFILEHEAD entry;
    ASSERT_EQ(ArchiveFindFile(&archive, c.path, &entry), 0);
    // The match on ".dds" ignores case: PAGE2.DDS is stored as it is, while page.sff, 4000
    // repeated bytes, is compressed.
    EXPECT_EQ(ArchiveEntryIsCompressed(&archive, &entry) != 0, c.compressed);
    EXPECT_EQ(ReadMember(&archive, c.path), run);
  }
  CloseArchiveState(&archive);
}

TEST(ArchiveWriter, RefusesWhatNoArchiveCanHold) {
  std::vector<uint8_t> bytes;
  std::string error;
  archiver::Options options;
  archiver::Member a;
  a.path = "dir/Name.txt";
  archiver::Member b = a;
  b.path = "DIR\\NAME.TXT";  // the same member to a reader that ignores case
  // Refused: two paths that name one member once case and separators are ignored.
  EXPECT_FALSE(archiver::BuildArchive({a, b}, options, &bytes, &error));
  archiver::Member c;
  c.path = "dir/Name.txt/inner";
  // Refused: a member that would sit inside another member used as a directory.
  EXPECT_FALSE(archiver::BuildArchive({a, c}, options, &bytes, &error));
  options.version = 6;
  // Version 6 is refused, while version 5 builds even an archive with no members.
  EXPECT_FALSE(archiver::BuildArchive({a}, options, &bytes, &error));
  options.version = 5;
  EXPECT_TRUE(archiver::BuildArchive({}, options, &bytes, &error)) << error;
}

}  // namespace
