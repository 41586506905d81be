// The asset tables and the file names behind their entries. Paths are
// relative with backslashes; "system", "system1", "snd" and "font" are asset
// directories, each read from its archive beside the program when there is
// one.
#include "application/framework/asset_tables.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "application/framework/draw_pass.h"
#include "application/framework/game_draw.h"
#include "application/framework/game_text.h"
#include "application/framework/picture_sheets.h"
#include "runtime/runtime.h"

// Handles for the whole program. ResetAssetTables sets every entry to -1, and LoadAssetTables
// replaces them with loaded handles.
int ImageTable[kImageTableSize];
int SoundTable[kSoundTableSize];
int GameFonts[kGameFontCount];
int PortTiles[kPortTileCount];
// Only rows 1 to 3 are filled from divided pictures. Row 0 is only ever reset to -1.
int ThiefFrames[kThiefKinds + 1][kThiefFrameCount];
int BombFrames[kBombFrameCount];
int WindowFrameParts[kWindowFramePartCount];

namespace {

// The six playable characters in their fixed order.
constexpr const char* kCharacters[] = {"tavi", "hollin", "loume", "ydris", "varda", "pesk"};
constexpr const char* kSeats[] = {"1P", "2P", "3P", "4P"};
constexpr const char* kSpellCards[] = {
    "none",          "knight",       "plenty",      "road_building", "monopoly",     "victory",
    "miracle",       "curse",        "element_brown", "element_green", "element_red", "element_yellow",
    "element_blue",  "road_break",   "cover_up",    "samurai",       "change_element", "port_break"};
// Kinds 0 to 17 take their names from kSpellCards, and kind 18 is the one picture in system1.
constexpr int kSpellCardKinds = 19;  // 18 pictures in "system" and one in "system1"
// Normal spell-card pictures sit at 125 to 143, and their big versions at 144 to 162.
constexpr int kSpellCardFirst = 125;
constexpr int kSpellCardBigFirst = 144;
// Index 0 is no sound: SoundFileName returns null for it, and loading starts at 1.
constexpr const char* kSoundNames[kSoundTableSize] = {
    nullptr,          "mouse_over",     "mouse_push",        "dice_show",           "turn_bell",
    "card_use",       "skill_gauge_full", "skill_use",       "skill_gain",          "skill_ydris",
    "skill_varda",    "result",         "clap",              "get_energy",          "get_victory_point",
    "bound_energy",   "panel_move",     "magic_circle",      "fortune_paper_throw", "fortune_extreme_good",
    "fortune_good",   "fortune_bad",    "fortune_extreme_bad", "dice7",             "discard",
    "buy",            "break"};
// The order matches kFontNormal through kFontTitleEdged.
constexpr const char* kFontFiles[kGameFontCount] = {"font\\font_normal.sff", "font\\font_normal_e.sff",
                                                    "font\\font_title.sff", "font\\font_title_e.sff"};

using NameTable = std::array<std::string, kImageTableSize>;

// Names index, index + 1, ... as prefix + item + suffix.
void Block(NameTable& names, int first, const char* prefix, std::initializer_list<const char*> items,
           const char* suffix = ".png") {
  // Writes consecutive indices, one for each item. Block(n, 14, "system\\panel_", {three items})
  // fills 14, 15 and 16, the first being "system\\panel_jinja.png".
  int index = first;
  for (const char* item : items) names[index++] = std::string(prefix) + item + suffix;
}

void CharacterBlock(NameTable& names, int first, const char* prefix) {
  // Six indices in the fixed character order. For example, 171 to 176 are the chara_ pictures.
  for (int c = 0; c < 6; ++c) names[first + c] = std::string(prefix) + kCharacters[c] + ".png";
}

// Indices that no line names, such as 36 to 99, 163 and 170, stay empty strings. ImageFileName
// returns null for them, and LoadImages skips them.
NameTable MakeImageNames() {
  NameTable n;
  // Entries 0 and 1 name the same file.
  n[0] = n[1] = "system\\panel_boader.png";
  Block(n, 2, "system\\panel_", {"hills", "forest", "pasture", "fields", "mountains", "desert"});
  Block(n, 8, "system\\panel_", {"white", "brown", "green", "red", "yellow", "blue"});
  Block(n, 14, "system\\panel_", {"jinja", "orlen", "kesme"});
  Block(n, 17, "system\\color_", {"white", "black"});
  n[19] = "system1\\background_mode_select.png";
  n[20] = "system\\background_character_select_cursor.png";
  Block(n, 21, "system\\background_character_select_", {"1P", "2P", "3P", "4P"});
  Block(n, 25, "system\\background_",
        {"setting", "buy", "buy_resource", "trade", "matching", "victory", "result_score", "result_dice"});
  Block(n, 33, "system\\", {"front_result", "blink_result_score", "blink_result_dice"});
  // Chips 2 to 12 land at indices 100 to 110.
  for (int chip = 2; chip <= 12; ++chip) n[98 + chip] = "system\\chip_" + std::to_string(chip) + ".png";
  Block(n, 111, "system\\background_game_", {"middle", "front", "back", "velmora", "drask"});
  Block(n, 116, "system\\card_", {"brick", "lumber", "wool", "grain", "iron"});
  Block(n, 121, "system\\", {"card_waku", "card_special", "road_mini", "card_none_mini"});
  // Each kind fills a normal and a big entry. Kind 18 fills 143 and 162 from system1.
  for (int k = 0; k < kSpellCardKinds; ++k) {
    const std::string stem = k < kSpellCardKinds - 1 ? std::string("system\\card_") + kSpellCards[k]
                                                     : std::string("system1\\card_change_energy");
    n[kSpellCardFirst + k] = stem + ".png";
    n[kSpellCardBigFirst + k] = stem + "_big.png";
  }
  Block(n, 164, "system\\thief_", {"tavi", "orlen", "kesme"});
  Block(n, 167, "system\\thief_", {"tavi_shadow", "orlen_shadow", "kesme_shadow"});
  CharacterBlock(n, 171, "system\\chara_");
  CharacterBlock(n, 178, "system\\icon_");
  CharacterBlock(n, 185, "system\\skill_");
  Block(n, 191, "system\\port_", {"brown", "green", "red", "yellow", "blue", "all", "base_add"});
  Block(n, 198, "system\\pop_", {"brown", "green", "red", "yellow", "blue"});
  Block(n, 203, "system\\gem_", {"brown", "green", "red", "yellow", "blue", "all"});
  for (int s = 0; s < 4; ++s) {
    n[209 + s] = std::string("system\\road_") + kSeats[s] + ".png";
    n[213 + s] = std::string("system\\house_") + kSeats[s] + ".png";
  }
  CharacterBlock(n, 218, "system\\house_");
  CharacterBlock(n, 225, "system\\city_");
  CharacterBlock(n, 232, "system\\house_buy_");
  CharacterBlock(n, 239, "system\\city_buy_");
  Block(n, 245, "system\\resource_", {"brick", "lumber", "wool", "grain", "iron", "curse", "disenable"});
  Block(n, 252, "system\\allocable_", {"house", "road"});
  Block(n, 254, "system\\cursor_",
        {"left", "left_disenable", "right", "right_disenable", "up", "up_disenable", "down", "down_disenable"});
  Block(n, 262, "system\\fortune_", {"extremely_good", "good", "bad", "extremely_bad", "paper"});
  Block(n, 267, "system\\effect_fortune_", {"extremely_good", "good", "bad", "extremely_bad"});
  Block(n, 271, "system\\title_", {"message", "logo"});
  n[273] = "system\\status_my_turn.png";
  for (int s = 0; s < 4; ++s) {
    n[274 + s] = std::string("system\\status_") + kSeats[s] + ".png";
    n[278 + s] = std::string("system\\status_color_") + kSeats[s] + ".png";
    n[282 + s] = std::string("system\\status_point_") + kSeats[s] + ".png";
  }
  CharacterBlock(n, 286, "system\\status_");
  Block(n, 292, "system\\status_", {"brown", "green", "red", "yellow", "blue", "curse"});
  Block(n, 298, "system\\status_", {"special_card_on", "special_card_off", "road_on", "road_off"});
  Block(n, 302, "system\\spell_", {"gauge", "meter", "meter_full"});
  Block(n, 305, "system\\button_",
        {"on", "off", "red_on", "red_off", "yellow_on", "yellow_off", "action_on", "action_off", "on", "off"});
  Block(n, 315, "system\\button_",
        {"card", "card_over", "red", "red_over", "blue", "blue_over", "red_L", "red_L_over", "blue_L", "blue_L_over"});
  for (int face = 1; face <= 6; ++face) {
    // Face 1 lands at 325 and its "r" version at 331, up to 330 and 336 for face 6.
    n[324 + face] = "system\\dice" + std::to_string(face) + ".png";
    n[330 + face] = "system\\dice" + std::to_string(face) + "r.png";
  }
  Block(n, 337, "system\\logo_", {"pelnoa", "quirel"});
  Block(n, 339, "system\\", {"not_usable", "effect_magic_circle", "sheet_gogyo", "band_menu", "band_window"});
  n[344] = "system1\\mode_select_band.png";
  Block(n, 345, "system\\", {"select_card_waku", "vertex_mark"});
  // The font glyph pages at 347 to 350 are .dds files, matching kFontPageFirst.
  Block(n, 347, "font\\font_", {"normal_00", "normal_e_00", "title_00", "title_e_00"}, ".dds");
  return n;
}

const NameTable& ImageNames() {
  // Built on the first call and reused after it.
  static const NameTable names = MakeImageNames();
  return names;
}

// Each row gives the file, the number of pieces, the grid across and down, the piece width and
// height, and the array that receives the handles. The port sheet has 6 × 6 pieces of 128 pixels,
// which makes 36 tiles.
const DividedPicture kDividedPictures[kDividedPictureCount] = {
    {"system\\port.png", kPortTileCount, 6, 6, 128, 128, PortTiles},
    {"system\\thief_tavi.png", kThiefFrameCount, 4, 1, 128, 128, ThiefFrames[1]},
    {"system\\thief_orlen.png", kThiefFrameCount, 4, 1, 128, 128, ThiefFrames[2]},
    {"system\\thief_kesme.png", kThiefFrameCount, 4, 1, 128, 128, ThiefFrames[3]},
    {"system\\effect_bomb.png", kBombFrameCount, 8, 2, 96, 96, BombFrames},
    {"system\\window_normal.png", kWindowFramePartCount, 3, 3, 12, 12, WindowFrameParts},
};
// The window frame is the last row. LoadAssetTables loads it on its own, after the other five.
constexpr int kWindowFrameEntry = 5;

// last is inclusive. Empty names are skipped, so their entries keep the value they had.
void LoadImages(int first, int last) {
  for (int i = first; i <= last; ++i) {
    const std::string& name = ImageNames()[i];
    if (!name.empty()) ImageTable[i] = LoadGraphCached(name.c_str());
  }
}

// Loads in the order given, so {122, 121} loads 122 first.
void LoadImages(std::initializer_list<int> indices) {
  for (int i : indices) LoadImages(i, i);
}

void FillAll(int* table, int count, int value) {
  for (int i = 0; i < count; ++i) table[i] = value;
}

// A divided picture's pieces are graphics of the picture's own graphic (in
// its sheet), as LoadDivGraph would make them of a picture of its own; all
// -1 when the picture or a piece is missing.
void LoadDivided(int entry) {
  // Piece k is cut at column k % across and row k / across. Bomb piece 10 (8 across, 96 pixels)
  // starts at x 192, y 96.
  const DividedPicture& d = kDividedPictures[entry];
  const int picture = LoadGraphCached(d.file);
  int made = 0;
  // A missing picture leaves made at 0. A failed piece stops the loop with made at the failed
  // index.
  for (; picture >= 0 && made < d.count; ++made) {
    const int x = (made % d.across) * d.width;
    const int y = (made / d.across) * d.height;
    d.handles[made] = CreateSubGraph(x, y, d.width, d.height, picture);
    if (d.handles[made] < 0) break;
    // The piece goes on the same sheet as its picture.
    SetGraphSheet(d.handles[made], GraphSheetOf(picture));
  }
  // All pieces were made, so the set is kept.
  if (made == d.count) return;
  // Deletes only the pieces that were made, not the failed one. The whole array then becomes -1,
  // so no partial set remains.
  for (int i = 0; i < made; ++i) DeleteGraph(d.handles[i]);
  FillAll(d.handles, d.count, -1);
}

// The pictures of a game frame (board, pieces, status panels, text, message
// window, effects), packed first so that they share one sheet.
constexpr int kFramePictures[][2] = {{7, 16},    {100, 110}, {112, 112}, {114, 115}, {164, 176}, {191, 216},
                                     {218, 230}, {245, 253}, {262, 270}, {273, 304}, {315, 316}, {325, 336},
                                     {339, 343}, {346, 349}};

// A linear search of the inclusive ranges in kFramePictures.
bool IsFramePicture(int index) {
  for (const auto& range : kFramePictures) {
    if (index >= range[0] && index <= range[1]) return true;
  }
  return false;
}

// Every picture file of the tables into picture sheets, the frame's first;
// each enters the load cache under its name.
void LoadPictureSheets(PictureSheets& sheets) {
  // frame holds the named pictures in the frame ranges plus every divided picture's file. rest
  // holds each other named picture whose name is not already in frame.
  std::vector<std::string> frame;
  std::vector<std::string> rest;
  for (int i = 0; i < kImageTableSize; ++i) {
    if (IsFramePicture(i) && !ImageNames()[i].empty()) frame.push_back(ImageNames()[i]);
  }
  for (const DividedPicture& d : kDividedPictures) frame.emplace_back(d.file);
  for (int i = 0; i < kImageTableSize; ++i) {
    const std::string& name = ImageNames()[i];
    if (!name.empty() && std::find(frame.begin(), frame.end(), name) == frame.end()) rest.push_back(name);
  }
  // frame comes first, so its files are placed before the rest.
  const std::vector<std::vector<std::string>> groups = {frame, rest};
  // handles[g][i] is read for every name, so Load must return one handle for each name, in the
  // same grouping and order.
  const std::vector<std::vector<int>> handles = sheets.Load(groups);
  for (size_t g = 0; g < groups.size(); ++g) {
    for (size_t i = 0; i < groups[g].size(); ++i) AddGraphToCache(groups[g][i].c_str(), handles[g][i]);
  }
}

}  // namespace

