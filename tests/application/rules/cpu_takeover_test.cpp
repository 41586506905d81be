// A human whose machine falls silent leaves his seat to the room owner's
// CPU, which must play on from whatever phase the game stands in. The owner
// reached that phase by following the human's records, not by deciding it:
// what only the decider knows (the candidates it found, the element it
// wants, the victim it chose, the cost it paid at the buy dialog) is
// missing there. Four machines over a simulated network: the human's
// machine steers into the phase and falls silent there; the owner's CPU
// takes the seat and the two other machines follow the owner. Every
// machine left must reach the next turn soon after the take-over, then the
// result, agreeing all the way. TAKEOVER_CASE=NAME plays only the case of
// that name (with LOCKSTEP_TRACE, to trace it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "application/rules/buy_rules.h"
#include "tests/application/rules/scripted_human.h"
#include "tests/driver/cpu_game.h"
#include "tests/driver/lockstep_network.h"

namespace {

// Ticks of silence before the owner takes the seat (as the harness counts).
constexpr long kSilenceTicks = 721;
// Ticks after the take-over by which every machine left must have begun the
// next turn (or, at the result screens, reached the fade): a handful of CPU
// steps of 30 frames each, at four frames in five.
constexpr long kTakeOverBound = 2400;

bool Holds(const PlayerStatus& player, int kind) {
  const std::vector<int> hand = player.HandKinds();
  return std::find(hand.begin(), hand.end(), kind) != hand.end();
}

// A human who answers only for his own seat (nothing while another seat
// decides, as a player looking at another's turn), steers towards one phase
// (plays his card, buys or trades as it needs, and otherwise ends his turns
// at once, keeping his energy) and, once there, answers nothing any more.
class SteeringHuman : public ScriptedHuman {
 public:
  SteeringHuman(GameSession& session, int seat, int target, int card)
      : ScriptedHuman(session), session_(session), seat_(seat), target_(target), card_(card) {}

  bool BoardClick(int& x, int& y) override {
    if (!Answers()) return false;
    if (session_.game.phase == kPhaseMoveProtagonist) return VictimCell(x, y) || ScriptedHuman::BoardClick(x, y);
    if (session_.game.phase == kPhaseBuyBypass) return OutwardEdge(x, y) || ScriptedHuman::BoardClick(x, y);
    return ScriptedHuman::BoardClick(x, y);
  }
  bool Proceed() override { return Answers(); }
  int ActionChoice(int stage, bool skillUsable) override {
    if (!Answers()) return -1;
    if (skillUsable && (target_ == kPhaseSkillCutIn || target_ == kPhaseSkillEffect)) return 3;
    if (stage == 1) return 4;
    const bool buys = target_ >= kPhaseBuy && target_ <= kPhaseBuyCardDone;
    const bool trades = target_ >= kPhaseTrade && target_ <= kPhaseTradeDone;
    if ((buys || trades) && boughtInTurn_ != session_.game.turnCount) {
      boughtInTurn_ = session_.game.turnCount;
      return buys ? 0 : 1;
    }
    return 2;
  }
  bool OpenHand() override { return Answers() && card_ > 0 && Holds(session_.game.players[seat_], card_); }
  int HandChoice(const std::vector<int>& hand) override {
    if (!Answers()) return -1;
    return std::find(hand.begin(), hand.end(), card_) != hand.end() ? card_ : -2;
  }
  int BuyChoice(const std::array<bool, kBuyChoiceCount>& enabled) override {
    if (!Answers()) return -1;
    int choice = kBuyClose;
    switch (target_) {
      case kPhaseExchange:
        for (int c = kBuyExchangeFirst; c < kBuyChoiceCount && choice == kBuyClose; ++c) choice = enabled[c] ? c : choice;
        break;
      case kPhaseBuyPowerSpot:
        // Bypasses first, until a corner is free for a power spot.
        choice = enabled[kBuyPowerSpot] ? kBuyPowerSpot : kBuyBypass;
        break;
      case kPhaseBuyCardDone:
        choice = kBuySpellCard;
        break;
      default:
        choice = target_ - kPhaseExchange;  // 22 bypass, 23 power spot, 24 high power spot, 25 spell card
        break;
    }
    if (!enabled[choice]) return kBuyClose;
    if (choice == kBuyBypass) boughtInTurn_ = 0;  // look again after building
    return choice;
  }
  int ExchangePayment(const std::array<bool, kElementCount>& payable, int wanted) override {
    return Answers() ? ScriptedHuman::ExchangePayment(payable, wanted) : -1;
  }
  int DiscardChoice(int seat, int toThrow) override {
    return Answers() ? ScriptedHuman::DiscardChoice(seat, toThrow) : -1;
  }
  int VictimChoice(const std::array<bool, kSeatCount>& enabled) override {
    return Answers() ? ScriptedHuman::VictimChoice(enabled) : -1;
  }
  int ElementChoice(const std::array<bool, kElementCount>& enabled, int count) override {
    return Answers() ? ScriptedHuman::ElementChoice(enabled, count) : -1;
  }
  bool DiceChoice(int& face1, int& face2) override { return Answers() && ScriptedHuman::DiceChoice(face1, face2); }
  int TradeStep(TradeOffer& offer, const std::array<bool, kSeatCount>& wishing) override {
    if (!Answers()) return -1;
    if (target_ == kPhaseTradeStep) return kTradeRaiseReceive;
    return ScriptedHuman::TradeStep(offer, wishing);
  }

