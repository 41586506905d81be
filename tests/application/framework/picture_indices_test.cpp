/*
 * Ties each named picture index constant to the image file that ImageFileName gives for that
 * index. The table kNamedPictures pairs an index, often a constant plus an offset into a run, with
 * the expected game path, and a single test walks the table and compares path text. A constant
 * that is renamed or shifted, or an image table that is reordered, shows up as a mismatch that
 * reports the index. Paths use backslashes as the asset tables store them, including the files
 * under system1.
 */
#include "application/framework/picture_indices.h"

#include <gtest/gtest.h>

#include <string>

#include "application/framework/asset_tables.h"

namespace {

// Each name against the file the picture table loads at its index (the
// first picture of a run, at its first addend).
struct NamedPicture {
  // This is the picture table index under test, as passed to ImageFileName.
  int index;
  // This is the expected game path, with backslash separators.
  const char* file;
};

const NamedPicture kNamedPictures[] = {
    {kPicturePanelDesert, "system\\panel_desert.png"},
    {kPicturePanelWhite, "system\\panel_white.png"},
    {kPicturePanelElement, "system\\panel_brown.png"},
    {kPicturePanelProtagonist + 1, "system\\panel_jinja.png"},
    {kPictureChip + 2, "system\\chip_2.png"},
    {kPictureProtagonistShadow, "system\\thief_tavi_shadow.png"},
    {kPicturePort, "system\\port_brown.png"},
    {kPictureEnergyPop, "system\\pop_brown.png"},
    {kPictureGem, "system\\gem_brown.png"},
    {kPictureBypass, "system\\road_1P.png"},
    {kPictureSeatHouse, "system\\house_1P.png"},
    {kPicturePowerSpot + 1, "system\\house_tavi.png"},
    {kPictureHighPowerSpot + 1, "system\\city_tavi.png"},
    {kPictureBuyPowerSpot + 1, "system\\house_buy_tavi.png"},
    {kPictureBuyHighPowerSpot + 1, "system\\city_buy_tavi.png"},
    {kPictureFreeCorner, "system\\allocable_house.png"},
    {kPictureFreeEdge, "system\\allocable_road.png"},
    {kPictureCornerSign, "system\\vertex_mark.png"},
    {kPictureWhite, "system\\color_white.png"},
    {kPictureBlack, "system\\color_black.png"},
    {kPictureModeSelectBackground, "system1\\background_mode_select.png"},
    {kPictureCharacterCursor, "system\\background_character_select_cursor.png"},
    {kPictureCharacterColumn, "system\\background_character_select_1P.png"},
    {kPictureSettingBackground, "system\\background_setting.png"},
    {kPictureBuyBackground, "system\\background_buy.png"},
    {kPictureExchangeBackground, "system\\background_buy_resource.png"},
    {kPictureTradeBackground, "system\\background_trade.png"},
    {kPictureMatchingBackground, "system\\background_matching.png"},
    {kPictureVictoryBackground, "system\\background_victory.png"},
    {kPictureScoreBackground, "system\\background_result_score.png"},
    {kPictureDiceRecordBackground, "system\\background_result_dice.png"},
    {kPictureResultFront, "system\\front_result.png"},
    {kPictureScoreBlink, "system\\blink_result_score.png"},
    {kPictureDiceRecordBlink, "system\\blink_result_dice.png"},
    {kPictureGameFront, "system\\background_game_front.png"},
    {kPictureGameBackground, "system\\background_game_back.png"},
    {kPictureSpecialCardBadge, "system\\card_special.png"},
    {kPictureCard, "system\\card_none.png"},
    {kPictureBigCard, "system\\card_none_big.png"},
    {kPicturePortrait + 1, "system\\chara_tavi.png"},
    {kPictureCharacterIcon, "system\\icon_tavi.png"},
    {kPictureSkill + 1, "system\\skill_tavi.png"},
    {kPictureFortuneTitle, "system\\fortune_extremely_good.png"},
    {kPictureFortunePaper, "system\\fortune_paper.png"},
    {kPictureFortuneEffect, "system\\effect_fortune_extremely_good.png"},
    {kPictureTitleLogo, "system\\title_logo.png"},
    {kPictureLogos, "system\\logo_pelnoa.png"},
    {kPictureMagicCircle, "system\\effect_magic_circle.png"},
    {kPictureEnergy, "system\\resource_brick.png"},
    {kPictureCurseEnergy, "system\\resource_curse.png"},
    {kPictureTurnSign, "system\\status_my_turn.png"},
    {kPictureStatusFrame, "system\\status_1P.png"},
    {kPictureStatusColour, "system\\status_color_1P.png"},
    {kPicturePointBadge, "system\\status_point_1P.png"},
    {kPictureStatusEnergy, "system\\status_brown.png"},
    {kPictureStatusCurse, "system\\status_curse.png"},
    {kPictureSpecialCardOn, "system\\status_special_card_on.png"},
    {kPictureRoadOn, "system\\status_road_on.png"},
    {kPictureRoadOff, "system\\status_road_off.png"},
    {kPictureGaugeFrame, "system\\spell_gauge.png"},
    {kPictureGaugeMeter, "system\\spell_meter.png"},
    {kPictureGaugeMeterFull, "system\\spell_meter_full.png"},
    {kPictureArrowLeft, "system\\cursor_left.png"},
    {kPictureArrowLeftOff, "system\\cursor_left_disenable.png"},
    {kPictureArrowRight, "system\\cursor_right.png"},
    {kPictureArrowRightOff, "system\\cursor_right_disenable.png"},
    {kPictureButtonOver, "system\\button_on.png"},
    {kPictureButton, "system\\button_off.png"},
    {kPictureRedButtonOver, "system\\button_red_on.png"},
    {kPictureRedButton, "system\\button_red_off.png"},
    {kPictureReleaseButtonOver, "system\\button_on.png"},
    {kPictureReleaseButton, "system\\button_off.png"},
    {kPictureCardButton, "system\\button_card.png"},
    {kPictureCardButtonOver, "system\\button_card_over.png"},
    {kPictureStartButton, "system\\button_red.png"},
    {kPictureStartButtonOver, "system\\button_red_over.png"},
    {kPictureNextButton, "system\\button_blue.png"},
    {kPictureNextButtonOver, "system\\button_blue_over.png"},
    {kPictureBackButton, "system\\button_blue_L.png"},
    {kPictureBackButtonOver, "system\\button_blue_L_over.png"},
    {kPictureDie + 1, "system\\dice1.png"},
    {kPictureDieLit + 1, "system\\dice1r.png"},
    {kPictureNotUsable, "system\\not_usable.png"},
    {kPictureElementSheet, "system\\sheet_gogyo.png"},
    {kPictureMenuBand, "system\\band_menu.png"},
    {kPictureWindowBand, "system\\band_window.png"},
    {kPictureModeSelectBand, "system1\\mode_select_band.png"},
    {kPictureCardPreviewFrame, "system\\select_card_waku.png"},
};

TEST(PictureIndices, EachNameIsThePictureOfItsFile) {
  // Every entry is checked, and a failure reports the index rather than the constant's name.
  for (const NamedPicture& named : kNamedPictures) {
    // A null result means that no file is loaded at this index.
    const char* file = ImageFileName(named.index);
    // The ASSERT ends this case before a null pointer can reach std::string, which the language
    // does not allow.
    ASSERT_NE(file, nullptr) << named.index;
    // The path is converted to std::string so that the paths compare by text, not by address.
    EXPECT_EQ(std::string(file), named.file) << named.index;
  }
}

}  // namespace