// Any index outside the table reads as -1.
int ImageAt(int index) { return index >= 0 && index < kImageTableSize ? ImageTable[index] : -1; }
int SoundAt(int index) { return index >= 0 && index < kSoundTableSize ? SoundTable[index] : -1; }

// An out-of-range font gives a default FontPair. Otherwise it pairs the glyph page ImageTable[347
// + font] with GameFonts[font].
FontPair GameFontPair(int font) {
  if (font < 0 || font >= kGameFontCount) return FontPair{};
  return FontPair{ImageTable[kFontPageFirst + font], GameFonts[font]};
}

// The divided pictures are cleared through their handle pointers. ThiefFrames row 0 is cleared
// separately, since no divided picture covers it.
void ResetAssetTables() {
  FillAll(ImageTable, kImageTableSize, -1);
  FillAll(SoundTable, kSoundTableSize, -1);
  FillAll(GameFonts, kGameFontCount, -1);
  for (const DividedPicture& d : kDividedPictures) FillAll(d.handles, d.count, -1);
  FillAll(ThiefFrames[0], kThiefFrameCount, -1);
  LabelFont = FontPair{};
  ForgetFontFiles();
  ForgetGraphSheets();
}

// Null for an index outside the table or one that has no name.
const char* ImageFileName(int index) {
  if (index < 0 || index >= kImageTableSize || ImageNames()[index].empty()) return nullptr;
  return ImageNames()[index].c_str();
}

