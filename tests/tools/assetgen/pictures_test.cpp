// Every picture the loading scene loads is in the archives, decodes, and has
// the size and grid at which the scenes draw it.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/tools/assetgen/asset_archives.h"

namespace {

using asset_test::AssetArchive;
using asset_test::DecodePng;
using asset_test::Png;

// Character, seat and energy-colour words that several runs of file names share.
const std::vector<std::string> kCharacters = {"tavi", "hollin", "loume", "ydris", "varda", "pesk"};
const std::vector<std::string> kSeats = {"1P", "2P", "3P", "4P"};
const std::vector<std::string> kColours = {"brown", "green", "red", "yellow", "blue"};

// Appends prefix + word + suffix for each word: AddRun(p, "system\\road_", kSeats) gives
// road_1P.png through road_4P.png.
void AddRun(std::vector<std::string>& out, const std::string& prefix, const std::vector<std::string>& words,
            const std::string& suffix = ".png") {
  for (const std::string& w : words) out.push_back(prefix + w + suffix);
}

// The picture files of the loading scene's tables, in the game's spelling.
std::vector<std::string> GamePictures() {
  // Paths use the game's backslash and archive folder, the same form as the keys DecodeAll builds,
  // so the two lists compare directly.
  std::vector<std::string> p;
  p.push_back("system\\panel_boader.png");
  AddRun(p, "system\\panel_", {"hills", "forest", "pasture", "fields", "mountains", "desert"});
  AddRun(p, "system\\panel_", {"white", "brown", "green", "red", "yellow", "blue"});
  AddRun(p, "system\\panel_", {"jinja", "orlen", "kesme"});
  AddRun(p, "system\\color_", {"white", "black"});
  // Only this one, card_change_energy in both sizes and mode_select_band are listed under system1.
  p.push_back("system1\\background_mode_select.png");
  p.push_back("system\\background_character_select_cursor.png");
  AddRun(p, "system\\background_character_select_", kSeats);
  AddRun(p, "system\\background_", {"setting", "buy", "buy_resource", "trade", "matching", "victory",
                                    "result_score", "result_dice"});
  AddRun(p, "system\\", {"front_result", "blink_result_score", "blink_result_dice"});
  // chip_2.png to chip_12.png: eleven chips.
  for (int n = 2; n <= 12; ++n) p.push_back("system\\chip_" + std::to_string(n) + ".png");
  AddRun(p, "system\\background_game_", {"middle", "front", "back", "velmora", "drask"});
  AddRun(p, "system\\card_", {"brick", "lumber", "wool", "grain", "iron"});
  AddRun(p, "system\\", {"card_waku", "card_special", "road_mini", "card_none_mini"});
  const std::vector<std::string> spells = {"none", "knight", "plenty", "road_building", "monopoly", "victory",
                                           "miracle", "curse", "element_brown", "element_green", "element_red",
                                           "element_yellow", "element_blue", "road_break", "cover_up", "samurai",
                                           "change_element", "port_break"};
  // Each spell card comes twice, as card_x.png and card_x_big.png, and so does card_change_energy
  // in system1.
  for (const std::string& size : {std::string(), std::string("_big")}) {
    AddRun(p, "system\\card_", spells, size + ".png");
    p.push_back("system1\\card_change_energy" + size + ".png");
  }
  AddRun(p, "system\\thief_", {"tavi", "orlen", "kesme"});
  AddRun(p, "system\\thief_", {"tavi", "orlen", "kesme"}, "_shadow.png");
  // Three runs over the six characters: chara_, icon_ and skill_.
  for (const char* kind : {"chara_", "icon_", "skill_"}) AddRun(p, std::string("system\\") + kind, kCharacters);
  AddRun(p, "system\\port_", {"brown", "green", "red", "yellow", "blue", "all", "base_add"});
  AddRun(p, "system\\pop_", kColours);
  AddRun(p, "system\\gem_", {"brown", "green", "red", "yellow", "blue", "all"});
  AddRun(p, "system\\road_", kSeats);
  AddRun(p, "system\\house_", kSeats);
  // Four runs of six: 24 house and city pictures.
  for (const char* kind : {"house_", "city_", "house_buy_", "city_buy_"}) {
    AddRun(p, std::string("system\\") + kind, kCharacters);
  }
  AddRun(p, "system\\resource_", {"brick", "lumber", "wool", "grain", "iron", "curse", "disenable"});
  AddRun(p, "system\\allocable_", {"house", "road"});
  AddRun(p, "system\\cursor_", {"left", "left_disenable", "right", "right_disenable", "up", "up_disenable", "down",
                                "down_disenable"});
  AddRun(p, "system\\fortune_", {"extremely_good", "good", "bad", "extremely_bad", "paper"});
  AddRun(p, "system\\effect_fortune_", {"extremely_good", "good", "bad", "extremely_bad"});
  AddRun(p, "system\\title_", {"message", "logo"});
  p.push_back("system\\status_my_turn.png");
  AddRun(p, "system\\status_", kSeats);
  AddRun(p, "system\\status_color_", kSeats);
  AddRun(p, "system\\status_point_", kSeats);
  AddRun(p, "system\\status_", kCharacters);
  AddRun(p, "system\\status_", {"brown", "green", "red", "yellow", "blue", "curse"});
  AddRun(p, "system\\status_", {"special_card_on", "special_card_off", "road_on", "road_off"});
  AddRun(p, "system\\spell_", {"gauge", "meter", "meter_full"});
  AddRun(p, "system\\button_", {"on", "off", "red_on", "red_off", "yellow_on", "yellow_off", "action_on",
                                "action_off"});
  AddRun(p, "system\\button_", {"card", "card_over", "red", "red_over", "blue", "blue_over", "red_L", "red_L_over",
                                "blue_L", "blue_L_over"});
  // dice1.png to dice6.png, then dice1r.png to dice6r.png.
  for (int face = 1; face <= 6; ++face) p.push_back("system\\dice" + std::to_string(face) + ".png");
  for (int face = 1; face <= 6; ++face) p.push_back("system\\dice" + std::to_string(face) + "r.png");
  AddRun(p, "system\\logo_", {"pelnoa", "quirel"});
  AddRun(p, "system\\", {"not_usable", "effect_magic_circle", "sheet_gogyo", "band_menu", "band_window"});
  p.push_back("system1\\mode_select_band.png");
  AddRun(p, "system\\", {"select_card_waku", "vertex_mark"});
  // Divided pictures.
  AddRun(p, "system\\", {"port", "effect_bomb", "window_normal"});
  return p;
}

// Decodes every member of system.dat and system1.dat, keyed as "system\\name". A member that does
// not decode stays in the map with an empty Png, and its failure is reported in the first test
// that calls Pictures.
std::map<std::string, Png> DecodeAll() {
  std::map<std::string, Png> out;
  for (const char* directory : {"system", "system1"}) {
    AssetArchive archive(directory);
    EXPECT_TRUE(archive.ok()) << directory;
    // ReadAll's names carry no folder, so the folder is put in front to keep system and system1
    // apart.
    for (auto& [name, bytes] : archive.ReadAll()) {
      Png png;
      EXPECT_TRUE(DecodePng(bytes, &png)) << name;
      out[std::string(directory) + "\\" + name] = png;
    }
  }
  return out;
}

const std::map<std::string, Png>& Pictures() {
  // Decoded once per test process, on the first call, and shared by all the tests below.
  static const std::map<std::string, Png> pictures = DecodeAll();
  return pictures;
}

TEST(AssetPictures, TheArchivesHoldExactlyThePicturesTheGameLoads) {
  std::set<std::string> expected;
  // insert() reports a second listing of the same path as false.
  for (const std::string& path : GamePictures()) EXPECT_TRUE(expected.insert(path).second) << "listed twice: " << path;
  std::set<std::string> found;
  for (const auto& entry : Pictures()) found.insert(entry.first);
  // Checks both ways: every listed picture is in an archive, and every archive picture is listed.
  for (const std::string& path : expected) EXPECT_TRUE(found.count(path)) << "missing: " << path;
  for (const std::string& path : found) EXPECT_TRUE(expected.count(path)) << "not loaded by the game: " << path;
}

TEST(AssetPictures, EveryPictureIsEightBitRgbOrRgba) {
  // Grey with alpha would lose its alpha in the picture loader.
  for (const auto& [path, png] : Pictures()) {
    // PNG colour types 2 and 6 are truecolour without and with alpha; a depth of 8 means 8 bits a
    // channel.
    EXPECT_TRUE(png.colourType == 2 || png.colourType == 6) << path << " colour type " << png.colourType;
    EXPECT_EQ(png.bitDepth, 8) << path;
  }
}

// A picture's path with the width and height it must have.
struct Size {
  const char* path;
  int width, height;
};

TEST(AssetPictures, SizesFollowWhereTheScenesDrawThem) {
  // Grid sizes are cell counts times the cell side: port.png is 6 x 6 cells of 128, so 768 x 768.
  std::vector<Size> sizes = {
      // Divided pictures: exact grids.
      {"system\\port.png", 6 * 128, 6 * 128},
      {"system\\thief_tavi.png", 4 * 128, 128},
      {"system\\thief_orlen.png", 4 * 128, 128},
      {"system\\thief_kesme.png", 4 * 128, 128},
      {"system\\effect_bomb.png", 8 * 96, 2 * 96},
      {"system\\window_normal.png", 3 * 12, 3 * 12},
      // Drawn at (0, 0) over the whole screen.
      {"system1\\background_mode_select.png", 1024, 600},
      {"system\\background_setting.png", 1024, 600},
      {"system\\background_matching.png", 1024, 600},
      {"system\\background_victory.png", 1024, 600},
      {"system\\background_game_front.png", 1024, 600},
      {"system\\background_game_back.png", 1024, 600},
      {"system\\background_game_velmora.png", 1024, 600},
      {"system\\background_game_drask.png", 1024, 600},
      // A column per seat that scrolls and repeats every 1024 rows.
      {"system\\background_character_select_1P.png", 256, 1024},
      {"system\\background_character_select_4P.png", 256, 1024},
      {"system\\background_character_select_cursor.png", 256, 600},
      // The gauge: a meter of 12 x 200 inside its frame at (6, 257).
      {"system\\spell_meter.png", 12, 200},
      {"system\\spell_meter_full.png", 12, 200},
      {"system\\spell_gauge.png", 20, 212},
      // Cards fill the 80 x 128 hit box of a card button.
      {"system\\card_brick.png", 80, 128},
      {"system\\card_none.png", 80, 128},
      {"system\\card_port_break.png", 80, 128},
      {"system1\\card_change_energy.png", 80, 128},
  };
  // A listed picture that is absent stops the test, since the iterator cannot then be used.
  for (const Size& s : sizes) {
    auto it = Pictures().find(s.path);
    ASSERT_NE(it, Pictures().end()) << s.path;
    EXPECT_EQ(it->second.width, s.width) << s.path;
    EXPECT_EQ(it->second.height, s.height) << s.path;
  }
  // The character select shows 256 x 600 of a portrait from column 128.
  for (const std::string& c : kCharacters) {
    // Needs at least 384 columns, 128 skipped plus 256 shown, and 600 rows.
    const Png& portrait = Pictures().at("system\\chara_" + c + ".png");
    EXPECT_GE(portrait.width, 128 + 256) << c;
    EXPECT_GE(portrait.height, 600) << c;
  }
}

// Pixel alpha at (x, y).
int Alpha(const Png& png, int x, int y) { return png.rgba[(static_cast<size_t>(y) * png.width + x) * 4 + 3]; }

TEST(AssetPictures, PiecesDrawnOverOthersAreClearAroundTheirShape) {
  // The corners of hexagons, round chips, sprites and each cell of the
  // divided pictures must let what lies below show through.
  const char* sprites[] = {"system\\panel_brown.png", "system\\panel_desert.png", "system\\panel_jinja.png",
                           "system\\chip_8.png",      "system\\house_tavi.png",  "system\\icon_pesk.png",
                           "system\\dice6r.png",      "system\\gem_all.png",     "system\\chara_loume.png"};
  // Each sprite must be fully clear at its top-left and bottom-right corners and fully opaque at
  // its centre.
  for (const char* path : sprites) {
    const Png& png = Pictures().at(path);
    EXPECT_EQ(Alpha(png, 0, 0), 0) << path;
    // The corners are (0, 0) and (width - 1, height - 1); the centre uses integer halves.
    EXPECT_EQ(Alpha(png, png.width - 1, png.height - 1), 0) << path;
    EXPECT_EQ(Alpha(png, png.width / 2, png.height / 2), 255) << path;
  }
  // A sheet picture and the side of its square cells.
  struct Sheet {
    const char* path;
    int cell;
  };
  // At the sizes tested above, port.png gives 36 cells of 128 and thief_orlen.png gives 4 in a
  // row; each cell's top-left and bottom-right pixels must be clear.
  for (const Sheet& sheet : {Sheet{"system\\port.png", 128}, Sheet{"system\\thief_orlen.png", 128}}) {
    const Png& png = Pictures().at(sheet.path);
    // Steps by whole cells, so x + cell - 1 is the last pixel of the cell, for example 127 and 255
    // for the first two columns of port.png.
    for (int y = 0; y < png.height; y += sheet.cell) {
      for (int x = 0; x < png.width; x += sheet.cell) {
        EXPECT_EQ(Alpha(png, x, y), 0) << sheet.path << " cell at " << x << "," << y;
        EXPECT_EQ(Alpha(png, x + sheet.cell - 1, y + sheet.cell - 1), 0) << sheet.path;
      }
    }
  }
}

TEST(AssetPictures, WindowFrameStretchesEvenly) {
  // Pieces 1, 3, 4, 5 and 7 are stretched: they must not change along the
  // direction of the stretch, or the frame shows bands.
  const Png& png = Pictures().at("system\\window_normal.png");
  // Copies a pixel's four bytes so that whole pixels compare with EXPECT_EQ.
  auto pixel = [&](int x, int y) {
    const uint8_t* p = &png.rgba[(static_cast<size_t>(y) * png.width + x) * 4];
    return std::vector<uint8_t>(p, p + 4);
  };
  // The frame is 36 x 36 with 12-pixel pieces: columns 13 to 23 of every row must match column 12,
  // the first column of the middle third.
  for (int y = 0; y < 36; ++y) {
    for (int x = 13; x < 24; ++x) EXPECT_EQ(pixel(x, y), pixel(12, y)) << x << "," << y;
  }
  // Likewise, rows 13 to 23 of every column must match row 12.
  for (int x = 0; x < 36; ++x) {
    for (int y = 13; y < 24; ++y) EXPECT_EQ(pixel(x, y), pixel(x, 12)) << x << "," << y;
  }
}

TEST(AssetPictures, TheFiveEnergiesStandApartByColour) {
  // Panels and energy signs tell the five energies apart by colour: the
  // average colours of any two must lie well apart.
  for (const std::string& prefix : {std::string("system\\panel_"), std::string("system\\status_")}) {
    // One alpha-weighted mean colour per energy: each pixel counts in proportion to its alpha, so
    // clear pixels add nothing.
    std::vector<std::array<double, 3>> means;
    for (const std::string& colour : kColours) {
      // panel_brown.png, status_brown.png and so on: one picture per colour and prefix.
      const Png& png = Pictures().at(prefix + colour + ".png");
      std::array<double, 3> sum{};
      double weight = 0;
      for (size_t i = 0; i < png.rgba.size(); i += 4) {
        double a = png.rgba[i + 3] / 255.0;
        for (int c = 0; c < 3; ++c) sum[c] += png.rgba[i + c] * a;
        weight += a;
      }
      // Dividing by the summed alpha turns the sums into means; 100 pixels at alpha 255 and 100 at
      // 0 give a weight of 100.
      for (double& v : sum) v /= weight;
      means.push_back(sum);
    }
    // Each unordered pair is taken once, since b starts after a.
    for (size_t a = 0; a < means.size(); ++a) {
      for (size_t b = a + 1; b < means.size(); ++b) {
        double d = 0;
        for (int c = 0; c < 3; ++c) d += (means[a][c] - means[b][c]) * (means[a][c] - means[b][c]);
        // The squared distance must exceed 900, that is, the means lie more than 30 apart in RGB;
        // five colours give ten pairs for each prefix.
        EXPECT_GT(d, 30.0 * 30.0) << prefix << kColours[a] << " and " << kColours[b];
      }
    }
  }
}

}  // namespace
