/*
 * Checks how the matching setting file is read, first from bytes by ParseMatchingSetting and then
 * from disk by ReadMatchingSetting. The file is a run of lines in which the second, fourth and
 * sixth hold the player name, the UDP port and the server address. The other lines are labels
 * whose text is never looked at. Each value replaces its default only when it passes its own
 * check, so one bad line leaves the other two fields as they were read. Both CRLF and LF line ends
 * are accepted, with or without a final line end.
 */
#include "application/netplay/matching_setting.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/scratch_path.h"

namespace {

// One table row: the raw file bytes and the name, port and server address the parser must give for
// them.
struct SettingCase {
  const char* name;
  std::string bytes;
  std::string playerName;
  int port;
  IPV4ADDRESS server;
};

// Compares the four octets one by one, so a failure names the octet that differs.
void ExpectAddress(const IPV4ADDRESS& got, const IPV4ADDRESS& want) {
  for (int k = 0; k < 4; ++k) EXPECT_EQ(got.octet[k], want.octet[k]) << "octet " << k;
}

// From the rows, ports 99 and 50001 fall back while 100 and 50000 are kept, so the accepted range
// is 100 to 50000 inclusive; trailing junk, a minus sign or overflow also fall back. An address
// needs exactly four decimal octets of 0 to 255, each with one to three digits and no sign. Blanks
// and tabs around a value are trimmed, and an empty name line keeps the default name.
TEST(MatchingSetting, EachLineKeepsItsDefaultUnlessItsValueIsInItsDomain) {
  const IPV4ADDRESS none = {};
  const IPV4ADDRESS lan = {{192, 168, 1, 20}};
  const SettingCase cases[] = {
      {"LF", "name\nAlice\nport\n10900\naddress\n192.168.1.20\n", "Alice", 10900, lan},
      {"CRLF", "name\r\nAlice\r\nport\r\n10900\r\naddress\r\n192.168.1.20\r\n", "Alice", 10900, lan},
      {"no final line end", "name\nAlice\nport\n10900\naddress\n192.168.1.20", "Alice", 10900, lan},
      {"CRLF, no final line end", "n\r\nBob\r\np\r\n100\r\na\r\n10.0.0.1", "Bob", 100, {{10, 0, 0, 1}}},
      {"port 99", "n\nA\np\n99\na\n1.2.3.4\n", "A", kDefaultUdpPort, {{1, 2, 3, 4}}},
      {"port 50001", "n\nA\np\n50001\na\n1.2.3.4\n", "A", kDefaultUdpPort, {{1, 2, 3, 4}}},
      {"port 50000", "n\nA\np\n50000\na\n1.2.3.4\n", "A", 50000, {{1, 2, 3, 4}}},
      {"port with junk", "n\nA\np\n10900x\na\n1.2.3.4\n", "A", kDefaultUdpPort, {{1, 2, 3, 4}}},
      {"port negative", "n\nA\np\n-200\na\n1.2.3.4\n", "A", kDefaultUdpPort, {{1, 2, 3, 4}}},
      {"port huge", "n\nA\np\n99999999999999\na\n1.2.3.4\n", "A", kDefaultUdpPort, {{1, 2, 3, 4}}},
      {"blanks around values", "n\nA\np\n  20000 \na\n\t1.2.3.4  \n", "A", 20000, {{1, 2, 3, 4}}},
      {"octet 256", "n\nA\np\n200\na\n1.2.3.256\n", "A", 200, none},
      {"three octets", "n\nA\np\n200\na\n1.2.3\n", "A", 200, none},
      {"five octets", "n\nA\np\n200\na\n1.2.3.4.5\n", "A", 200, none},
      {"empty octet", "n\nA\np\n200\na\n1..3.4\n", "A", 200, none},
      {"octet with a sign", "n\nA\np\n200\na\n1.+2.3.4\n", "A", 200, none},
      {"octet of four digits", "n\nA\np\n200\na\n1.0002.3.4\n", "A", 200, none},
      {"host name", "n\nA\np\n200\na\nexample\n", "A", 200, none},
      {"missing address line", "n\nA\np\n200\n", "A", 200, none},
      {"missing port and address", "n\nA\n", "A", kDefaultUdpPort, none},
      {"empty name line", "n\n\np\n200\na\n5.6.7.8\n", kDefaultPlayerName, 200, {{5, 6, 7, 8}}},
      {"only a label", "name", kDefaultPlayerName, kDefaultUdpPort, none},
      {"empty file", "", kDefaultPlayerName, kDefaultUdpPort, none},
      {"lone line ends", "\n\n\n\n\n\n", kDefaultPlayerName, kDefaultUdpPort, none},
      {"lines after the sixth", "n\nA\np\n200\na\n5.6.7.8\n300\n9.9.9.9\n", "A", 200, {{5, 6, 7, 8}}},
      {"a name of eleven", "n\nABCDEFGHIJK\np\n200\na\n5.6.7.8\n", "ABCDEFGHIJK", 200, {{5, 6, 7, 8}}},
  };
  // SCOPED_TRACE tags every failure with the row's name, since all rows share the same three
  // checks.
  for (const SettingCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The parser takes a pointer and a length, so buffers with no final line end are read exactly
    // as given.
    const MatchingSetting setting = ParseMatchingSetting(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(setting.name, c.playerName);
    EXPECT_EQ(setting.port, c.port);
    ExpectAddress(setting.server, c.server);
  }
}

// The 400-character label and the 600-character name are both cut to kSettingLineLimit characters.
// The rest of each long line is skipped rather than read as the next line, so the port and address
// are still found on the fourth and sixth lines.
TEST(MatchingSetting, ALongLineKeepsItsFirst255CharactersAndTheLinesAfterItStayInPlace) {
  const std::string longName(600, 'N');
  const std::string file = std::string(400, 'L') + "\n" + longName + "\nport\n12345\naddress\n9.8.7.6\n";
  const MatchingSetting setting = ParseMatchingSetting(file.data(), file.size());
  EXPECT_EQ(setting.name, std::string(kSettingLineLimit, 'N'));
  EXPECT_EQ(setting.port, 12345);
  ExpectAddress(setting.server, IPV4ADDRESS{{9, 8, 7, 6}});
}

// A path that cannot be opened gives the default in every field. A real file then checks that
// reading from disk matches parsing bytes.
TEST(MatchingSetting, AFileThatCannotBeReadGivesEveryDefault) {
  const MatchingSetting missing = ReadMatchingSetting("no-such-folder/setting.txt");
  EXPECT_EQ(missing.name, kDefaultPlayerName);
  EXPECT_EQ(missing.port, kDefaultUdpPort);
  ExpectAddress(missing.server, IPV4ADDRESS{});

  const std::string path = ScratchPath("matching_setting.txt");
  // Binary mode writes the CRLF pairs byte for byte, so the reader sees them even where text mode
  // would translate line ends.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fputs("label\r\nCarol\r\nport\r\n4000\r\naddress\r\n127.0.0.1", file);
  std::fclose(file);
  const MatchingSetting read = ReadMatchingSetting(path.c_str());
  EXPECT_EQ(read.name, "Carol");
  EXPECT_EQ(read.port, 4000);
  ExpectAddress(read.server, IPV4ADDRESS{{127, 0, 0, 1}});
  // The scratch file is removed only when the earlier ASSERT passed, because a failed ASSERT
  // returns from the test first.
  std::remove(path.c_str());
}

}  // namespace
