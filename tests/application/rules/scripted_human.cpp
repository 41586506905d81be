/*
 * Gives each question a fixed, legal answer read from the session's game and counts every question
 * in asked. BoardClick and BuyChoice read the board candidates and the current seat's energy, and
 * builtThisTurn_ ties ActionChoice to BuyChoice so the seat keeps building while something is
 * buyable.
 */
#include "tests/application/rules/scripted_human.h"

#include "application/rules/buy_rules.h"

bool ScriptedHuman::BoardClick(int& x, int& y) {
  ++asked["click"];
  const Board& b = session_.game.board;
  // Corners come before edges and edges before cells, so one kind wins when several are marked;
  // false when nothing is marked.
  for (const BoardCorner& c : b.corners) {
    if (c.candidate && c.active) {
      x = c.x;
      y = c.y;
      return true;
    }
  }
  for (const BoardEdge& e : b.edges) {
    if (e.candidate && e.active) {
      x = e.x;
      y = e.y;
      return true;
    }
  }
  for (const BoardCell& c : b.cells) {
    if ((c.moveCandidate || c.elementCandidate) && c.active) {
      x = c.x;
      y = c.y;
      return true;
    }
  }
  return false;
}

int ScriptedHuman::ActionChoice(int stage, bool skillUsable) {
  ++asked["action"];
  // A new turnCount resets the build flag, so each turn's first later-stage choice is 0.
  if (session_.game.turnCount != turn_) {
    turn_ = session_.game.turnCount;
    builtThisTurn_ = false;
  }
  if (skillUsable && (stage == 2 || skillBeforeRoll)) {
    ++asked[stage == 1 ? "skill before roll" : "skill"];
    return 3;
  }
  if (stage == 1) return 4;
  // Returns 0 once, then 2 until a purchase in BuyChoice clears the flag again.
  if (!builtThisTurn_) {
    builtThisTurn_ = true;
    return 0;
  }
  return 2;
}

int ScriptedHuman::HandChoice(const std::vector<int>& hand) {
  ++asked["card"];
  return hand.empty() ? -2 : hand.front();
}

int ScriptedHuman::BuyChoice(const std::array<bool, 10>& enabled) {
  ++asked["buy"];
  if (enabled[kBuySpellCard]) ++asked["card offered"];
  for (int choice : {kBuySpellCard, kBuyHighPowerSpot, kBuyPowerSpot, kBuyBypass}) {
    if (enabled[choice]) {
      builtThisTurn_ = false;  // look again after building
      return choice;
    }
  }
  // Exchange choices map to elements by their offset from kBuyExchangeFirst; only an element the
  // seat holds none of is chosen.
  for (int choice = kBuyExchangeFirst; choice < kBuyChoiceCount; ++choice) {
    if (enabled[choice] && session_.game.players[session_.game.currentSeat].energy[choice - kBuyExchangeFirst] == 0) {
      return choice;
    }
  }
  return kBuyClose;
}

int ScriptedHuman::ExchangePayment(const std::array<bool, kElementCount>& payable, int) {
  ++asked["exchange"];
  for (int e = 0; e < kElementCount; ++e) {
    if (payable[e]) return e;
  }
  return 5;
}

int ScriptedHuman::DiscardChoice(int seat, int) {
  ++asked["discard"];
  const PlayerStatus& p = session_.game.players[seat];
  // The curse goes first, then the lowest element held; -1 when the seat holds nothing.
  if (p.curseEnergy > 0) return kCurseItem;
  for (int e = 0; e < kElementCount; ++e) {
    if (p.energy[e] > 0) return e;
  }
  return -1;
}

int ScriptedHuman::VictimChoice(const std::array<bool, kSeatCount>& enabled) {
  ++asked["victim"];
  for (int s = 0; s < kSeatCount; ++s) {
    if (enabled[s]) return s;
  }
  return -1;
}

int ScriptedHuman::ElementChoice(const std::array<bool, kElementCount>& enabled, int) {
  ++asked["element"];
  // Scans from the highest element down, unlike the other choices.
  for (int e = kElementCount - 1; e >= 0; --e) {
    if (enabled[e]) return e;
  }
  return -1;
}

bool ScriptedHuman::DiceChoice(int& face1, int& face2) {
  ++asked["dice"];
  // Fixed faces, so every preset sum is 8.
  face1 = 3;
  face2 = 5;
  return true;
}

int ScriptedHuman::TradeStep(TradeOffer&, const std::array<bool, kSeatCount>&) {
  ++asked["trade"];
  return kTradeClose;
}