 private:
  bool Answers() const {
    return session_.DecidingSeat() == seat_ && session_.game.phase != target_;
  }
  // A cell to move the protagonist to where it can steal from another seat.
  bool VictimCell(int& x, int& y) const {
    const GameState& game = session_.game;
    for (const BoardCell& cell : game.board.cells) {
      if (!cell.moveCandidate || !cell.active) continue;
      for (const CornerSlot& slot : cell.slots) {
        if (IsSeat(slot.owner) && slot.owner != seat_ && game.players[slot.owner].EnergyTotal() > 0) {
          x = cell.x;
          y = cell.y;
          return true;
        }
      }
    }
    return false;
  }

  // The candidate edge farthest from the seat's power spots: bypasses that
  // lead away from them soon reach a corner free for another.
  bool OutwardEdge(int& x, int& y) const {
    const Board& board = session_.game.board;
    long best = -1;
    for (const BoardEdge& e : board.edges) {
      if (!e.candidate || !e.active) continue;
      long nearest = -1;
      for (const BoardCorner& c : board.corners) {
        if (c.owner != seat_) continue;
        const long d = static_cast<long>(c.x - e.x) * (c.x - e.x) + static_cast<long>(c.y - e.y) * (c.y - e.y);
        if (nearest < 0 || d < nearest) nearest = d;
      }
      if (nearest > best) {
        best = nearest;
        x = e.x;
        y = e.y;
      }
    }
    return best >= 0;
  }

