/*
 * Checks the fixed-size UTF-16 message slots returned by Message, and checks that the game's four
 * SFF fonts have a glyph for every character in them.
 */
#include "application/framework/message_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "application/framework/sff_font.h"

namespace {

// Copies a slot into a string so texts compare by content; Message pointers compare by address.
std::u16string Text(int slot) { return Message(slot); }

TEST(MessageTable, SlotsHoldTheirTextsWithinFiftyFiveUnits) {
  for (int slot = 0; slot < kMessageSlotCount; ++slot) {
    SCOPED_TRACE(slot);
    const char16_t* text = Message(slot);
    size_t length = 0;
    while (text[length] != 0) ++length;
    // A slot holds kMessageSlotUnits units including the terminator, so its text is at most one
    // unit shorter.
    EXPECT_LE(length, static_cast<size_t>(kMessageSlotUnits - 1));
    // Everything behind the terminator is zero.
    for (size_t i = length; i < static_cast<size_t>(kMessageSlotUnits); ++i) EXPECT_EQ(text[i], 0) << i;
  }
  EXPECT_EQ(Text(7).size(), 52u);
  for (int empty : {3, 123, 131, 132}) EXPECT_TRUE(Text(empty).empty()) << empty;
  // Slots outside 0 to kMessageSlotCount - 1 read as empty text.
  EXPECT_TRUE(Text(-1).empty());
  EXPECT_TRUE(Text(kMessageSlotCount).empty());

  // Slots that share a text stay separate slots.
  for (auto [a, b] : {std::pair{9, 10}, {39, 74}, {41, 86}, {65, 98}, {66, 99}, {108, 110}, {111, 121}, {112, 120}}) {
    EXPECT_EQ(Text(a), Text(b)) << a << " " << b;
    // The texts are equal, yet each slot has its own storage.
    EXPECT_NE(Message(a), Message(b));
  }
  EXPECT_EQ(Text(34), u"１人プレイ");
  EXPECT_EQ(Text(35), u"通信サーバ");
  EXPECT_EQ(Text(36), u"通信クライアント");
  EXPECT_EQ(Text(37), u"ゲームをおわる");
  EXPECT_EQ(Text(96), u"通信エラーが発生しました\n\nウィンドウをとじてください");
  EXPECT_EQ(Text(31), u"（大吉）エネルギーが３倍\n（吉）\u3000エネルギーが＋１");
  EXPECT_EQ(Text(149), u"呪いエネルギーを\n他のプレイヤーに与えます");
  // Vertical labels: a character a line.
  EXPECT_EQ(Text(69), u"必\n要\n数");

  // Characters 1..6: the name and the two-line epithet.
  const char16_t* names[] = {u"タヴィ", u"ホリン", u"ルーメ", u"イドリス", u"ヴァルダ", u"ペスク"};
  // Each character's name slot contains the name, and its epithet slot has exactly one line break,
  // which gives two lines.
  for (int c = 1; c <= 6; ++c) {
    SCOPED_TRACE(c);
    const std::u16string name = Text(kCharacterNameBase + c);
    EXPECT_NE(name.find(names[c - 1]), std::u16string::npos);
    const std::u16string epithet = Text(kCharacterEpithetBase + c);
    EXPECT_EQ(std::count(epithet.begin(), epithet.end(), u'\n'), 1);
  }
  // The first character's full name: two characters, a blank, the name.
  EXPECT_EQ(Text(13).size(), 6u);
  // Position 2 is the blank between the two leading characters and the name.
  EXPECT_EQ(Text(13)[2], u' ');
}

// Every character of every text has a glyph in the game's fonts.
TEST(MessageTable, TheGameFontsDrawEveryCharacter) {
  for (const char* file : {"font/font_normal.sff", "font/font_title.sff", "font/font_normal_e.sff",
                           "font/font_title_e.sff"}) {
    // The fonts are read from the staged asset files, not from the archives.
    std::ifstream in(std::filesystem::path(MORVANE_ASSET_STAGE_DIRECTORY) / file, std::ios::binary);
    ASSERT_TRUE(in) << file;
    const SffFont font(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
    for (int slot = 0; slot < kMessageSlotCount; ++slot) {
      for (const char16_t* u = Message(slot); *u != 0; ++u) {
        // Line breaks, spaces and ideographic spaces need no glyph.
        if (*u == u'\n' || *u == u' ' || *u == u'\u3000') continue;
        SffGlyph glyph{};
        EXPECT_EQ(font.FindGlyph(*u, &glyph), SffFont::Lookup::kFound)
            << file << " slot " << slot << " unit " << static_cast<int>(*u);
      }
    }
  }
}

}  // namespace
