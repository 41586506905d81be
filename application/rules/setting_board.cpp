#include "application/rules/setting_board.h"

#include <utility>
#include <vector>

#include "runtime/runtime.h"

namespace {

constexpr int kElements = 5;
constexpr int kPanelInactive = 8;

// Swaps each eligible cell's value with an eligible cell drawn at random.
// The draw is uniform over the eligible cells, as drawing from all cells
// until one is eligible would be, but it never has to try again.
template <typename Eligible>
void ShuffleCells(int (&values)[kBoardCells], Eligible eligible) {
  std::vector<int> cells;
  for (int i = 0; i < kBoardCells; ++i) {
    if (eligible(i)) cells.push_back(i);
  }
  if (cells.empty()) return;
  const int last = static_cast<int>(cells.size()) - 1;
  for (int i : cells) {
    const int j = cells[GetRandom(last)];
    std::swap(values[i], values[j]);
  }
}

}  // namespace

bool IsPanelKind(int value) {
  return (value >= 0 && value < kElements) || value == kPanelCentre || value == kPanelInactive || value == kPanelNone;
}

bool IsNumberChip(int value) { return value == kChipNone || (value >= kChipMin && value <= kChipMax); }

int NextCellElement(int kind) {
  if (kind == kPanelCentre) return kind;
  const int next = kind + 1;
  return next == kElements ? 0 : next;
}

void ShufflePanels(GameSetupData& setup) {
  // The eligible cells are fixed before the first swap: swaps never move a
  // kind onto or off the border.
  ShuffleCells(setup.boardKinds, [&](int i) { return setup.boardKinds[i] != kPanelNone; });
  MoveChipSevenToStartPanel(setup);
}

void ShuffleChips(GameSetupData& setup) {
  ShuffleCells(setup.boardChips, [&](int i) { return setup.boardChips[i] != kChipNone; });
  MoveChipSevenToStartPanel(setup);
}

void MoveChipSevenToStartPanel(GameSetupData& setup) {
  for (int c = 0; c < kBoardCells; ++c) {
    if (setup.boardKinds[c] != kPanelCentre) continue;
    for (int k = 0; k < kBoardCells; ++k) {
      if (setup.boardChips[k] == kChipStart) std::swap(setup.boardChips[k], setup.boardChips[c]);
    }
  }
}

std::array<int, kBoardTransferValues> BoardTransferValues(const GameSetupData& setup) {
  std::array<int, kBoardTransferValues> values{};
  for (int i = 0; i < kBoardCells; ++i) {
    values[i] = setup.boardKinds[i];
    values[kBoardCells + i] = setup.boardChips[i];
  }
  return values;
}

bool ApplyBoardTransfer(const int* values, size_t count, GameSetupData& setup) {
  if (values == nullptr || count < static_cast<size_t>(kBoardTransferValues)) return false;
  for (int i = 0; i < kBoardCells; ++i) {
    if (!IsPanelKind(values[i]) || !IsNumberChip(values[kBoardCells + i])) return false;
  }
  for (int i = 0; i < kBoardCells; ++i) {
    setup.boardKinds[i] = values[i];
    setup.boardChips[i] = values[kBoardCells + i];
  }
  return true;
}
