// What the turn state machine asks of a human on this machine. The game
// scene answers through its dialogs and the mouse; a test answers from a
// script. Each call is made in every frame in which the decision is due,
// and answers "not yet" (-1 or false) until the player has decided.
#pragma once

#include <array>
#include <vector>

#include "application/rules/game_constants.h"
#include "application/rules/trade.h"

class HumanInput {
 public:
  virtual ~HumanInput() = default;

  // A new left click on the board this frame (the turn band gone), at the
  // mouse position.
  virtual bool BoardClick(int& x, int& y) = 0;
  // A click that goes on: the roll, the sum seen, a cut-in, a result screen.
  virtual bool Proceed() = 0;
  // The action dialog: 0 build, 1 trade, 2 end, 3 skill, 4 roll; -1 none.
  // The stage is 1 before the roll and 2 after it.
  virtual int ActionChoice(int stage, bool skillUsable) = 0;
  // The spell-card button beside the hand (the game scene enables it).
  virtual bool OpenHand() = 0;
  // The hand: a card kind taken, -2 closed without a card, -1 none yet.
  virtual int HandChoice(const std::vector<int>& hand) = 0;
  // The buy dialog: 0 close, 1..4 a purchase, 5..9 an exchange; -1 none.
  virtual int BuyChoice(const std::array<bool, 10>& enabled) = 0;
  // The exchange dialog: the element paid, 5 close; -1 none.
  virtual int ExchangePayment(const std::array<bool, kElementCount>& payable, int wanted) = 0;
  // The discard dialog for a seat on this machine: 0..4 an element, 5 the
  // curse energy; -1 none.
  virtual int DiscardChoice(int seat, int toThrow) = 0;
  // The victim among the seats enabled; -1 none.
  virtual int VictimChoice(const std::array<bool, kSeatCount>& enabled) = 0;
  // An element among those enabled; -1 none.
  virtual int ElementChoice(const std::array<bool, kElementCount>& enabled, int count) = 0;
  // The dice-control dialog: true when closed, with the two faces.
  virtual bool DiceChoice(int& face1, int& face2) = 0;
  // The trading player's dialog: a button index acted on this frame
  // (arrows, offer, back, a partner 32 + seat), kTradeClose when it closes
  // or runs out, -1 none. The offer is the dialog's, kept by the game.
  virtual int TradeStep(TradeOffer& offer, const std::array<bool, kSeatCount>& partnersWishing) = 0;
  // The answering player's dialog: true while it wishes to trade the offer
  // shown (its view: what it receives and gives).
  virtual bool TradeWish(const TradeOffer& view, bool offered) = 0;
};
