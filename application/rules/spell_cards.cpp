/*
 * Turns a chosen card into state changes and the next phase of the game scene, and carries out
 * each card's effect. UseCard prepares a kind after its cut-in. Several kinds reuse targetPlayer
 * as a count, a seat or an element, so its meaning depends on the card in use. The dice effects
 * only append to the preset list through AppendPresetDie.
 */
#include "application/rules/spell_cards.h"

#include "application/rules/dice.h"
#include "application/rules/game_phases.h"
#include "application/rules/placement.h"
#include "runtime/runtime.h"

namespace {

// Character 1..6 to its skill's card kind.
constexpr int kSkillKinds[] = {0, kCardVictory, kCardPlenty, kCardChangeElement, kCardSamurai, kCardCoverUp,
                               kCardRoadBreak};
constexpr int kPlentyPicks = 2;
constexpr int kRoadBuildingBypasses = 2;
constexpr int kMiracleRolls = 4;

}  // namespace

int SkillKindForCharacter(int character) {
  // Entry 0 fills the unused index, so character k reads kSkillKinds[k].
  return character >= 1 && character <= 6 ? kSkillKinds[character] : 0;
}

int DealCard(GameState& game, int seat) {
  if (game.deck.empty() || !IsSeat(seat)) return -1;
  // Cards leave from the back of the deck.
  const int kind = game.deck.back();
  game.deck.pop_back();
  game.players[seat].GainCard(kind);
  return kind;
}

int UseChosenCard(GameState& game, int seat, int kind) {
  // The special count rises only for a valid seat; the card becomes the one in use regardless.
  if (IsSeat(seat) && kind == game.specialCardKind) ++game.players[seat].specialCount;
  game.cardInUse = kind;
  return kPhaseCardCutIn;
}

int UseCard(GameState& game, int kind) {
  const int seat = game.currentSeat;
  switch (kind) {
    case kCardKnight:
      return kPhaseMoveProtagonist;
    case kCardPlenty:
      game.targetPlayer = kPlentyPicks;  // a count: the picks left
      return kPhasePlenty;
    case kCardRoadBuilding:
      game.targetPlayer = kRoadBuildingBypasses;  // a count: the bypasses left
      FindBypasses(game, seat);
      return kPhaseRoadBuilding;
    case kCardMonopoly:
      return kPhaseMonopoly;
    case kCardVictory:
      return kPhaseVictoryCard;
    case kCardMiracle:
      TrimPresetDice(game.presetDice, kMiracleRolls);
      return kPhaseMiracle;
    case kCardCurse:
      return kPhaseCurse;
    case kCardRoadBreak:
      // Without any breakable bypass the card ends at once, with its edge candidates cleared.
      if (FindBreakableBypasses(game, seat) == 0) {
        ClearEdgeCandidates(game);
        return kPhaseBackToAction;
      }
      return kPhaseRoadBreak;
    case kCardCoverUp:
      game.targetPlayer = 1;  // a count: the rolls left to set
      TrimPresetDice(game.presetDice, 1);
      return kPhaseCoverUp;
    case kCardSamurai:
      game.targetPlayer = 0;  // a seat: the search for discarders starts at the first
      return kPhaseSamurai;
    case kCardChangeElement:
      return kPhaseChangeElement;
    case kCardPortBreak:
      if (FindBreakablePorts(game, seat) == 0) {
        // Takes the same shortcut as road break, clearing corner candidates instead.
        ClearCornerCandidates(game);
        return kPhaseBackToAction;
      }
      return kPhasePortBreak;
    case kCardChangeEnergy:
      GatherForChangeEnergy(game);
      return kPhaseChangeEnergy;
    default:
      // Element cards are taken as consecutive kinds: kCardElementEarth + 2 gives element 2.
      if (kind >= kCardElementEarth && kind <= kCardElementWater) {
        game.targetPlayer = kind - kCardElementEarth;  // an element: the one a chosen panel takes
        FindElementPanels(game, game.targetPlayer);
        return kPhaseElementPanel;
      }
      return kPhaseBackToAction;
  }
}

void GainChosenEnergy(GameState& game, int element) {
  if (!IsElement(element)) return;
  PlayerStatus& p = game.players[game.currentSeat];
  ++p.energy[element];
  ++p.gainedTotal;
}

int Monopoly(GameState& game, int element) {
  if (!IsElement(element)) return 0;
  // The energy only changes hands: nothing is discarded, so the victims'
  // lost totals (a row of the result screen) stay as they are.
  int gathered = 0;
  for (int seat = 0; seat < game.playerCount; ++seat) {
    if (seat == game.currentSeat) continue;
    int& held = game.players[seat].energy[element];
    gathered += held;
    held = 0;
  }
  PlayerStatus& p = game.players[game.currentSeat];
  p.energy[element] += gathered;
  if (gathered > 0) p.gainedTotal += gathered;
  return gathered;
}

void CoverUp(GameState& game, int face1, int face2) {
  AppendPresetDie(game.presetDice, face2);
  AppendPresetDie(game.presetDice, face1);
}

void Miracle(GameState& game, int face) {
  // Each roll takes two dice, so four rolls append the face eight times.
  for (int k = 0; k < 2 * kMiracleRolls; ++k) AppendPresetDie(game.presetDice, face);
}

std::vector<int> PresetByCount(GameState& game) {
  std::vector<int> faces;
  for (int k = 0; k < game.playerCountCopy; ++k) {
    // A face from 1 to kDieFaces, appended twice to make a double; the loop runs playerCountCopy
    // times.
    const int face = GetRandom(kDieFaces - 1) + 1;
    AppendPresetDie(game.presetDice, face);
    AppendPresetDie(game.presetDice, face);
    faces.push_back(face);
  }
  return faces;
}

void EnergyGift(GameState& game, int element) {
  game.presetDice.clear();
  // Unlike GainChosenEnergy, the gift does not raise gainedTotal.
  if (IsElement(element)) ++game.players[game.currentSeat].energy[element];
}

void Curse(GameState& game) {
  for (int seat = 0; seat < game.playerCount; ++seat) {
    // The current seat gets no curse, and the sound is queued once for the whole card.
    if (seat != game.currentSeat) ++game.players[seat].curseEnergy;
  }
  game.sounds.push_back(kSoundFortuneGreatBad);
}

void GatherForChangeEnergy(GameState& game) {
  PlayerStatus& p = game.players[game.currentSeat];
  // The total is read before the energies are zeroed; in the other order the count would be 0.
  game.targetPlayer = p.EnergyTotal();  // a count: the units left to hand out
  p.energy.fill(0);
}