const char* SoundFileName(int index) {
  // Names for 1 to 26 are built on the first call, and entry 0 stays empty.
  static const std::array<std::string, kSoundTableSize> names = [] {
    std::array<std::string, kSoundTableSize> out;
    for (int i = 1; i < kSoundTableSize; ++i) out[i] = std::string("snd\\") + kSoundNames[i] + ".wav";
    return out;
  }();
  if (index <= 0 || index >= kSoundTableSize) return nullptr;
  return names[index].c_str();
}

const char* GameFontFileName(int font) { return font >= 0 && font < kGameFontCount ? kFontFiles[font] : nullptr; }

// There is no bounds check, so index must lie in 0 to kDividedPictureCount - 1.
const DividedPicture& DividedPictureAt(int index) { return kDividedPictures[index]; }

// The sheets are loaded first, so each picture name is already in the load cache when LoadImages
// asks for it.
void LoadAssetTables() {
  PictureSheets sheets;
  LoadPictureSheets(sheets);
  LoadImages(0, 32);
  LoadImages(111, 115);
  LoadImages(33, 35);
  LoadImages(100, 110);
  LoadImages({122, 121});
  LoadImages(116, 120);
  LoadImages({123, 124});
  // Spell cards as (normal, big) pairs, kind 7 after 13.
  for (int k : {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 7, 14, 15, 16, 17, 18}) {
    LoadImages({kSpellCardFirst + k, kSpellCardBigFirst + k});
  }
  LoadImages(171, 176);
  LoadImages(178, 183);
  LoadImages(185, 190);
  LoadImages(191, 208);
  LoadImages(209, 216);
  LoadImages(218, 244);
  LoadImages(245, 270);
  LoadImages({272, 271});
  LoadImages(273, 344);
  LoadImages(347, 350);
  for (int f = 0; f < kGameFontCount; ++f) GameFonts[f] = OpenFileHandle(kFontFiles[f], 0);
  LabelFont = GameFontPair(kFontNormal);
  // Entries 0 to 4 are the port tiles, the three thieves and the bomb. The window frame follows at
  // 748.
  for (int entry = 0; entry < kWindowFrameEntry; ++entry) LoadDivided(entry);
  LoadImages(164, 169);
  LoadImages({345, 346});
  LoadDivided(kWindowFrameEntry);
  // Sounds 1 to 26, each loaded from its name in SoundFileName.
  for (int i = 1; i < kSoundTableSize; ++i) SoundTable[i] = LoadSoundCached(SoundFileName(i));
}
