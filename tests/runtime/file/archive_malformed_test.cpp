// Malformed archives are refused whole, or their broken member alone, without
// reading outside the image; a refused image is given back as it came.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runtime/file/archive_state.h"
#include "tests/support/archive_fixture.h"
#include "tools/archiver/archive_scramble.h"

namespace {

using file_test::GetU32;
using file_test::SetU32;

constexpr char kKey[] = "Malformed";
// Bytes in one entry record, as Entry() and the "2 * kEntry" offsets show. The cases touch fields
// at +32, +36 and +40.
constexpr size_t kEntry = 44;

// Version 4: one XOR stream over the whole file, tables as in version 5.
// Entries: 0 root, 1 "a.txt" (compressed), 2 "d", 3 "d/b.bin" (stored).
// Directories: 0 root, 1 "d".
struct Layout {
  // The archive with the scramble removed, so the cases can edit fields directly.
  std::vector<uint8_t> plain;
  // All are read from header words: dataStart at 8, table at 12, and the entry and directory
  // tables at table plus the words at 16 and 20.
  size_t table, files, directories, dataStart;
  // Start of entry record i; Entry(3) is files + 132.
  size_t Entry(int i) const { return files + i * kEntry; }
  // Directory records are 16 bytes long. The cases edit +4 (parent), +8 (entry count) and +12
  // (entry range start).
  size_t Directory(int i) const { return directories + i * 16; }
  // An entry's first word is its name's offset from the table start. The cases treat the first two
  // bytes there as the length.
  size_t Name(int entry) const { return table + GetU32(plain, Entry(entry)); }
};

Layout MakeLayout() {
  std::vector<archiver::Member> members = {file_test::File("a.txt", file_test::TextBytes(2000, 1)),
                                           file_test::File("d/b.bin", file_test::RandomBytes(300, 2))};
  Layout l;
  l.plain = file_test::MakeArchive(members, 4, true, kKey);
  // The scramble is a plain XOR from position 0, so applying it again restores the plain bytes.
  archiver::XorWithKey(l.plain.data(), l.plain.size(), 0, archiver::MakeKey(kKey));
  l.table = GetU32(l.plain, 12);
  l.files = l.table + GetU32(l.plain, 16);
  l.directories = l.table + GetU32(l.plain, 20);
  l.dataStart = GetU32(l.plain, 8);
  return l;
}

// Takes its argument by value, so the Layout's plain bytes stay unscrambled.
std::vector<uint8_t> Scramble(std::vector<uint8_t> plain) {
  archiver::XorWithKey(plain.data(), plain.size(), 0, archiver::MakeKey(kKey));
  return plain;
}

TEST(ArchiveMalformed, RefusedWholeAndGivenBackUnchanged) {
  struct Case {
    const char* what;
    std::function<void(Layout&)> corrupt;
  };
  std::vector<Case> cases = {
      {"version 6", [](Layout& l) { l.plain[2] = 6; }},
      {"magic", [](Layout& l) { l.plain[1] = 'Q'; }},
      {"table block past the end", [](Layout& l) { SetU32(l.plain, 4, GetU32(l.plain, 4) + 1); }},
      {"table offset past the end", [](Layout& l) { SetU32(l.plain, 12, 0xFFFFFFF0); }},
      {"data start past the end", [](Layout& l) { SetU32(l.plain, 8, 0x7FFFFFFF); }},
      {"entry table after the directory table",
       [](Layout& l) { SetU32(l.plain, 16, GetU32(l.plain, 20) + 4); }},
      {"no directory table", [](Layout& l) { SetU32(l.plain, 20, GetU32(l.plain, 4)); }},
      {"name past the name table", [](Layout& l) { SetU32(l.plain, l.Entry(1), GetU32(l.plain, 16)); }},
      {"name of length zero", [](Layout& l) { l.plain[l.Name(1)] = 0, l.plain[l.Name(1) + 1] = 0; }},
      {"name longer than the table", [](Layout& l) { l.plain[l.Name(1)] = 0xFF, l.plain[l.Name(1) + 1] = 0xFF; }},
      {"name without its zero byte", [](Layout& l) { l.plain[l.Name(3) + 4 + 7] = 'X'; }},
      {"stored data past the end", [](Layout& l) { SetU32(l.plain, l.Entry(3) + 32, 0x7FFFFFFF); }},
      {"stored size past the end", [](Layout& l) { SetU32(l.plain, l.Entry(3) + 36, 0xFFFFFFFE); }},
      {"member data over the table block",
       [](Layout& l) {
         // The member starts 10 bytes before the table block and is 20 bytes long, so its last 10
         // bytes fall inside the table block.
         SetU32(l.plain, l.Entry(3) + 32, static_cast<uint32_t>(l.table - l.dataStart - 10));
         SetU32(l.plain, l.Entry(3) + 36, 20);
       }},
      {"compressed size past the end", [](Layout& l) { SetU32(l.plain, l.Entry(1) + 40, 0x7FFFFFFF); }},
      {"compressed size below a header", [](Layout& l) { SetU32(l.plain, l.Entry(1) + 40, 5); }},
      {"expansion no stream can code",
       [](Layout& l) { SetU32(l.plain, l.Entry(1) + 36, GetU32(l.plain, l.Entry(1) + 40) * 3000); }},
      {"directory record misaligned", [](Layout& l) { SetU32(l.plain, l.Entry(2) + 32, 8); }},
      {"directory record past the table", [](Layout& l) { SetU32(l.plain, l.Entry(2) + 32, 16 * 50); }},
      {"cyclic directory", [](Layout& l) { SetU32(l.plain, l.Entry(2) + 32, 0); }},
      {"directory listing itself",
       [](Layout& l) { SetU32(l.plain, l.Directory(1) + 12, 2 * kEntry), SetU32(l.plain, l.Directory(1) + 8, 1); }},
      {"parent not the listing directory", [](Layout& l) { SetU32(l.plain, l.Directory(1) + 4, 16); }},
      {"root with a parent", [](Layout& l) { SetU32(l.plain, l.Directory(0) + 4, 0); }},
      {"entry count past the table", [](Layout& l) { SetU32(l.plain, l.Directory(0) + 8, 1000); }},
      {"entry range past the table", [](Layout& l) { SetU32(l.plain, l.Directory(1) + 12, 0xFFFFFF00); }},
      {"entries shared by two directories",
       [](Layout& l) { SetU32(l.plain, l.Directory(1) + 12, kEntry), SetU32(l.plain, l.Directory(1) + 8, 3); }},
  };
  for (const Case& c : cases) {
    // A fresh layout for each case, so every corruption is tested alone.
    Layout l = MakeLayout();
    c.corrupt(l);
    // The scrambled copy is kept apart so the test can show the refused image comes back byte for
    // byte.
    std::vector<uint8_t> scrambled = Scramble(l.plain);
    std::vector<uint8_t> image = scrambled;
    ARCHIVE archive;
    // The state is cleared before each open; the memory tests show that a state still in use is
    // refused.
    ClearArchiveState(&archive);
    EXPECT_EQ(OpenArchiveFromMemory(&archive, image.data(), image.size(), kKey), -1) << c.what;
    EXPECT_EQ(image, scrambled) << c.what;
  }

  // Every cut of the file is refused: the table block sits at its end.
  std::vector<uint8_t> whole = Scramble(MakeLayout().plain);
  // The small cuts end inside or at the edge of the header words read at offsets 4 to 20. The half
  // cut and the cut one byte short lose the table block.
  for (size_t cut : {size_t{0}, size_t{7}, size_t{8}, size_t{23}, size_t{27}, whole.size() / 2, whole.size() - 1}) {
    std::vector<uint8_t> image(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    // Reserving at least one byte gives image.data() real storage even when cut is 0.
    image.reserve(cut + 1);
    ARCHIVE archive;
    ClearArchiveState(&archive);
    EXPECT_EQ(OpenArchiveFromMemory(&archive, image.data(), image.size(), kKey), -1) << cut;
  }
}

TEST(ArchiveMalformed, BrokenCompressedMemberFailsAlone) {
  struct Case {
    const char* what;
    std::function<void(Layout&)> corrupt;
  };
  std::vector<Case> cases = {
      {"distance before the start",
       [](Layout& l) {
         // Byte +8 of the member stream is taken as the escape. It is repeated and then followed
         // by a different byte, making a reference at the very start of the output, where nothing
         // lies before it.
         uint8_t escape = l.plain[l.dataStart + 8];
         l.plain[l.dataStart + 9] = escape;
         l.plain[l.dataStart + 10] = escape == 0 ? 1 : 0;
         l.plain[l.dataStart + 11] = 0;
       }},
      {"announced size above the entry's", [](Layout& l) { SetU32(l.plain, l.dataStart, 2001); }},
      {"announced size below the entry's", [](Layout& l) { SetU32(l.plain, l.dataStart, 1999); }},
      {"stream longer than its bytes", [](Layout& l) { SetU32(l.plain, l.dataStart + 4, 0x10000); }},
  };
  for (const Case& c : cases) {
    Layout l = MakeLayout();
    c.corrupt(l);
    std::vector<uint8_t> image = Scramble(l.plain);
    ARCHIVE archive;
    ClearArchiveState(&archive);
    // The archive itself still opens: the damage lies only in a.txt's data.
    ASSERT_EQ(OpenArchiveFromMemory(&archive, image.data(), image.size(), kKey), 0) << c.what;
    ARCHIVEMEMBER member;
    EXPECT_EQ(ArchiveMemberOpen(&member, &archive, "a.txt", 0), -1) << c.what;
    // The stored member beside the broken one still opens.
    ASSERT_EQ(ArchiveMemberOpen(&member, &archive, "d/b.bin", 0), 0) << c.what;
    ArchiveMemberClose(&member);
    CloseArchiveState(&archive);
  }
}

}  // namespace
