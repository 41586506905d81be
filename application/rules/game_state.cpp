/*
 * Copies the front end's set-up into the rules' own form and keeps the parts of GameState that are
 * derived from the board in step with it. Start lays the board out, seats the four players and
 * places each status panel by where its seat sits relative to this machine, then sets the rates.
 * RefreshRates and RecountBuildings rebuild their counts from scratch out of the corners' owners,
 * ports and levels, so either can be called after any change. Energy tokens take idle missile
 * slots and credit their player only when UpdateTokens finds them landed.
 */
#include "application/rules/game_state.h"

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
  // A first seat out of range falls back to seat 0, so currentSeat always starts on a real seat.
  firstSeat = IsSeat(setup.firstSeat) ? setup.firstSeat : 0;
  deck = setup.deck;
  mySeat = seat;
  currentSeat = firstSeat;
  for (int i = 0; i < kSeatCount; ++i) {
    players[i].Reset();
    players[i].seatIndex = i;
    players[i].mySeat = seat;
    players[i].currentSeat = currentSeat;
    // The seat's offset from this machine's seat, wrapped into 0..3; adding kSeatCount keeps the
    // left side of % from going negative. With mySeat 2: seat 2 gets 0 (bottom left), seat 3 gets
    // 1, seat 0 gets 2 and seat 1 gets 3.
    const int position = (i - seat + kSeatCount) % kSeatCount;
    players[i].panelX = kPanelPositions[position][0];
    players[i].panelY = kPanelPositions[position][1];
  }
  for (CMissile& missile : missiles) missile.Reset();
  RefreshRates();
}

void GameState::RefreshRates() {
  for (PlayerStatus& p : players) {
    // Every rate is reset first, so a port whose corner has lost its owner no longer lowers that
    // player's rate.
    p.rates.fill(kPlainRate);
    p.generalRate = kPlainRate;
  }
  for (const BoardCorner& corner : board.corners) {
    if (!IsSeat(corner.owner)) continue;
    PlayerStatus& p = players[corner.owner];
    // An element port lowers only that element's rate, and a general port only the general rate; a
    // corner with no port changes nothing.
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
  for (CMissile& missile : missiles) {
    // Only disabled slots are reused; with every slot enabled the loop ends without a launch, and
    // the return below keeps one call to one token.
    if (missile.enabled) continue;
    missile.Reset();
    missile.enabled = 1;
    missile.posX = static_cast<float>(x);
    missile.groundY = static_cast<float>(y);
    missile.drawY = missile.groundY;
    missile.t = static_cast<float>(GetRandom(kTokenDelayDraw));
    missile.state = CMissile::kWaiting;
    missile.targetX = static_cast<float>(players[seat].panelX + kTokenTargetDx);
    missile.targetY = static_cast<float>(players[seat].panelY + kTokenTargetDy);
    missile.element = element;
    missile.seat = seat;
    return;
  }
}

void GameState::UpdateTokens() {
  for (CMissile& missile : missiles) {
    // The sounds go to this state's list (a copied state keeps its own).
    missile.sounds = &sounds;
    missile.Update();
    // A token whose element or seat is out of range credits nobody.
    if (!missile.landed || !IsElement(missile.element) || !IsSeat(missile.seat)) continue;
    PlayerStatus& p = players[missile.seat];
    ++p.energy[missile.element];
    ++p.gainedTotal;
  }
}

bool GameState::TokensLanded() const {
  for (const CMissile& missile : missiles) {
    // Disabled slots are ignored, so with no tokens in flight this is true at once.
    if (missile.enabled && missile.state != CMissile::kIdle) return false;
  }
  return true;
}
