/*
 * Tests trading energy: exchange rates set by ports on owned corners, which elements can pay for
 * an exchange, the exchange itself, the CPU's choice of payment, which buy buttons are enabled,
 * and trade offers with the partner's mirrored view. Rates change only after RefreshRates rescans
 * the board, so each rate test calls it after placing power spots.
 */
#include "application/rules/exchange.h"

#include <gtest/gtest.h>

#include "application/rules/buy_rules.h"
#include "application/rules/trade.h"
#include "tests/support/game_fixture.h"

namespace {

// The default rate is 4; a fire port brings fire to 2 and a general port brings every other
// element to 3 while fire keeps its lower 2, and seat 1 owns neither.
TEST(ExchangeTest, RatesComeFromThePortsOfOwnedCorners) {
  GameState game = StandardGameForTest();
  EXPECT_EQ(game.players[0].EffectiveRate(kFire), 4);
  PutPowerSpot(game, 0, 68);  // a fire port
  game.RefreshRates();
  EXPECT_EQ(game.players[0].EffectiveRate(kFire), 2);
  EXPECT_EQ(game.players[0].EffectiveRate(kWood), 4);
  PutPowerSpot(game, 0, 21);  // a general port
  game.RefreshRates();
  EXPECT_EQ(game.players[0].EffectiveRate(kFire), 2);
  EXPECT_EQ(game.players[0].EffectiveRate(kWood), 3);
  EXPECT_EQ(game.players[1].EffectiveRate(kWood), 4);
}

TEST(ExchangeTest, PayableAtPortRates) {
  GameState game = StandardGameForTest();
  PutPowerSpot(game, 0, 68);
  PutPowerSpot(game, 0, 21);
  game.RefreshRates();
  PlayerStatus& p = game.players[0];
  p.energy = {0, 2, 2, 0, 0};
  // Energies index earth 0, wood 1, fire 2 and water 4, as the results below show.
  const auto payable = PayableElements(p, kWater);
  EXPECT_TRUE(payable[kFire]);   // 2 at the fire port
  EXPECT_FALSE(payable[kWood]);  // needs 3
  EXPECT_FALSE(PayableElements(p, kFire)[kFire]);  // never for itself
  // Fire 2 pays at rate 2 for one water: fire 2 to 0, water 0 to 1.
  EXPECT_TRUE(ApplyExchange(p, kFire, p.EffectiveRate(kFire), kWater));
  EXPECT_EQ(p.energy, (Energies{0, 2, 0, 0, 1}));
  // Wood holds 2 against a rate of 3, and element 7 lies outside the five; both refusals leave the
  // energies as they were.
  EXPECT_FALSE(ApplyExchange(p, kWood, 3, kWater));
  EXPECT_FALSE(ApplyExchange(p, 7, 1, kWater));
  EXPECT_EQ(p.energy, (Energies{0, 2, 0, 0, 1}));
}

TEST(ExchangeTest, CpuPaysWithTheLastElementAboveItsRate) {
  PlayerStatus p;
  p.generalRate = 4;
  p.energy = {5, 0, 6, 4, 0};
  // With rate 4, metal at exactly 4 is not above it; earth 5 and fire 6 are, and the later one,
  // fire, is chosen. Earth at 4 alone gives -1.
  EXPECT_EQ(CpuExchangePayment(p, kWood), kFire);  // metal at its rate does not count
  p.energy = {4, 0, 0, 0, 0};
  EXPECT_EQ(CpuExchangePayment(p, kWood), -1);
}

TEST(BuyRulesTest, GatingByEnergiesBuildingsAndDeck) {
  PlayerStatus p;
  p.generalRate = 4;
  // Nothing reaches the rate of 4, so every exchange button stays off.
  p.energy = {1, 1, 1, 1, 0};
  auto enabled = BuyButtonsEnabled(p, false);
  EXPECT_TRUE(enabled[kBuyClose]);
  EXPECT_TRUE(enabled[kBuyBypass]);
  EXPECT_TRUE(enabled[kBuyPowerSpot]);
  EXPECT_FALSE(enabled[kBuyHighPowerSpot]);
  EXPECT_FALSE(enabled[kBuySpellCard]);
  for (int e = 0; e < 5; ++e) EXPECT_FALSE(enabled[kBuyExchangeFirst + e]) << e;
  // Five power spots: no more, whatever the energies.
  p.powerSpots = 5;
  p.energy = {9, 9, 9, 9, 9};
  enabled = BuyButtonsEnabled(p, false);
  EXPECT_FALSE(enabled[kBuyPowerSpot]);
  EXPECT_FALSE(CanAffordPowerSpot(p));
  EXPECT_TRUE(enabled[kBuyHighPowerSpot]);
  EXPECT_TRUE(enabled[kBuySpellCard]);
  // An empty deck sells no card.
  EXPECT_FALSE(BuyButtonsEnabled(p, true)[kBuySpellCard]);
  // Five high power spots close that button as five power spots did.
  p.highPowerSpots = 5;
  EXPECT_FALSE(BuyButtonsEnabled(p, false)[kBuyHighPowerSpot]);
  // An exchange for an element needs some other element at its rate.
  p.energy = {4, 0, 0, 0, 0};
  enabled = BuyButtonsEnabled(p, false);
  EXPECT_FALSE(enabled[kBuyExchangeFirst + kEarth]);
  EXPECT_TRUE(enabled[kBuyExchangeFirst + kWood]);
  // Paying the bypass with exactly one each leaves both at 0.
  p.energy = {1, 1, 0, 0, 0};
  // The bypass cost is one each of earth and wood, and paying exactly what is held leaves zero,
  // not a negative.
  p.Pay(BuyCost(kBuyBypass));
  EXPECT_EQ(p.energy, (Energies{0, 0, 0, 0, 0}));
}

TEST(TradeTest, OfferBoundsMirrorAndApply) {
  PlayerStatus trader;
  trader.energy = {2, 0, 1, 0, 0};
  PlayerStatus partner;
  partner.energy = {0, 3, 0, 0, 0};
  TradeOffer offer;
  EXPECT_FALSE(offer.CanOffer());
  // Nothing of wood: its pay arrow stays off.
  EXPECT_FALSE(offer.PressArrow(kTradeRaisePay + kWood, trader));
  EXPECT_FALSE(offer.PressArrow(kTradeLowerReceive + kWood, trader));
  EXPECT_TRUE(offer.PressArrow(kTradeRaisePay + kEarth, trader));
  EXPECT_TRUE(offer.PressArrow(kTradeRaisePay + kEarth, trader));
  EXPECT_FALSE(offer.PressArrow(kTradeRaisePay + kEarth, trader));  // all he holds
  // Twelve raises stop at the maximum; seven lowerings leave 2, so kTradeMaxReceive is 9.
  for (int k = 0; k < 12; ++k) offer.PressArrow(kTradeRaiseReceive + kWood, trader);
  EXPECT_EQ(offer.receive[kWood], kTradeMaxReceive);
  for (int k = 0; k < 7; ++k) offer.PressArrow(kTradeLowerReceive + kWood, trader);
  EXPECT_EQ(offer.receive[kWood], 2);
  EXPECT_TRUE(offer.CanOffer());

  // The client's view follows the same presses mirrored.
  TradeOffer view;
  for (int button : {kTradeRaisePay + kEarth, kTradeRaisePay + kEarth, kTradeRaiseReceive + kWood,
                     kTradeRaiseReceive + kWood}) {
    // The view swaps pay and receive; arrows return 0, offer 2, back 1, and an unknown button 33
    // returns 0.
    EXPECT_EQ(MirrorTradeButton(view, button), 0);
  }
  EXPECT_EQ(view.receive[kEarth], 2);
  EXPECT_EQ(view.pay[kWood], 2);
  EXPECT_EQ(MirrorTradeButton(view, kTradeOffer), 2);
  EXPECT_EQ(MirrorTradeButton(view, kTradeBack), 1);
  EXPECT_EQ(MirrorTradeButton(view, 33), 0);
  // The partner holds 3 wood against the 2 the view asks him to pay; the poor player holds none.
  EXPECT_TRUE(ClientCanAccept(partner, view));
  PlayerStatus poor;
  EXPECT_FALSE(ClientCanAccept(poor, view));

  // Accepted: both sides change; refused when the partner cannot pay.
  EXPECT_FALSE(ApplyTrade(trader, poor, offer));
  EXPECT_EQ(trader.energy, (Energies{2, 0, 1, 0, 0}));
  // The trader gives 2 earth and receives 2 wood; the partner's energies move the opposite way.
  EXPECT_TRUE(ApplyTrade(trader, partner, offer));
  EXPECT_EQ(trader.energy, (Energies{0, 2, 1, 0, 0}));
  EXPECT_EQ(partner.energy, (Energies{2, 1, 0, 0, 0}));
}

}  // namespace
