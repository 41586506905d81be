// A human player for the rules tests: answers every question of the turn
// state machine at once with a simple, legal choice, clicking on the first
// candidate of the board where a click is asked for. It buys what it can,
// plays its spell cards and skills, and counts what it was asked (and
// how often a spell card was offered for sale).
#pragma once

#include <map>
#include <string>

#include "application/rules/game_session.h"

class ScriptedHuman : public HumanInput {
 public:
  explicit ScriptedHuman(GameSession& session) : session_(session) {}

  bool BoardClick(int& x, int& y) override;
  bool Proceed() override { return Count("proceed"); }
  int ActionChoice(int stage, bool skillUsable) override;
  bool OpenHand() override { return Count("hand"); }
  int HandChoice(const std::vector<int>& hand) override;
  int BuyChoice(const std::array<bool, 10>& enabled) override;
  int ExchangePayment(const std::array<bool, kElementCount>& payable, int wanted) override;
  int DiscardChoice(int seat, int toThrow) override;
  int VictimChoice(const std::array<bool, kSeatCount>& enabled) override;
  int ElementChoice(const std::array<bool, kElementCount>& enabled, int count) override;
  bool DiceChoice(int& face1, int& face2) override;
  int TradeStep(TradeOffer& offer, const std::array<bool, kSeatCount>& wishing) override;
  bool TradeWish(const TradeOffer&, bool) override { return false; }

  std::map<std::string, int> asked;
  // Uses a full gauge at once, before the roll too (else after it).
  bool skillBeforeRoll = false;

 private:
  bool Count(const char* what) {
    ++asked[what];
    return true;
  }

  GameSession& session_;
  bool builtThisTurn_ = false;
  int turn_ = 0;
};
