/*
 * Turns a dice sum into energy tokens. The cells whose chip equals the sum are found, and each
 * seat's share is the sum of its slot levels there. The share is then changed by the protagonist
 * on the cell, either under the plain rule or under a drawn fortune, and launched as tokens.
 * MarkProtagonistHit records whether the protagonist's cell was rolled.
 */
#include "application/rules/production.h"

#include "runtime/runtime.h"

namespace {

constexpr int kFortuneDraw = 99;
constexpr int kGreatGoodBelow = 35;
constexpr int kGoodBelow = 70;
constexpr int kBadBelow = 80;
constexpr int kGreatGoodFactor = 3;

struct SeatShare {
  int levels = 0;
  int corners = 0;
};

SeatShare ShareOf(const BoardCell& cell, int seat) {
  SeatShare share;
  for (const CornerSlot& slot : cell.slots) {
    // Only the seat's slots with a positive level count; the corner count feeds the good fortune.
    if (slot.owner != seat || slot.level <= 0) continue;
    share.levels += slot.level;
    ++share.corners;
  }
  return share;
}

void Launch(GameState& game, const BoardCell& cell, int seat, int amount) {
  for (int k = 0; k < amount; ++k) game.LaunchEnergyToken(seat, cell.x, cell.y, cell.kind);
}

}  // namespace

int FortuneForDraw(int draw) {
  if (draw < kGreatGoodBelow) return kFortuneGreatGood;
  if (draw < kGoodBelow) return kFortuneGood;
  if (draw < kBadBelow) return kFortuneBad;
  return kFortuneGreatBad;
}

int DrawFortune() { return FortuneForDraw(GetRandom(kFortuneDraw)); }

int MarkProtagonistHit(GameState& game, int sum) {
  int hit = -1;
  for (int i = 0; i < kCellCount; ++i) {
    BoardCell& cell = game.board.cells[i];
    cell.highlight = false;
    // Highlights are cleared on every cell; if several protagonist cells carry the sum, the last
    // one wins.
    if (cell.protagonist != 0 && cell.chip == sum) hit = i;
  }
  game.protagonistHit = hit >= 0;
  return hit;
}

int PlainYield(const GameState& game, int cellIndex, int seat) {
  const BoardCell& cell = game.board.cells[cellIndex];
  int n = ShareOf(cell, seat).levels;
  if (cell.protagonist == kProtagonistThief) n = 0;
  if (cell.protagonist == kProtagonistDouble) n *= 2;
  return n;
}

void Produce(GameState& game, int sum) {
  for (const BoardCell& cell : game.board.cells) {
    // Inactive cells and the panel without element produce nothing.
    if (cell.chip != sum || cell.kind == kPanelNoElement || !cell.active) continue;
    for (int seat = 0; seat < game.playerCount; ++seat) {
      const int n = PlainYield(game, static_cast<int>(&cell - game.board.cells.data()), seat);
      if (IsElement(cell.kind)) Launch(game, cell, seat, n);
    }
  }
}

int FortuneYield(const GameState& game, int cellIndex, int seat, int fortune) {
  const BoardCell& cell = game.board.cells[cellIndex];
  const SeatShare share = ShareOf(cell, seat);
  const int levels = cell.protagonist == kProtagonistThief ? 0 : share.levels;
  const bool present = cell.protagonist != 0;
  switch (fortune) {
    case kFortuneGreatGood:
      // Example: a level 1 and a level 2 slot give levels 3 and corners 2. With a protagonist
      // present, great good gives 9 and good gives 5; the bad fortunes give 0. Without one, each
      // fortune gives 3.
      return present ? levels * kGreatGoodFactor : levels;
    case kFortuneGood:
      // With the thief present, levels are 0, so good still pays the corner count.
      return present ? levels + share.corners : levels;
    case kFortuneBad:
      return present ? 0 : levels;
    default:
      return present ? 0 : levels;
  }
}

void ProduceFortune(GameState& game, int sum, int fortune) {
  for (int i = 0; i < kCellCount; ++i) {
    const BoardCell& cell = game.board.cells[i];
    if (cell.chip != sum || !cell.active) continue;
    const bool present = cell.protagonist != 0;
    for (int seat = 0; seat < game.playerCount; ++seat) {
      // A seat with no corner at the cell is skipped, so great bad strikes only seats with a
      // corner there.
      if (ShareOf(cell, seat).corners == 0) continue;
      if (fortune == kFortuneGreatBad && present) {
        // Everyone at the protagonist's cell loses the five energies; the
        // curse energy stays.
        PlayerStatus& p = game.players[seat];
        for (int e = 0; e < kElementCount; ++e) {
          p.LoseAll(e);
          // A discard sound is queued for each element, whether or not any energy was lost.
          game.sounds.push_back(kSoundDiscard);
        }
        continue;
      }
      if (IsElement(cell.kind)) Launch(game, cell, seat, FortuneYield(game, i, seat, fortune));
    }
  }
}
