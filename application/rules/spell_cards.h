// Spell cards and the character skills that use their effects: dealing a
// bought card, using a chosen card, the preparation of each kind and the
// effects that add energy, preset the dice, take from the other players or
// change the board. The game scene runs each step in its phase and writes
// its command; these functions change the state and return the next phase.
#pragma once

#include "application/rules/game_state.h"

// The skill of each character 1..6 as the spell-card kind it plays; 0 for
// any other character.
int SkillKindForCharacter(int character);

// Deals the deck's last card into the seat's hand; an empty deck deals
// nothing. Returns the kind dealt or -1.
int DealCard(GameState& game, int seat);

// A card taken from the hand: counts towards the special award when it is
// of the special kind and becomes the card in use. Returns the cut-in phase.
int UseChosenCard(GameState& game, int seat, int kind);

// The preparation of a kind when its cut-in has ended: the card argument
// (targetPlayer), the candidates, the preset dice. Returns the next phase.
int UseCard(GameState& game, int kind);

// Plenty and change energy: one unit of the element to the current seat.
void GainChosenEnergy(GameState& game, int element);
// Monopoly: every other seat's energy of the element goes to the current
// seat. Returns the amount gathered.
int Monopoly(GameState& game, int element);
// Cover up: the two chosen faces are appended, face 2 first.
void CoverUp(GameState& game, int face1, int face2);
// Miracle: four rolls of the one face v (appended eight times).
void Miracle(GameState& game, int face);
// Preset by count: a roll of doubles of a random face for each player; the
// faces drawn are returned in order.
std::vector<int> PresetByCount(GameState& game);
// Energy gift: the preset list is emptied and the current seat gains one
// unit of the element.
void EnergyGift(GameState& game, int element);
// Curse: every other seat gains one curse energy.
void Curse(GameState& game);
// Change energy's preparation: the current seat's five energies are summed
// into the card argument and set to 0.
void GatherForChangeEnergy(GameState& game);