  GameSession& session_;
  int seat_;
  int target_;
  int card_;
  int boughtInTurn_ = 0;
};

constexpr int kAnyCommand = -1;

struct TakeOverCase {
  const char* what;
  int phase;  // where the silent human stands when his machine stops
  // The command the owner's CPU leaves in the seat's record as it goes on
  // from the phase: what it decided there.
  int decided = kAnyCommand;
  int card = 0;                       // a card in his hand from the start
  Energies energy = {3, 3, 3, 3, 3};  // his energy at the start
  int ownerCard = 0;                  // a card the room owner plays
  bool skillReady = false;            // his skill gauge full from the start
  int protagonist = 0;                // the protagonist's kind (0: the set-up's)
};

// How the human's machine falls silent: over a network that only delays,
// in the frame after it came to the phase (its last record there reaches
// everyone); over one that loses records too, after standing there a while,
// so that every machine has heard it there.
struct Leaving {
  Network network;
  long standingTicks;
};
constexpr Leaving kAtOnce = {{0, 0, 3}, 0};
constexpr Leaving kAfterAWhileOverALossyNetwork = {{5, 3, 4, 0, 3}, 60};

// Four machines, one seat each; seat 0 (machine 0) the room owner's human,
// seat 1 the human who falls silent, seats 2 and 3 CPU seats that follow.
// At the result screens the owner himself falls silent instead.
void PlayTakeOver(const TakeOverCase& c, uint32_t seed, const Leaving& leaving) {
  const std::string what = std::string(c.what) + " seed " + std::to_string(seed) +
                           (leaving.standingTicks > 0 ? " over a lossy network" : "");
  const bool atResult = c.phase >= kPhaseResultWinner;
  const int silentSeat = atResult ? 0 : 1;
  LockstepGame game({0, 1, 2, 3}, seed, leaving.network, 4);
  SteeringHuman owner(game.machines[0].session, 0, atResult ? c.phase : -1, c.ownerCard);
  SteeringHuman leaver(game.machines[1].session, 1, atResult ? -1 : c.phase, c.card);
  game.SeatHuman(0, &owner);
  game.SeatHuman(1, &leaver);
  for (Machine& machine : game.machines) {
    GameState& state = machine.session.game;
    for (PlayerStatus& p : state.players) p.energy = {1, 1, 1, 1, 1};
    state.players[1].energy = c.energy;
    if (c.card > 0) state.players[1].GainCard(c.card);
    if (c.ownerCard > 0) state.players[0].GainCard(c.ownerCard);
    if (c.skillReady) state.players[1].skillGauge = kSkillGaugeFull;
    if (c.protagonist != 0) {
      state.protagonistKind = c.protagonist;
      for (BoardCell& cell : state.board.cells) cell.protagonist = cell.protagonist != 0 ? c.protagonist : 0;
    }
  }
  if (atResult) game.endPhase = kPhaseResultFade;

  long silentAt = -1;
  long standing = 0;
  int turnThen = 0;
  std::vector<long> goneOnAt(game.machines.size(), -1);
  // Each machine's state whenever it comes back to the action choice after
  // the take-over: a payment made on one machine only may even out before
  // the next turn (one that cannot pay again pays nothing), not here.
  std::vector<std::vector<uint64_t>> backHashes(game.machines.size());
  std::vector<bool> back(game.machines.size(), false);
  // The machine that plays the silent seat after the take-over.
  const Machine& taker = game.machines[atResult ? 1 : 0];
  int decided = kAnyCommand;
  game.watch = [&](long now) {
    if (silentAt < 0) {
      const GameSession& s = game.machines[static_cast<size_t>(silentSeat)].session;
      const bool there = s.game.phase == c.phase && s.DecidingSeat() == silentSeat;
      standing = there ? standing + 1 : 0;
      if (!there || standing <= leaving.standingTicks) return;
      silentAt = now;
      turnThen = s.game.turnCount;
      game.silent = silentSeat;
      game.silentFrom = now + 1;
      return;
    }
    if (decided == kAnyCommand && now > silentAt + kSilenceTicks && taker.session.game.phase != c.phase) {
      decided = taker.exchange.records[silentSeat].command;
    }
    for (size_t m = 0; m < game.machines.size(); ++m) {
      const GameState& state = game.machines[m].session.game;
      const bool goneOn = atResult ? state.phase >= kPhaseResultFade : state.turnCount > turnThen;
      if (goneOnAt[m] < 0 && goneOn) goneOnAt[m] = now;
      const bool atBack = state.phase == kPhaseBackToAction;
      if (atBack && !back[m] && now > silentAt + kSilenceTicks) backHashes[m].push_back(HashGameState(state));
      back[m] = atBack;
    }
  };
  const long ticks = game.Play(800000);
  ASSERT_GE(silentAt, 0) << what << ": the human never stood in the phase (ticks " << ticks << ")";
  const long takenOverAt = silentAt + 1 + kSilenceTicks;
  const Machine& first = taker;
  if (c.decided != kAnyCommand) {
    EXPECT_EQ(decided, c.decided) << what;
  }
  for (size_t m = 0; m < game.machines.size(); ++m) {
    if (static_cast<int>(m) == silentSeat) continue;
    const Machine& machine = game.machines[m];
    const GameState& state = machine.session.game;
    EXPECT_GE(state.phase, game.endPhase) << what << " machine " << m << " stands in phase " << state.phase
                                         << " seat " << state.currentSeat << " turn " << state.turnCount;
    EXPECT_GE(goneOnAt[m], 0) << what << " machine " << m;
    EXPECT_LE(goneOnAt[m] - takenOverAt, kTakeOverBound) << what << " machine " << m;
    EXPECT_EQ(state.refusedCommands, 0) << what << " machine " << m;
    EXPECT_EQ(machine.session.cpuRefusals, 0) << what << " machine " << m;
    EXPECT_EQ(state.winner, first.session.game.winner) << what << " machine " << m;
    EXPECT_EQ(HashGameState(state), HashGameState(first.session.game)) << what << " machine " << m;
    const std::vector<uint64_t>& backs = backHashes[m];
    const std::vector<uint64_t>& firstBacks = backHashes[atResult ? 1 : 0];
    for (size_t k = 0; k < std::min(backs.size(), firstBacks.size()); ++k) {
      EXPECT_EQ(backs[k], firstBacks[k]) << what << " machine " << m << " back at the action choice " << k;
    }
    for (const auto& [turn, hash] : machine.turnHashes) {
      auto it = first.turnHashes.find(turn);
      if (it == first.turnHashes.end()) continue;
      EXPECT_EQ(hash, it->second) << what << " machine " << m << " turn " << turn;
    }
  }
}

void PlayTakeOvers(const std::vector<TakeOverCase>& cases, const Leaving& leaving = kAtOnce) {
  const char* only = std::getenv("TAKEOVER_CASE");
  for (const TakeOverCase& c : cases) {
    if (only != nullptr && std::string(only) != c.what) continue;
    for (uint32_t seed : {3u, 8u}) PlayTakeOver(c, seed, leaving);
  }
}

TEST(CpuTakeOverTest, TheOpeningTheRollAndTheActionChoice) {
  PlayTakeOvers({
      {"opening power spot", kPhaseSetupPowerSpot, kCmdPowerSpot},
      {"opening bypass", kPhaseSetupBypass, kCmdBypass},
      {"action choice", kPhaseAction},
      {"roll", kPhaseRoll, kCmdDice},
      {"sum shown", kPhaseSumShown, kCmdSumSeen},
      {"fortune paper", kPhaseFortunePaper, kCmdFortune, 0, {3, 3, 3, 3, 3}, 0, false, kProtagonistFortune},
  });
}

TEST(CpuTakeOverTest, TheBuyDialogAndWhatItLeadsTo) {
  PlayTakeOvers({
      {"buy dialog", kPhaseBuy},
      {"exchange", kPhaseExchange, kCmdExchangeDone, 0, {6, 0, 0, 0, 0}},
      {"bought bypass", kPhaseBuyBypass, kCmdBypass},
      {"bought power spot", kPhaseBuyPowerSpot, kCmdPowerSpot, 0, {6, 6, 3, 3, 0}},
      {"bought high power spot", kPhaseBuyHighPowerSpot, kCmdHighPowerSpot},
      {"bought spell card", kPhaseBuyCard},
  });
}

TEST(CpuTakeOverTest, TheTrade) {
  PlayTakeOvers({
      {"trade", kPhaseTrade},
      {"trade step", kPhaseTradeStep},
  });
}

TEST(CpuTakeOverTest, TheSevenAndTheTheft) {
  PlayTakeOvers({
      {"discard after a seven", kPhaseDiscard, kCmdDiscardUnit},
      {"samurai's discard", kPhaseSamuraiDiscard, kCmdDiscardUnit, 0, {3, 3, 3, 3, 3}, kCardSamurai},
      {"protagonist's move", kPhaseMoveProtagonist, kCmdProtagonist, kCardKnight},
      {"victim", kPhaseChooseVictim, kCmdTheft, kCardKnight},
      {"stolen element", kPhaseChooseStolen, kCmdTheft, kCardKnight},
  });
}

TEST(CpuTakeOverTest, TheSpellCards) {
  PlayTakeOvers({
      {"hand", kPhaseCardChoice, kCmdNone, kCardVictory},
      {"card cut-in", kPhaseCardCutIn, kAnyCommand, kCardVictory},
      {"plenty", kPhasePlenty, kAnyCommand, kCardPlenty},
      {"road building", kPhaseRoadBuilding, kCmdRoadBuildingStep, kCardRoadBuilding},
      {"monopoly", kPhaseMonopoly, kAnyCommand, kCardMonopoly},
      {"victory", kPhaseVictoryCard, kCmdVictoryPoint, kCardVictory},
      {"cover-up", kPhaseCoverUp, kAnyCommand, kCardCoverUp},
      {"miracle", kPhaseMiracle, kCmdMiracle, kCardMiracle},
      {"change element", kPhaseChangeElement, kAnyCommand, kCardChangeElement},
      {"element panel", kPhaseElementPanel, kAnyCommand, kCardElementEarth},
      {"port break", kPhasePortBreak, kAnyCommand, kCardPortBreak},
      {"bypass break", kPhaseRoadBreak, kAnyCommand, kCardRoadBreak},
      {"curse", kPhaseCurse, kCmdCurse, kCardCurse},
      {"change energy", kPhaseChangeEnergy, kCmdChangeEnergyPick, kCardChangeEnergy},
  });
}

// The human sits in a dialog a while before his machine stops, over a
// network that loses, repeats and reorders records.
TEST(CpuTakeOverTest, ADialogLeftOpenOverALossyNetwork) {
  PlayTakeOvers({{"buy dialog", kPhaseBuy},
                 {"hand", kPhaseCardChoice, kCmdNone, kCardVictory},
                 {"stolen element", kPhaseChooseStolen, kCmdTheft, kCardKnight},
                 {"change energy", kPhaseChangeEnergy, kCmdChangeEnergyPick, kCardChangeEnergy},
                 {"trade", kPhaseTrade}},
                kAfterAWhileOverALossyNetwork);
}

// Steps a machine takes on its own once its seat has decided: the human's
// record already tells the decision when his machine stops there.
TEST(CpuTakeOverTest, TheStepsAfterAHumansDecision) {
  const Energies kHeld = {3, 3, 3, 3, 3};
  PlayTakeOvers({
      {"opening tokens", kPhaseSetupTokens},
      {"opening placement done", kPhaseSetupNext},
      {"roll barrier", kPhaseRollBarrier},
      {"back to the action choice", kPhaseBackToAction},
      {"card effect", kPhaseCardEffect, kAnyCommand, kCardVictory},
      {"skill cut-in", kPhaseSkillCutIn, kAnyCommand, 0, kHeld, 0, true},
      {"skill effect", kPhaseSkillEffect, kAnyCommand, 0, kHeld, 0, true},
      {"spell card dealt", kPhaseBuyCardDone},
      {"end of turn chosen", kPhaseEndChosen},
      {"after a discarded unit", kPhaseDiscardNext},
      {"after the theft", kPhaseStealDone, kAnyCommand, kCardKnight},
      {"trade closed", kPhaseTradeDone},
      {"after a plenty pick", kPhasePlentyStep, kAnyCommand, kCardPlenty},
      {"after a road-building bypass", kPhaseRoadBuildingStep, kAnyCommand, kCardRoadBuilding},
      {"after a cover-up", kPhaseCoverUpStep, kAnyCommand, kCardCoverUp},
      {"after a change-energy pick", kPhaseChangeEnergyStep, kAnyCommand, kCardChangeEnergy},
  });
}

TEST(CpuTakeOverTest, TheResultScreensOfASilentRoomOwner) {
  PlayTakeOvers({
      {"winner screen", kPhaseResultWinner},
      {"score screen", kPhaseResultScore},
      {"dice screen", kPhaseResultDice},
  });
}

}  // namespace
