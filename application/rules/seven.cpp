/*
 * Carries out the losses of a roll of 7, of the samurai and of the protagonist's theft. The
 * discarder searches only name the next seat from a given one, so the caller discards through
 * DiscardUnit and then searches again. A theft goes from TheftVictims to a chosen victim, then a
 * random held element, then StealUnit.
 */
#include "application/rules/seven.h"

#include <cmath>

#include "runtime/runtime.h"

namespace {

// A uniform pick from a list; the list is never empty here.
int PickFrom(const std::vector<int>& items) {
  // The list must not be empty, or the bound passed is -1.
  return items[static_cast<size_t>(GetRandom(static_cast<int>(items.size()) - 1))];
}

}  // namespace

int SevenKeepTarget(int total) {
  if (total < kSevenDiscardFrom) return total;
  // From 8 on the target is half, rounded up: 9 keeps ceil(4.5) = 5 and so discards 4, while 8
  // keeps 4.
  return static_cast<int>(std::ceil(static_cast<float>(total) * 0.5f));
}

int NextSevenDiscarder(const GameState& game, int from) {
  for (int seat = from < 0 ? 0 : from; seat < game.playerCount; ++seat) {
    const int total = game.players[seat].DiscardTotal();
    // Below 8 the target equals the total, so only seats holding 8 or more are ever named; a
    // negative from starts at seat 0.
    if (total > SevenKeepTarget(total)) return seat;
  }
  return -1;
}

int NextSamuraiDiscarder(const GameState& game, int from) {
  for (int seat = from < 0 ? 0 : from; seat < game.playerCount; ++seat) {
    // Unlike after a 7, the player who used the samurai never discards.
    if (seat == game.currentSeat) continue;
    if (game.players[seat].DiscardTotal() > kSamuraiKeep) return seat;
  }
  return -1;
}

bool DiscardUnit(GameState& game, int seat, int item) {
  if (!IsSeat(seat)) return false;
  PlayerStatus& p = game.players[seat];
  if (IsElement(item)) {
    if (p.energy[item] <= 0) return false;
    --p.energy[item];
    ++p.lostTotal;
    game.sounds.push_back(kSoundDiscard);
    return true;
  }
  // Curse energy leaves without a lost count or a sound, unlike an element.
  if (item == kCurseItem && p.curseEnergy > 0) {
    --p.curseEnergy;
    return true;
  }
  return false;
}

int CpuDiscardChoice(const PlayerStatus& player) {
  if (player.curseEnergy > 0) return kCurseItem;
  std::vector<int> held;
  for (int e = 0; e < kElementCount; ++e) {
    if (player.energy[e] > 0) held.push_back(e);
  }
  return held.empty() ? -1 : PickFrom(held);
}

std::vector<int> TheftVictims(const GameState& game) {
  std::vector<int> victims;
  const int cell = game.board.ProtagonistCell();
  if (cell < 0) return victims;
  for (int seat = 0; seat < game.playerCount; ++seat) {
    if (seat == game.currentSeat || game.players[seat].EnergyTotal() < 1) continue;
    // The break lists a seat once even when it owns several corners of the cell.
    for (const CornerSlot& slot : game.board.cells[cell].slots) {
      if (slot.owner == seat) {
        victims.push_back(seat);
        break;
      }
    }
  }
  return victims;
}

bool TheftFollowsMove(const GameState& game) {
  // The knight brings a theft whatever the protagonist kind; without a card only the thief
  // protagonist does.
  return (game.cardInUse == kCardNone && game.protagonistKind == kProtagonistThief) || game.cardInUse == kCardKnight;
}

bool NobodyElseHoldsEnergy(const GameState& game) {
  for (int seat = 0; seat < game.playerCount; ++seat) {
    if (seat != game.currentSeat && game.players[seat].EnergyTotal() > 0) return false;
  }
  return true;
}

int RandomHeldElement(const PlayerStatus& victim) {
  std::vector<int> held;
  for (int e = 0; e < kElementCount; ++e) {
    if (victim.energy[e] > 0) held.push_back(e);
  }
  return held.empty() ? -1 : PickFrom(held);
}

int CpuChooseVictim(const GameState& game) {
  const std::vector<int> victims = TheftVictims(game);
  return victims.empty() ? kNobody : PickFrom(victims);
}

int StealUnit(GameState& game, int thief, int victim, int element) {
  if (!IsSeat(thief) || !IsSeat(victim) || !IsElement(element)) return -1;
  PlayerStatus& from = game.players[victim];
  if (from.energy[element] <= 0) return -1;
  --from.energy[element];
  // The victim's loss and the thief's gain are both counted in their totals.
  ++from.lostTotal;
  game.sounds.push_back(kSoundDiscard);
  PlayerStatus& to = game.players[thief];
  ++to.energy[element];
  ++to.gainedTotal;
  return element;
}
