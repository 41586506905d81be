/*
 * Defines the tables the picture painters share: five energies, a curse colour, four seats, six
 * characters, three protagonist kinds and nineteen spell cards. The painters loop over these
 * arrays, build file names from their words and take colours and signs from them. Some painters
 * index energies by position, so the order of entries matters.
 */
#include "tools/assetgen/palette.h"

namespace assetgen {

// Order sets position: the mode-select orbs and the five-point cycle both draw kEnergies[i] at
// their i-th point, starting from the top.
const std::array<Energy, 5> kEnergies = {{
    {"brown", "brick", "土", "土エネルギー", {0.62, 0.40, 0.20}},
    {"green", "lumber", "木", "木エネルギー", {0.22, 0.62, 0.25}},
    {"red", "wool", "火", "火エネルギー", {0.88, 0.22, 0.16}},
    {"yellow", "grain", "金", "金エネルギー", {0.93, 0.78, 0.16}},
    {"blue", "iron", "水", "水エネルギー", {0.18, 0.45, 0.88}},
}};

const Colour kCurseColour{0.45, 0.18, 0.55};

// Each label becomes part of file names such as status_1P.png.
const std::array<Seat, 4> kSeats = {{
    {"1P", {0.20, 0.42, 0.95}},
    {"2P", {0.90, 0.20, 0.22}},
    {"3P", {0.18, 0.70, 0.30}},
    {"4P", {0.96, 0.80, 0.12}},
}};

const std::array<Character, 6> kCharacters = {{
    {"tavi", "タヴィ", "T", "勝利への道", {1.00, 0.55, 0.15}},
    {"hollin", "ホリン", "H", "気の錬成", {0.93, 0.40, 0.65}},
    {"loume", "ルーメ", "L", "属性転換", {0.25, 0.75, 0.90}},
    {"ydris", "イドリス", "Y", "エネルギー削り", {0.58, 0.40, 0.88}},
    {"varda", "ヴァルダ", "V", "ダイス支配", {0.78, 0.12, 0.30}},
    {"pesk", "ペスク", "P", "バイパス破壊", {0.50, 0.75, 0.18}},
}};

const std::array<Protagonist, 3> kProtagonists = {{
    {"jinja", "tavi", "倍", {0.95, 0.70, 0.15}},
    {"orlen", "orlen", "盗", {0.55, 0.30, 0.75}},
    {"kesme", "kesme", "運", {0.10, 0.65, 0.60}},
}};

// Card texts break lines with newline escapes. Entry 0 has empty text, and only the last card
// lives in system1.
const std::array<SpellCard, 19> kSpellCards = {{
    {"none", "system", "なし", ""},
    {"knight", "system", "ナイト", "シュジンコウを\n好きなパネルへ\n移動させる"},
    {"plenty", "system", "豊作", "好きなエネルギーを\n2つ得る"},
    {"road_building", "system", "街道建設", "バイパスを\n2つ設置する"},
    {"monopoly", "system", "独占", "選んだ属性の\nエネルギーを\n全員から集める"},
    {"victory", "system", "勝利点", "勝利点を\n1ポイント得る"},
    {"miracle", "system", "奇跡", "1巡のあいだ\n同じダイスの目が\n出続ける"},
    {"curse", "system", "呪い", "呪いエネルギーを\n他のプレイヤーに\n与える"},
    {"element_brown", "system", "土の加護", "パネルを\n土属性に変える"},
    {"element_green", "system", "木の加護", "パネルを\n木属性に変える"},
    {"element_red", "system", "火の加護", "パネルを\n火属性に変える"},
    {"element_yellow", "system", "金の加護", "パネルを\n金属性に変える"},
    {"element_blue", "system", "水の加護", "パネルを\n水属性に変える"},
    {"road_break", "system", "道くずし", "選んだバイパスを\n破壊する"},
    {"cover_up", "system", "イカサマ", "次にふるダイスの目を\n操作できる"},
    {"samurai", "system", "サムライ", "他のプレイヤーは\nエネルギーを\n残り3まで捨てる"},
    {"change_element", "system", "属性変更", "パネルの属性を\n変える"},
    {"port_break", "system", "変換器破壊", "選んだ変換器を\n破壊する"},
    {"change_energy", "system1", "エネルギー変換", "持っているエネルギーを\n全て好きなものに\n変える"},
}};

}  // namespace assetgen
