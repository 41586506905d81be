/*
 * Converts the set-up data into a rule set-up and starts the shared game state from it, then keeps
 * the derived values and energy tokens current. Start lays out the board, resets every player with
 * this machine's seat, places each status panel relative to that seat, clears the tokens and
 * derives trade rates. RefreshRates and RecountBuildings recompute from the owned board corners.
 * LaunchEnergyToken fills a free token slot, and UpdateTokens credits a token's element to its
 * seat when it arrives.
 */
#include "application/game/game_state.h"

#include "runtime/runtime.h"

namespace {

// A token flies to this point of its player's status panel.
constexpr int kTokenTargetDx = 200;
constexpr int kTokenTargetDy = 50;
constexpr int kTokenDelayDraw = 20;

// Status-panel corners by screen position: my own panel is always bottom
// left, the others follow clockwise.
constexpr int kPanelPositions[kSeatCount][2] = {{0, 450}, {0, 0}, {624, 0}, {624, 520}};

}  // namespace

GameRulesSetup GameRulesSetup::FromGameSetup(const GameSetupData& from, const std::vector<int>& deck) {
  GameRulesSetup setup;
  for (int i = 0; i < kCellCount; ++i) {
    setup.board.kinds[i] = from.boardKinds[i];
    setup.board.chips[i] = from.boardChips[i];
  }
  for (int c = 0; c < kCornerCount; ++c) setup.board.cornerPorts[c] = from.cornerPorts[c];
  setup.board.protagonistKind = from.protagonistKind;
  for (int r = 0; r < kRuleSwitchCount; ++r) setup.rules[r] = from.ruleSwitches[r] != 0;
  for (int s = 0; s < kSeatCount; ++s) setup.characters[s] = from.seatCharacters[s];
  setup.firstSeat = from.firstSeat;
  setup.specialCardKind = from.specialCardKind;
  setup.deck = deck;
  return setup;
}

void GameState::Start(const GameRulesSetup& setup, int seat) {
  board.Layout(setup.board);
  rules = setup.rules;
  characters = setup.characters;
  protagonistKind = setup.board.protagonistKind;
  specialCardKind = setup.specialCardKind;
  firstSeat = IsSeat(setup.firstSeat) ? setup.firstSeat : 0;
  deck = setup.deck;
  mySeat = seat;
  currentSeat = firstSeat;
  for (int i = 0; i < kSeatCount; ++i) {
    players[i].Reset();
    players[i].seatIndex = i;
    players[i].mySeat = seat;
    players[i].currentSeat = currentSeat;
    // Rotates the seats so that this machine's seat gets position 0, bottom left. With seat 2,
    // seat 2 maps to 0 and seat 3 to 1.
    const int position = (i - seat + kSeatCount) % kSeatCount;
    players[i].panelX = kPanelPositions[position][0];
    players[i].panelY = kPanelPositions[position][1];
  }
  for (EnergyToken& token : tokens) token.Reset();
  RefreshRates();
}

void GameState::RefreshRates() {
  // Every rate starts plain. Each owned corner's port then replaces its owner's rate: an element
  // port for that element only, a general port through generalRate.
  for (PlayerStatus& p : players) {
    p.rates.fill(kPlainRate);
    p.generalRate = kPlainRate;
  }
  for (const BoardCorner& corner : board.corners) {
    if (!IsSeat(corner.owner)) continue;
    PlayerStatus& p = players[corner.owner];
    if (IsElement(corner.portKind)) p.rates[corner.portKind] = kElementPortRate;
    if (corner.portKind == kPortGeneral) p.generalRate = kGeneralPortRate;
  }
}

void GameState::RecountBuildings() {
  for (PlayerStatus& p : players) {
    p.powerSpots = 0;
    p.highPowerSpots = 0;
  }
  for (const BoardCorner& corner : board.corners) {
    if (!IsSeat(corner.owner)) continue;
    if (corner.level == kLevelPowerSpot) ++players[corner.owner].powerSpots;
    if (corner.level == kLevelHighPowerSpot) ++players[corner.owner].highPowerSpots;
  }
}

void GameState::LaunchEnergyToken(int seat, int x, int y, int element) {
  if (!IsSeat(seat)) return;
  // Takes the first disabled slot; when every slot is in use, nothing is launched and no energy is
  // credited.
  for (EnergyToken& token : tokens) {
    if (token.enabled) continue;
    token.Reset();
    token.enabled = true;
    token.posX = static_cast<float>(x);
    token.groundY = static_cast<float>(y);
    token.drawY = token.groundY;
    // This is a random delay before launch, counted down by one each frame in the waiting state.
    token.t = static_cast<float>(GetRandom(kTokenDelayDraw));
    token.state = EnergyToken::kWaiting;
    token.targetX = static_cast<float>(players[seat].panelX + kTokenTargetDx);
    token.targetY = static_cast<float>(players[seat].panelY + kTokenTargetDy);
    token.element = element;
    token.seat = seat;
    return;
  }
}

void GameState::UpdateTokens() {
  for (EnergyToken& token : tokens) {
    // Update returns true only in the arrival frame, so each token credits one unit once. A token
    // with an invalid element or seat arrives without any credit.
    if (!token.Update(sounds)) continue;
    if (!IsElement(token.element) || !IsSeat(token.seat)) continue;
    PlayerStatus& p = players[token.seat];
    ++p.energy[token.element];
    ++p.gainedTotal;
  }
}

bool GameState::TokensLanded() const {
  for (const EnergyToken& token : tokens) {
    // A token counts as landed once it is disabled or back to idle; an idle token disables itself
    // on its next Update.
    if (token.enabled && token.state != EnergyToken::kIdle) return false;
  }
  return true;
}
