// One seat's player: energies of the five elements and the curse energy,
// buildings counted for victory, awards, exchange rates, the hand of spell
// cards and the skill gauge. Building costs and the point total live here
// too.
#pragma once

#include <array>
#include <list>
#include <vector>

#include "application/rules/game_constants.h"
#include "application/rules/spell_card.h"

using Energies = std::array<int, kElementCount>;

// What each purchase costs, by element.
constexpr Energies kCostBypass = {1, 1, 0, 0, 0};
constexpr Energies kCostPowerSpot = {1, 1, 1, 1, 0};
constexpr Energies kCostHighPowerSpot = {0, 0, 0, 2, 3};
constexpr Energies kCostSpellCard = {0, 0, 1, 1, 1};

constexpr int kPlainRate = 4;
constexpr int kGeneralPortRate = 3;
constexpr int kElementPortRate = 2;
constexpr int kMaxPowerSpots = 5;
constexpr int kMaxHighPowerSpots = 5;
constexpr int kSkillGaugeFull = 100;
constexpr int kSkillGaugeStep = 10;

struct PlayerStatus {
  int victoryPoints = 0;
  int specialCardPoints = 0;
  int longestBypassPoints = 0;
  int panelX = 0;
  int panelY = 0;
  std::array<int, kElementCount> rates = {kPlainRate, kPlainRate, kPlainRate, kPlainRate, kPlainRate};
  int generalRate = 0;
  int specialCount = 0;
  int powerSpots = 0;
  int highPowerSpots = 0;
  int bypassLength = 0;
  int gainedTotal = 0;
  int lostTotal = 0;
  int mySeat = kNoSeat;
  int seatIndex = kNoSeat;
  int currentSeat = 0;
  Energies energy{};
  int curseEnergy = 0;
  bool handFlag = false;
  std::array<int, 2> handChoice = {-1, -1};
  std::list<CSpellCard> hand;  // in the order gained
  int skillGauge = 0;
  int shownGauge = 0;
  int shownTotal = 0;

  void Reset() { *this = PlayerStatus{}; }

  // The five energies; with the curse energy, what counts for discarding.
  int EnergyTotal() const;
  int DiscardTotal() const { return EnergyTotal() + curseEnergy; }

  // Power spots + 2 x high power spots + direct points + the two awards.
  int PointTotal() const;

  // The rate an exchange pays in this element: the smaller of its own rate
  // and the general rate (4 without ports, 3 with a general port, 2 with a
  // port of the element).
  int EffectiveRate(int element) const;

  bool CanPay(const Energies& cost) const;
  void Pay(const Energies& cost);

  // Takes all of one element: it counts as lost. Returns the amount.
  int LoseAll(int element);

  // A card of the kind joins the hand, off screen until the hand is shown.
  void GainCard(int kind);
  // Removes the first card of the kind; false when the hand holds none.
  bool RemoveCard(int kind);
  int CardCount() const { return static_cast<int>(hand.size()); }
  std::vector<int> HandKinds() const;
  // One frame of the hand on this machine's own player: the cards take the
  // mouse (only the enabled ones can be clicked) and slide towards their
  // places.
  void UpdateHand(bool cardsUsable);
  void DisableHand();
  // Sends every card back beyond the right edge, so the hand slides in anew
  // when it is shown again.
  void HideHand();
};
