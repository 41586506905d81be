// The names and colours that the pictures share: the five energies, the four
// seats, the six characters, the protagonist kinds and the spell cards.
#pragma once

#include <array>
#include <string>

#include "tools/assetgen/canvas.h"

namespace assetgen {

struct Energy {
  const char* colourName;  // file-name word: "brown", "green" ...
  const char* cardName;    // file-name word of its energy card: "brick" ...
  const char* kanji;       // the element: 土 木 火 金 水
  const char* label;       // its energy's name
  Colour colour;
};

// In element order 0-4: earth, wood, fire, metal, water.
extern const std::array<Energy, 5> kEnergies;
extern const Colour kCurseColour;

struct Seat {
  const char* label;  // "1P" ...
  Colour colour;
};

extern const std::array<Seat, 4> kSeats;

struct Character {
  const char* file;  // file-name word: "tavi" ...
  const char* name;  // katakana name
  const char* initial;
  const char* skill;  // the name of the character's skill
  Colour colour;
};

// Characters 1-6 at indices 0-5.
extern const std::array<Character, 6> kCharacters;

struct Protagonist {
  const char* panelFile;  // "jinja" ...
  const char* sheetFile;  // "tavi" ...
  const char* mark;       // what the piece does to its panel, in one character
  Colour colour;
};

// Protagonist kinds 1-3 at indices 0-2.
extern const std::array<Protagonist, 3> kProtagonists;

struct SpellCard {
  const char* file;  // "knight" ...
  const char* directory;
  const char* name;
  const char* text;  // what it does, for the large card
};

// Spell-card kinds 0-18.
extern const std::array<SpellCard, 19> kSpellCards;

}  // namespace assetgen
