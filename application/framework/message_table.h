// The game's user-interface texts by slot number (see message_table.cpp).
#pragma once

constexpr int kMessageSlotCount = 150;
constexpr int kMessageSlotUnits = 55;
constexpr int kCharacterNameBase = 12;
constexpr int kCharacterEpithetBase = 19;

// The slot's zero-terminated text; an empty text for a slot outside the
// table.
const char16_t* Message(int slot);
