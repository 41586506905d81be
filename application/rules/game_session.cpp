#include "application/rules/game_session.h"

#include <algorithm>

#include "application/framework/scene.h"
#include "application/rules/awards.h"
#include "application/rules/buy_rules.h"
#include "application/rules/cpu_player.h"
#include "application/rules/exchange.h"
#include "application/rules/phase_steps.h"
#include "application/rules/placement.h"
#include "application/rules/production.h"
#include "application/rules/seven.h"
#include "application/rules/spell_cards.h"
#include "application/rules/turn_order.h"
#include "runtime/runtime.h"

namespace {

constexpr int kBannerStep = 20;
constexpr int kBannerStop = 100;
constexpr int kResultBannerStep = 50;
constexpr int kResultBannerStop = -750;
// Frames a CPU room owner leaves each result screen up, where a human
// owner would click.
constexpr int kCpuResultFrames = 180;
enum PointKind { kCornerPoint, kEdgePoint, kCellPoint };

}  // namespace

void GameSession::Start(const GameRulesSetup& setup, int mySeat, int* seatStates, PlayerRecord* records,
                        StepTrail* trails, StepEcho* echoes) {
  records_ = records;
  sync_.Start(&game, seatStates, records, trails, echoes);
  discardTaken_ = -1;
  discardTakenBefore_ = -1;
  purchasePaidHere_ = false;
  game = GameState{};
  game.Start(setup, mySeat);
  game.phase = kPhaseStart;
  diceManager = CDice_Manager{};
  diceManager.Init();
  skillEffect.Init();
  spellCardEffect.Init();
  cpuWait = cpuStepFrames;
  stalledFrames_ = 0;
  bannerX = -2500;
  bannerY = 500;
  boardRevealed = false;
  Write(game.currentSeat, SeatCommand{});
}

// A full gauge makes the skill usable at this machine's human's action
// choice, whether or not a spell card is in the hand. The skill button sits
// beside the spell-card button, but the two are not tied to each other:
// skills have a rule switch of their own, apart from the deck, and were the
// skill offered only with a card in hand, a game with an empty deck (every
// card count at 0) could never use a full gauge at all.
bool GameSession::SkillUsable() const {
  return game.phase == kPhaseAction && Human(game.currentSeat) && game.currentSeat == game.mySeat &&
         game.players[game.mySeat].skillGauge == kSkillGaugeFull;
}

void GameSession::Write(int seat, const SeatCommand& command) {
  if (IsSeat(seat)) WriteSeatCommand(Record(seat), command);
}

void GameSession::ClearAllCommands() {
  for (int seat = 0; seat < kSeatCount; ++seat) {
    if (SeatIsMine(seat)) ClearSeatCommand(Record(seat));
  }
}

void GameSession::FollowRecord() {
  const int seat = game.currentSeat;
  const int shown = sync_.RecordPhase(seat);
  if (shown < 0) return;
  game.phase = shown;
  sync_.Followed(seat, shown);
}

bool GameSession::CpuReady() {
  if (--cpuWait > 0) return false;
  cpuWait = cpuStepFrames;
  return true;
}

bool GameSession::Decide(int seat, const SeatCommand& command) {
  if (ApplySeatCommand(game, seat, command, false) == CommandResult::kRefused) {
    // A human's click that missed is no fault; a CPU's choice must never be
    // refused.
    --game.refusedCommands;
    if (Cpu(seat)) ++cpuRefusals;
    return false;
  }
  Write(seat, command);
  return true;
}

void GameSession::Replay(int seat) {
  const SeatCommand command = RecordCommand(seat);
  ApplySeatCommand(game, seat, command, true);
  if (command.code == kCmdPortBroken || command.code == kCmdBypassBroken) {
    breakEffectRequested = true;
    breakX = command.X();
    breakY = command.Y();
  }
}

void GameSession::AfterBarrier(int next) {
  if (sync_.Barrier()) game.phase = next;
}

bool GameSession::DecideHere(int command) {
  const int seat = game.currentSeat;
  switch (sync_.Turn(seat)) {
    case StepTurn::kDecide:
      return true;
    case StepTurn::kFollow:
      if (command < 0 || RecordCommand(seat).code == command) Replay(seat);
      FollowRecord();
      return false;
    case StepTurn::kWait:
      break;
  }
  return false;
}

bool GameSession::PlacementPoint(HumanInput* human, int kind, int& x, int& y) {
  const int seat = game.currentSeat;
  if (Human(seat)) return human != nullptr && human->BoardClick(x, y);
  if (!Cpu(seat) || !CpuReady()) return false;
  const Board& b = game.board;
  int index = -1;
  switch (kind) {
    case kCornerPoint:
      index = CpuPickCorner(game);
      if (index >= 0) {
        x = b.corners[index].x;
        y = b.corners[index].y;
      }
      break;
    case kEdgePoint:
      index = CpuPickEdge(game);
      if (index >= 0) {
        x = b.edges[index].x;
        y = b.edges[index].y;
      }
      break;
    default:
      index = CpuPickProtagonistCell(game);
      if (index >= 0) {
        x = b.cells[index].x;
        y = b.cells[index].y;
      }
      break;
  }
  if (index < 0) {
    // Nothing to choose: the step is passed over instead of waiting forever.
    x = -1;
    y = -1;
  }
  return true;
}

void GameSession::Update(HumanInput* human) {
  setupBandRequested = false;
  turnBandRequested = false;
  magicCircleRequested = false;
  fortunePaperRequested = false;
  fortuneEffectRequested = -1;
  breakEffectRequested = false;
  music = GameMusic::kNone;
  skillEffect.sounds = &game.sounds;
  spellCardEffect.sounds = &game.sounds;
  PerFrame();
  game.UpdateTokens();
  const int phaseBefore = game.phase;
  RunPhase(human);
  WatchForStall(phaseBefore);
  sync_.AskEchoes();
  ApplyAwards(game);
  diceManager.controlled = game.presetDice.size() >= 2;
}

int GameSession::DecidingSeat() const {
  switch (game.phase) {
    case kPhaseDiscard:
    case kPhaseDiscardNext:
    case kPhaseSamuraiDiscard:
    case kPhaseSamuraiNext:
      return game.targetPlayer;
    case kPhaseResultWinner:
    case kPhaseResultScore:
    case kPhaseResultDice:
      return roomOwner;
    default:
      return game.currentSeat;
  }
}

void GameSession::WatchForStall(int phaseBefore) {
  if (game.phase != phaseBefore) {
    stalledFrames_ = 0;
    return;
  }
  // A silent machine is the silence counters' case (its seat goes to the
  // CPU), and a human may take as long as he likes to decide.
  if (!sync_.EveryRemoteSeatHeard()) return;
  const int decider = StateOf(DecidingSeat());
  const bool humanDecides = decider == kSeatLocalHuman || decider == kSeatRemoteHuman;
  if (humanDecides && !sync_.HeldAtBarrier()) return;
  if (stalledFrames_ < kStalledFrames) ++stalledFrames_;
}

void GameSession::PerFrame() {
  game.RefreshRates();
  game.RecountBuildings();
  for (PlayerStatus& p : game.players) {
    const int total = p.PointTotal();
    if (total > p.shownTotal) {
      if (total > 2) game.sounds.push_back(kSoundVictoryPoint);
      p.shownTotal = total;
    }
    p.handFlag = false;
    p.handChoice = {-1, -1};
    if (p.shownGauge < p.skillGauge) ++p.shownGauge;
    if (p.shownGauge > p.skillGauge) --p.shownGauge;
    p.currentSeat = game.currentSeat;
  }
}

void GameSession::RunPhase(HumanInput* human) {
  sync_.WatchRecords();
  switch (game.phase) {
    case kPhaseStart:
      Write(game.currentSeat, SeatCommand{});
      game.phase = kPhaseSetupBanner;
      break;
    case kPhaseSetupBanner:
      Opening();
      break;
    case kPhaseSetupPowerSpot:
      SetupPowerSpot(human);
      break;
    case kPhaseSetupTokens:
      SetupTokens();
      break;
    case kPhaseSetupBypass:
      SetupBypass(human);
      break;
    case kPhaseSetupNext:
      SetupNext();
      break;
    case kPhaseTurnEnd:
      EndOfTurn();
      break;
    case kPhaseRoll:
      Roll(human);
      break;
    case kPhaseRollBarrier:
      AfterBarrier(kPhaseRoll);
      break;
    case kPhaseSumShown:
      SumShown(human);
      break;
    case kPhaseYield:
      Yield();
      break;
    case kPhaseTokensLand:
      if (game.TokensLanded()) game.phase = kPhaseBackToAction;
      break;
    case kPhaseBackToAction:
      BackToAction();
      break;
    case kPhaseAction:
      Action(human);
      break;
    case kPhaseCardChoice:
      CardChoice(human);
      break;
    case kPhaseCardCutIn:
      CardCutIn(human);
      break;
    case kPhaseCardEffect:
    case kPhaseSkillEffect:
      CardEffect();
      break;
    case kPhaseSkillCutIn:
      SkillCutIn();
      break;
    case kPhaseBuy:
      Buy(human);
      break;
    case kPhaseExchange:
      Exchange(human);
      break;
    case kPhaseBuyBypass:
    case kPhaseBuyPowerSpot:
    case kPhaseBuyHighPowerSpot:
      BuyPlacement(human, game.phase);
      break;
    case kPhaseBuyCard:
      BuyCard();
      break;
    case kPhaseBuyCardDone:
      AfterBarrier(kPhaseBackToAction);
      break;
    case kPhaseEndChosen:
      AfterBarrier(kPhaseTurnEnd);
      break;
    case kPhaseSeven:
      Seven(0);
      break;
    case kPhaseDiscard:
      Discard(human, kPhaseDiscardNext);
      break;
    case kPhaseDiscardNext:
      DiscardNext(kPhaseDiscard);
      break;
    case kPhaseMoveProtagonist:
      MoveProtagonistStep(human);
      break;
    case kPhaseMoveDone:
      MoveDone();
      break;
    case kPhaseChooseVictim:
      ChooseVictim(human);
      break;
    case kPhaseChooseStolen:
      ChooseStolen(human);
      break;
    case kPhaseStealDone:
      AfterBarrier(kPhaseBackToAction);
      break;
    case kPhaseFortunePaper:
      FortunePaper();
      break;
    case kPhaseFortuneYield:
      FortuneYield();
      break;
    case kPhaseTrade:
    case kPhaseTradeStep:
    case kPhaseTradeDone:
      Trade(human);
      break;
    case kPhasePlenty:
      ElementPick(human, kCmdPlentyPick, kPhasePlentyStep);
      break;
    case kPhasePlentyStep:
      CountedStep(kPhasePlenty, kCmdPlentyStep, false);
      break;
    case kPhaseRoadBuilding:
      RoadBuilding(human);
      break;
    case kPhaseRoadBuildingStep:
      CountedStep(kPhaseRoadBuilding, kCmdRoadBuildingStep, true);
      break;
    case kPhaseMonopoly:
      Monopoly(human);
      break;
    case kPhaseVictoryCard:
      SimpleLocalEffect(kCmdVictoryPoint);
      break;
    case kPhaseCoverUp:
    case kPhaseCoverUpAgain:
      CoverUp(human);
      break;
    case kPhaseCoverUpStep:
      CountedStep(kPhaseCoverUp, kCmdCoverUpStep, true);
      break;
    case kPhasePresetDice:
      PresetDiceStep();
      break;
    case kPhaseEnergyGift:
      EnergyGiftStep();
      break;
    case kPhaseEnergyGiftDone:
    case kPhaseSamuraiDone:
      AfterBarrier(kPhaseBackToAction);
      break;
    case kPhaseSamurai:
      Samurai();
      break;
    case kPhaseSamuraiDiscard:
      Discard(human, kPhaseSamuraiNext);
      break;
    case kPhaseSamuraiNext:
      DiscardNext(kPhaseSamuraiDiscard);
      break;
    case kPhaseMiracle:
      SimpleLocalEffect(kCmdMiracle);
      break;
    case kPhaseChangeElement:
      ChangeElement(human);
      break;
    case kPhaseElementPanel:
      BoardTarget(human, kCmdPanelElement);
      break;
    case kPhasePortBreak:
      BoardTarget(human, kCmdPortBroken);
      break;
    case kPhaseRoadBreak:
      BoardTarget(human, kCmdBypassBroken);
      break;
    case kPhaseCurse:
      SimpleLocalEffect(kCmdCurse);
      break;
    case kPhaseChangeEnergy:
      ChangeEnergy(human);
      break;
    case kPhaseChangeEnergyStep:
      CountedStep(kPhaseChangeEnergy, kCmdChangeEnergyStep, false);
      break;
    case kPhaseResult:
      Result();
      break;
    case kPhaseResultWinner:
    case kPhaseResultScore:
    case kPhaseResultDice:
      ResultScreens(human);
      break;
    case kPhaseResultFade:
      fadeOut = true;
      break;
    default:
      // A phase without a step of its own: no record leads here (only
      // steps the game reaches are followed), and none ever should.
      game.phase = kPhaseBackToAction;
      break;
  }
}

// ---- Opening ----

void GameSession::Opening() {
  bannerX = std::min(bannerX + kBannerStep, kBannerStop);
  if (bannerX < kBannerStop) return;
  boardRevealed = true;
  const int seat = game.currentSeat;
  if (SeatIsMine(seat)) {
    FindInitialPowerSpots(game);
    if (Human(seat)) {
      game.sounds.push_back(kSoundTurnBell);
      setupBandRequested = true;
    }
  } else {
    ClearCornerCandidates(game);
  }
  game.phase = kPhaseSetupPowerSpot;
}

void GameSession::SetupPowerSpot(HumanInput* human) {
  const int seat = game.currentSeat;
  const StepTurn turn = sync_.Turn(seat);
  if (turn == StepTurn::kWait) return;
  if (turn == StepTurn::kFollow) {
    Replay(seat);
  } else {
    // A CPU that took over the seat here came by following it: the
    // candidates were found only on the seat's own machine.
    if (Cpu(seat)) FindInitialPowerSpots(game);
    int x = 0;
    int y = 0;
    if (!PlacementPoint(human, kCornerPoint, x, y)) return;
    if (x >= 0 && !Decide(seat, SeatCommand::AtPosition(kCmdPowerSpot, x, y))) return;
  }
  ClearCornerCandidates(game);
  const SeatCommand placed = RecordCommand(seat);
  if (game.reverseOrder && placed.code == kCmdPowerSpot) {
    GiveStartEnergy(game, seat, game.board.HitCorner(placed.X(), placed.Y()));
  }
  if (turn == StepTurn::kFollow) {
    FollowRecord();
  } else {
    game.phase = kPhaseSetupTokens;
  }
}

void GameSession::SetupTokens() {
  if (!game.TokensLanded()) return;
  const int seat = game.currentSeat;
  const StepTurn turn = sync_.Turn(seat);
  if (Remote(seat)) ClearEdgeCandidates(game);
  if (turn == StepTurn::kFollow) FollowRecord();
  if (turn != StepTurn::kDecide) return;
  if (game.reverseOrder) {
    FindInitialBypasses(game, seat);
  } else {
    FindBypasses(game, seat);
  }
  game.phase = kPhaseSetupBypass;
}

void GameSession::SetupBypass(HumanInput* human) {
  const int seat = game.currentSeat;
  if (!DecideHere()) return;
  if (Cpu(seat)) {
    // As at the power spot: a CPU that took over the seat finds them itself.
    if (game.reverseOrder) {
      FindInitialBypasses(game, seat);
    } else {
      FindBypasses(game, seat);
    }
  }
  int x = 0;
  int y = 0;
  if (!PlacementPoint(human, kEdgePoint, x, y)) return;
  if (x >= 0 && !Decide(seat, SeatCommand::AtPosition(kCmdBypass, x, y))) return;
  ClearEdgeCandidates(game);
  game.phase = kPhaseSetupNext;
}

void GameSession::SetupNext() {
  const int seat = game.currentSeat;
  if (sync_.Turn(seat) == StepTurn::kWait) return;
  ClearAllCommands();
  ClearCornerCandidates(game);
  ClearEdgeCandidates(game);
  const SetupStep step = NextSetupPlacer(seat, game.firstSeat, game.reverseOrder, game.playerCount);
  game.currentSeat = step.seat;
  if (step.setupDone) {
    game.reverseOrder = false;
    game.actionMode = 1;
    diceManager.Init();
    game.phase = kPhaseAction;
    if (Human(game.currentSeat)) {
      game.sounds.push_back(kSoundTurnBell);
      turnBandRequested = true;
    }
    return;
  }
  // The set-up's placements follow one another without a band: only the
  // opening announced the set-up, and a human places at once.
  game.reverseOrder = step.reverse;
  if (SeatIsMine(game.currentSeat)) FindInitialPowerSpots(game);
  game.phase = kPhaseSetupPowerSpot;
}

// ---- The turn ----

void GameSession::EndOfTurn() {
  if (!sync_.Barrier()) return;
  ClearAllCommands();
  PlayerStatus& ending = game.players[game.currentSeat];
  if (game.RuleOn(kRuleUseSkills) && ending.skillGauge != kSkillGaugeFull) {
    const bool mine = game.currentSeat == game.mySeat;
    ending.skillGauge = std::min(ending.skillGauge + kSkillGaugeStep, kSkillGaugeFull);
    if (mine) game.sounds.push_back(ending.skillGauge == kSkillGaugeFull ? kSoundSkillGaugeFull : kSoundSkillGain);
  }
  ++game.turnCount;
  game.currentSeat = NextTurnSeat(game.currentSeat, game.reverseOrder, game.playerCount);
  game.actionMode = 1;
  cardsUsedThisTurn = 0;
  diceManager.Init();
  if (Human(game.currentSeat) && game.currentSeat == game.mySeat) {
    game.sounds.push_back(kSoundTurnBell);
    turnBandRequested = true;
  }
  game.phase = kPhaseAction;
}

void GameSession::Roll(HumanInput* human) {
  game.actionMode = 2;
  diceManager.Update();
  if (diceManager.finished) {
    int face1 = 0;
    int face2 = 0;
    if (NextPresetRoll(game.presetDice, face1, face2)) TrimPresetDice(game.presetDice, 1);
    for (BoardCell& cell : game.board.cells) cell.highlight = cell.active && cell.chip == diceManager.sum;
    game.phase = kPhaseSumShown;
    return;
  }
  const int seat = game.currentSeat;
  if (Remote(seat)) {
    // The roller writes its dice, and later their end, as it steps to the
    // barrier: each, taken once, takes this machine there too. Its record's
    // phase alone cannot say which visit of the roll it left (the roll
    // comes round twice), and dice finished here without that step would
    // take this machine to the sum past a barrier every machine must stand
    // in.
    const SeatCommand command = RecordCommand(seat);
    if (command.code == kCmdDice && diceManager.state == kDiceRolling) {
      if (!SeatCommandInDomain(command)) {
        ++game.refusedCommands;
        return;
      }
      diceManager.UsePresetRoll(command.args[0], command.args[1], game.sounds);
      game.phase = kPhaseRollBarrier;
    } else if (command.code == kCmdDiceFinished && diceManager.state == kDiceShown) {
      diceManager.Finish();
      game.phase = kPhaseRollBarrier;
    }
    return;
  }
  if (!sync_.Barrier()) return;
  if (Human(seat)) {
    if (human != nullptr && human->Proceed()) StopDice();
  } else if (Cpu(seat) && CpuReady()) {
    StopDice();
  }
}

void GameSession::StopDice() {
  const int seat = game.currentSeat;
  if (diceManager.state == kDiceShown) {
    diceManager.Finish();
    Write(seat, SeatCommand::Make(kCmdDiceFinished));
    game.phase = kPhaseRollBarrier;
    return;
  }
  int face1 = 0;
  int face2 = 0;
  if (NextPresetRoll(game.presetDice, face1, face2)) {
    if (!diceManager.UsePresetRoll(face1, face2, game.sounds)) return;
  } else if (!diceManager.Stop(game.sounds)) {
    return;
  }
  if (diceManager.BothStopped()) {
    Write(seat, SeatCommand::Make(kCmdDice, {diceManager.dice[0].face, diceManager.dice[1].face}));
    game.phase = kPhaseRollBarrier;
  }
}

void GameSession::SumShown(HumanInput* human) {
  const int seat = game.currentSeat;
  if (Remote(seat)) {
    // The roller writes that it has seen the sum as it goes on from it,
    // once a turn: taken by itself, also when its short visit of this
    // phase never came in.
    if (sync_.RecordPhase(seat) >= 0 && RecordCommand(seat).code == kCmdSumSeen) game.phase = kPhaseYield;
    return;
  }
  if (!sync_.Barrier()) return;
  const bool go = Human(seat) ? (human != nullptr && human->Proceed()) : (Cpu(seat) && CpuReady());
  if (!go) return;
  Write(seat, SeatCommand::Make(kCmdSumSeen));
  game.phase = kPhaseYield;
}

void GameSession::Yield() {
  const int seat = game.currentSeat;
  if (sync_.Turn(seat) == StepTurn::kWait) return;
  const int sum = diceManager.sum;
  if (sum >= 0 && sum < kDiceSums) ++game.diceRecord[seat][sum];
  const int hit = MarkProtagonistHit(game, sum);
  if (hit >= 0 && sum != 7) {
    magicCircleRequested = true;
    game.sounds.push_back(kSoundMagicCircle);
  }
  if (sum == 7 && game.board.ProtagonistCell() >= 0) {
    game.phase = kPhaseSeven;
  } else if (game.protagonistKind == kProtagonistFortune) {
    game.phase = kPhaseFortunePaper;
  } else {
    Produce(game, sum);
    game.phase = kPhaseTokensLand;
  }
}

void GameSession::BackToAction() {
  if (!sync_.Barrier()) return;
  // Every card and skill ends here, so none is in use any more. Kept until
  // a CPU's next action step only, a knight used by a human would still be
  // in use at the move after a later 7 (in the same turn, or turns later
  // where no CPU plays) and turn it into a theft the protagonist does not
  // make; and a machine that follows a CPU seat, which never runs that
  // step, would steal where the CPU's machine does not.
  game.cardInUse = kCardNone;
  ClearAllCommands();
  for (int seat = 0; seat < game.playerCount; ++seat) game.players[seat].bypassLength = LongestBypass(game, seat);
  game.phase = kPhaseAction;
}

void GameSession::Action(HumanInput* human) {
  const VictoryCheck victory = CheckVictory(game);
  if (victory.lateGameStarted) music = GameMusic::kLateGame;
  if (victory.winner != kNoSeat) {
    game.winner = victory.winner;
    music = GameMusic::kStop;
    game.phase = kPhaseResult;
    return;
  }
  const int seat = game.currentSeat;
  const StepTurn turn = sync_.Turn(seat);
  if (turn == StepTurn::kWait) return;
  if (turn == StepTurn::kFollow) {
    const SeatCommand command = RecordCommand(seat);
    const int shown = sync_.RecordPhase(seat);
    if (command.code == kCmdEndTurn) {
      if (game.actionMode == 2) game.phase = kPhaseEndChosen;
    } else if (command.code == kCmdSkillUsed && SeatCommandInDomain(command)) {
      game.cardInUse = command.args[0];
      skillEffect.Open(seat, command.args[1]);
      game.players[seat].skillGauge = 0;
      game.phase = kPhaseSkillCutIn;
    } else if (command.code >= kCmdBuyBypass && command.code <= kCmdExchangeChosen) {
      const int phases[] = {kPhaseBuyBypass, kPhaseBuyPowerSpot, kPhaseBuyHighPowerSpot, kPhaseBuyCard,
                            kPhaseExchange};
      game.phase = phases[command.code - kCmdBuyBypass];
    } else if (shown == kPhaseRoll || shown == kPhaseBuy || shown == kPhaseCardChoice) {
      game.phase = shown;
    } else if (shown == kPhaseTrade) {
      tradeView = TradeOffer{};
      tradeClientState = 1;
      game.phase = kPhaseTrade;
    }
    return;
  }
  if (Human(seat)) {
    if (human == nullptr) return;
    const PlayerStatus& p = game.players[seat];
    const bool handAllowed = !p.hand.empty() && (game.RuleOn(kRuleSeveralSpellCards) || cardsUsedThisTurn == 0);
    if (seat == game.mySeat && handAllowed && human->OpenHand()) {
      game.phase = kPhaseCardChoice;
      return;
    }
    // A full gauge may be used before the roll too (the cover-up skill sets
    // the user's own coming roll); the other actions follow the stage.
    const int choice = human->ActionChoice(game.actionMode, SkillUsable());
    const bool allowed = (choice == 3 && SkillUsable()) ||
                         (game.actionMode == 1 ? choice == 4
                                               : (choice == 0 || choice == 2 || (choice == 1 && seat == game.mySeat)));
    if (choice >= 0 && allowed) ApplyActionChoice(choice);
    return;
  }
  if (!Cpu(seat) || !CpuReady()) return;
  Write(seat, SeatCommand{});
  game.targetPlayer = 0;  // no seat, count or element in play
  game.cardInUse = kCardNone;
  const CpuBuild build = CpuChooseBuild(game, seat);
  switch (build.kind) {
    case CpuBuild::kRoll:
      ApplyActionChoice(4);
      break;
    case CpuBuild::kBuy:
      ApplyBuyChoice(build.buyChoice);
      break;
    default:
      ApplyActionChoice(2);
      break;
  }
}

void GameSession::ApplyActionChoice(int choice) {
  const int seat = game.currentSeat;
  switch (choice) {
    case 0:
      game.phase = kPhaseBuy;
      break;
    case 1:
      tradeOffer = TradeOffer{};
      game.phase = kPhaseTrade;
      break;
    case 2:
      Write(seat, SeatCommand::Make(kCmdEndTurn));
      game.phase = kPhaseEndChosen;
      break;
    case 3: {
      const int character = game.Character(seat);
      const int kind = SkillKindForCharacter(character);
      game.cardInUse = kind;
      Write(seat, SeatCommand::Make(kCmdSkillUsed, {kind, character}));
      skillEffect.Open(seat, character);
      game.players[seat].skillGauge = 0;
      game.phase = kPhaseSkillCutIn;
      break;
    }
    case 4:
      game.phase = kPhaseRoll;
      break;
    default:
      break;
  }
}

void GameSession::ApplyBuyChoice(int choice) {
  const int seat = game.currentSeat;
  // The human's dialog or the CPU's build step has taken the cost.
  purchasePaidHere_ = choice >= kBuyBypass && choice <= kBuySpellCard;
  switch (choice) {
    case kBuyClose:
      game.phase = kPhaseAction;
      break;
    case kBuyBypass:
      FindBypasses(game, seat);
      Write(seat, SeatCommand::Make(kCmdBuyBypass));
      game.phase = kPhaseBuyBypass;
      break;
    case kBuyPowerSpot:
      FindPowerSpots(game, seat);
      Write(seat, SeatCommand::Make(kCmdBuyPowerSpot));
      game.phase = kPhaseBuyPowerSpot;
      break;
    case kBuyHighPowerSpot:
      FindHighPowerSpots(game, seat);
      Write(seat, SeatCommand::Make(kCmdBuyHighPowerSpot));
      game.phase = kPhaseBuyHighPowerSpot;
      break;
    case kBuySpellCard:
      Write(seat, SeatCommand::Make(kCmdBuyCard));
      game.phase = kPhaseBuyCard;
      break;
    default:
      if (choice >= kBuyExchangeFirst && choice < kBuyChoiceCount) {
        exchangeWanted = choice - kBuyExchangeFirst;
        Write(seat, SeatCommand::Make(kCmdExchangeChosen));
        game.phase = kPhaseExchange;
      }
      break;
  }
}

void GameSession::Buy(HumanInput* human) {
  const int seat = game.currentSeat;
  if (Remote(seat)) {
    const SeatCommand command = RecordCommand(seat);
    if (!sync_.RecordLeft()) return;
    if (command.code >= kCmdBuyBypass && command.code <= kCmdExchangeChosen) {
      const int phases[] = {kPhaseBuyBypass, kPhaseBuyPowerSpot, kPhaseBuyHighPowerSpot, kPhaseBuyCard,
                            kPhaseExchange};
      game.phase = phases[command.code - kCmdBuyBypass];
    } else if (sync_.RecordPhase(seat) == kPhaseAction) {
      game.phase = kPhaseAction;
    }
    return;
  }
  if (Cpu(seat)) {
    // A CPU that took over the seat with the dialog open buys what its build
    // step would, or closes the dialog (and its action step ends the turn).
    if (!sync_.Barrier() || !CpuReady()) return;
    Write(seat, SeatCommand{});
    const CpuBuild build = CpuChooseBuild(game, seat);
    ApplyBuyChoice(build.kind == CpuBuild::kBuy ? build.buyChoice : kBuyClose);
    return;
  }
  if (!Human(seat) || human == nullptr || !sync_.Barrier()) return;
  PlayerStatus& p = game.players[seat];
  std::array<bool, kBuyChoiceCount> enabled = BuyButtonsEnabled(p, game.deck.empty());
  // Nothing to buy where nothing can be placed: the placement would wait for
  // a click that can never land.
  if (enabled[kBuyPowerSpot] && FindPowerSpots(game, seat) == 0) enabled[kBuyPowerSpot] = false;
  if (enabled[kBuyHighPowerSpot] && FindHighPowerSpots(game, seat) == 0) enabled[kBuyHighPowerSpot] = false;
  if (enabled[kBuyBypass] && FindBypasses(game, seat) == 0) enabled[kBuyBypass] = false;
  ClearCornerCandidates(game);
  ClearEdgeCandidates(game);
  const int choice = human->BuyChoice(enabled);
  if (choice < 0 || choice >= kBuyChoiceCount || !enabled[choice]) return;
  if (choice >= kBuyBypass && choice <= kBuySpellCard) {
    p.Pay(BuyCost(choice));
    game.sounds.push_back(kSoundBuy);
  }
  ApplyBuyChoice(choice);
}

void GameSession::Exchange(HumanInput* human) {
  const int seat = game.currentSeat;
  if (!DecideHere()) return;
  PlayerStatus& p = game.players[seat];
  int paid = -1;
  if (Human(seat)) {
    if (human == nullptr) return;
    const auto payable = PayableElements(p, exchangeWanted);
    paid = human->ExchangePayment(payable, exchangeWanted);
    if (paid < 0 || (IsElement(paid) && !payable[paid])) return;
  } else {
    if (!Cpu(seat) || !CpuReady()) return;
    // What its build step chose; a CPU that took over the seat here never
    // learnt what the human wanted, and wants what it would itself.
    exchangeWanted = CpuExchangeWanted(p);
    if (IsElement(exchangeWanted)) paid = CpuExchangePayment(p, exchangeWanted);
  }
  if (IsElement(paid)) {
    const int amount = p.EffectiveRate(paid);
    Decide(seat, SeatCommand::Make(kCmdExchangeDone, {paid, amount, exchangeWanted}));
  } else {
    Write(seat, SeatCommand::Make(kCmdExchangeDone, {kCurseItem + 1}));
  }
  game.phase = kPhaseBackToAction;
}

void GameSession::BuyPlacement(HumanInput* human, int phase) {
  const int seat = game.currentSeat;
  PlayerStatus& p = game.players[seat];
  const StepTurn turn = sync_.Turn(seat);
  if (turn == StepTurn::kWait) return;
  const Energies& cost = phase == kPhaseBuyBypass      ? kCostBypass
                         : phase == kPhaseBuyPowerSpot ? kCostPowerSpot
                                                       : kCostHighPowerSpot;
  if (turn == StepTurn::kFollow) {
    if (p.CanPay(cost)) p.Pay(cost);
    Replay(seat);
    FollowRecord();
    return;
  }
  if (!purchasePaidHere_) {
    // A CPU that took over the seat here came by following the buyer, who
    // paid at his own dialog: it pays where the machines that follow it
    // pay, and finds the candidates the buyer's machine found.
    if (p.CanPay(cost)) p.Pay(cost);
    if (phase == kPhaseBuyBypass) FindBypasses(game, seat);
    if (phase == kPhaseBuyPowerSpot) FindPowerSpots(game, seat);
    if (phase == kPhaseBuyHighPowerSpot) FindHighPowerSpots(game, seat);
    purchasePaidHere_ = true;
  }
  const int kind = phase == kPhaseBuyBypass ? kEdgePoint : kCornerPoint;
  const int code = phase == kPhaseBuyBypass ? kCmdBypass : phase == kPhaseBuyPowerSpot ? kCmdPowerSpot : kCmdHighPowerSpot;
  int x = 0;
  int y = 0;
  if (!PlacementPoint(human, kind, x, y)) return;
  if (x >= 0 && !Decide(seat, SeatCommand::AtPosition(code, x, y))) return;
  purchasePaidHere_ = false;
  ClearCornerCandidates(game);
  ClearEdgeCandidates(game);
  game.phase = kPhaseBackToAction;
}

void GameSession::BuyCard() {
  const int seat = game.currentSeat;
  const StepTurn turn = sync_.Turn(seat);
  if (turn == StepTurn::kWait) return;
  if (turn == StepTurn::kFollow) {
    PlayerStatus& p = game.players[seat];
    if (p.CanPay(kCostSpellCard)) p.Pay(kCostSpellCard);
    DealCard(game, seat);
    FollowRecord();
    return;
  }
  // Not paid here: a CPU took over the buyer's seat here (see BuyPlacement).
  PlayerStatus& p = game.players[seat];
  if (!purchasePaidHere_ && p.CanPay(kCostSpellCard)) p.Pay(kCostSpellCard);
  purchasePaidHere_ = false;
  DealCard(game, seat);
  game.phase = kPhaseBuyCardDone;
}

// ---- Spell cards and skills ----

void GameSession::CardChoice(HumanInput* human) {
  const int seat = game.currentSeat;
  PlayerStatus& p = game.players[seat];
  if (Remote(seat)) {
    const SeatCommand command = RecordCommand(seat);
    if (command.code == kCmdCardUsed && sync_.RecordLeft()) {
      if (!SeatCommandInDomain(command)) {
        ++game.refusedCommands;
        return;
      }
      p.RemoveCard(command.args[0]);
      UseChosenCard(game, seat, command.args[0]);
      spellCardEffect.Open(command.args[0], command.args[1]);
      FollowRecord();
    } else if (sync_.RecordLeft() && sync_.RecordPhase(seat) == kPhaseAction) {
      game.phase = kPhaseAction;
    }
    return;
  }
  if (Cpu(seat)) {
    // A CPU plays no spell card: one that took over the seat with the hand
    // open closes it.
    if (!sync_.Barrier() || !CpuReady()) return;
    Write(seat, SeatCommand{});
    game.phase = kPhaseAction;
    return;
  }
  if (human == nullptr || !sync_.Barrier()) return;
  const int kind = human->HandChoice(p.HandKinds());
  if (kind == -2) {
    game.phase = kPhaseAction;
    return;
  }
  if (kind < 0 || !p.RemoveCard(kind)) return;
  // One card a turn unless the rules allow several: the rest of the hand
  // goes dark at once.
  if (!game.RuleOn(kRuleSeveralSpellCards)) p.DisableHand();
  ++cardsUsedThisTurn;
  Write(seat, SeatCommand::Make(kCmdCardUsed, {kind, 0}));
  game.phase = UseChosenCard(game, seat, kind);
  spellCardEffect.Open(kind, 0);
}

void GameSession::CardCutIn(HumanInput* human) {
  spellCardEffect.Update();
  const int seat = game.currentSeat;
  if (!Human(seat)) {
    if (Remote(seat) && sync_.RecordLeft()) FollowRecord();
    if (Cpu(seat)) game.phase = kPhaseCardEffect;
    return;
  }
  if (sync_.Barrier() && spellCardEffect.finished && human != nullptr && human->Proceed()) game.phase = kPhaseCardEffect;
}

void GameSession::CardEffect() {
  const int seat = game.currentSeat;
  const StepTurn turn = sync_.Turn(seat);
  if (turn == StepTurn::kWait) return;
  if (turn == StepTurn::kFollow) {
    UseCard(game, game.cardInUse);
    FollowRecord();
    // The samurai's search for the next discarder has no barrier, so the
    // deciding machine's record may already show a discard: every machine
    // finds the discarders itself, from the first seat.
    if (game.phase == kPhaseSamuraiDiscard) {
      game.targetPlayer = 0;  // a seat: the search starts again at the first
      game.phase = kPhaseSamurai;
    }
    return;
  }
  spellCardEffect.Init();
  game.phase = UseCard(game, game.cardInUse);
  if (SeatIsMine(seat) && game.phase == kPhaseMoveProtagonist) FindProtagonistCells(game);
}

void GameSession::SkillCutIn() {
  skillEffect.Update();
  const int seat = game.currentSeat;
  const StepTurn turn = sync_.Turn(seat);
  if (turn == StepTurn::kFollow && RecordCommand(seat).code == kCmdSkillDone) FollowRecord();
  if (turn != StepTurn::kDecide || !skillEffect.finished) return;
  Write(seat, SeatCommand::Make(kCmdSkillDone));
  game.phase = kPhaseSkillEffect;
}

// ---- The seven ----

void GameSession::Seven(int first) {
  const int next = NextSevenDiscarder(game, first);
  if (next < 0) {
    game.phase = kPhaseMoveProtagonist;
    return;
  }
  StartDiscard(next, SevenKeepTarget(game.players[next].DiscardTotal()), kPhaseDiscard);
}

void GameSession::StartDiscard(int seat, int keep, int discardPhase) {
  game.targetPlayer = seat;  // a seat: the discarder
  discardKeep = keep;
  discardTaken_ = -1;
  discardTakenBefore_ = -1;
  game.phase = discardPhase;
}

void GameSession::Discard(HumanInput* human, int nextPhase) {
  const int seat = game.targetPlayer;
  if (!IsSeat(seat)) {
    game.phase = kPhaseBackToAction;
    return;
  }
  if (Remote(seat)) {
    const SeatCommand command = RecordCommand(seat);
    if (command.code != kCmdDiscardUnit) return;
    // The discarder's record at the step after a unit, with another element
    // than the unit this machine took last, shows the next unit, also when
    // its short visit of this step never came in (it holds the last unit's
    // command there, and cannot go on from that step without this machine).
    const bool nextUnit = sync_.RecordPhase(seat) == nextPhase && command.args[0] != discardTaken_;
    // A record of the unit this machine took last, shown at the step after
    // it, that came in just behind the discarder's first datagram of this
    // step (a network that reorders) looks like the next unit of that
    // element. The next unit is taken once the discarder has shown this
    // step, or the step after it, in more records since the two stood here
    // than a datagram and its repeat: a late copy is one datagram, and the
    // next ones show this step. Counted by record, not by frame, as a
    // machine held up takes the whole next unit in one frame.
    const bool lateCopy = command.args[0] == discardTaken_ && sync_.RecordsHere(seat) <= kLateRecords &&
                          sync_.RecordsElsewhere(seat) <= kLateRecords;
    if ((sync_.RecordLeft(seat) && !lateCopy) || nextUnit) {
      ApplySeatCommand(game, seat, command, true);
      discardTakenBefore_ = discardTaken_;
      discardTaken_ = command.args[0];
      game.phase = nextPhase;
    }
    return;
  }
  if (!sync_.Barrier()) return;
  PlayerStatus& p = game.players[seat];
  int item = -1;
  if (Human(seat)) {
    if (human == nullptr) return;
    item = human->DiscardChoice(seat, p.DiscardTotal() - discardKeep);
    if (item < 0) return;
  } else {
    item = CpuDiscardChoice(p);
  }
  if (!Decide(seat, SeatCommand::Make(kCmdDiscardUnit, {item}))) return;
  game.phase = nextPhase;
}

bool GameSession::SomeoneWentOnFromHere(int discardPhase) const {
  // A machine that stood here with this one and has gone on passed this
  // barrier. Seen here in two frames first: a record that came in behind
  // its first one here (a network that reorders) shows the step before.
  if (sync_.SomeoneStoodHereAndWentOn()) return true;
  const int seat = game.targetPlayer;
  const int shown = sync_.RecordPhase(seat);
  if (!Remote(seat) || shown < 0 || shown == game.phase) return false;
  const SeatCommand command = RecordCommand(seat);
  // Its discard is over: it says so only once it has gone on from here.
  if (command.code == kCmdDiscardDone) return true;
  // At its next unit, still showing the unit this machine took last. A late
  // record of its visit of that step before this unit shows the unit before:
  // only where the two differ can the record tell the visits apart.
  return command.code == kCmdDiscardUnit && shown == discardPhase && discardTaken_ >= 0 &&
         command.args[0] == discardTaken_ && discardTaken_ != discardTakenBefore_;
}

// After each unit the seat discards again while it holds more than it keeps;
// once down to that, its machine says so and the next discarder of the seven
// or of the samurai's skill is sought.
void GameSession::DiscardNext(int discardPhase) {
  if (!sync_.Barrier(SomeoneWentOnFromHere(discardPhase))) return;
  const int seat = game.targetPlayer;
  if (game.players[seat].DiscardTotal() > discardKeep) {
    game.phase = discardPhase;
    return;
  }
  if (SeatIsMine(seat)) Write(seat, SeatCommand::Make(kCmdDiscardDone));
  if (discardPhase == kPhaseDiscard) {
    Seven(seat + 1);
    return;
  }
  game.targetPlayer = seat + 1;  // a seat: the samurai's search goes on after the discarder
  game.phase = kPhaseSamurai;
}

void GameSession::MoveProtagonistStep(HumanInput* human) {
  const int seat = game.currentSeat;
  if (!DecideHere()) return;
  FindProtagonistCells(game);
  int x = 0;
  int y = 0;
  if (!PlacementPoint(human, kCellPoint, x, y)) return;
  if (x >= 0 && !Decide(seat, SeatCommand::AtPosition(kCmdProtagonist, x, y))) return;
  ClearCellCandidates(game);
  game.phase = kPhaseMoveDone;
}

void GameSession::MoveDone() {
  const bool steal = !TheftVictims(game).empty() && TheftFollowsMove(game);
  game.phase = steal ? kPhaseChooseVictim : kPhaseBackToAction;
}

void GameSession::ChooseVictim(HumanInput* human) {
  const int seat = game.currentSeat;
  const StepTurn turn = sync_.Turn(seat);
  if (turn == StepTurn::kWait) return;
  if (turn == StepTurn::kFollow) {
    if (RecordCommand(seat).code == kCmdTheft) Replay(seat);
    stealVictim = RecordCommand(seat).args[0];
    FollowRecord();
    return;
  }
  if (NobodyElseHoldsEnergy(game)) {
    Write(seat, SeatCommand::Make(kCmdTheft, {kNobody, kNoneByte}));
    game.phase = kPhaseStealDone;
    return;
  }
  int victim = kNobody;
  if (Human(seat)) {
    if (human == nullptr) return;
    std::array<bool, kSeatCount> enabled{};
    for (int v : TheftVictims(game)) enabled[v] = true;
    victim = human->VictimChoice(enabled);
    if (!IsSeat(victim) || !enabled[victim]) return;
    if (game.RuleOn(kRuleEnergyOpen)) {
      stealVictim = victim;
      game.phase = kPhaseChooseStolen;
      return;
    }
  } else {
    if (!Cpu(seat) || !CpuReady()) return;
    victim = CpuChooseVictim(game);
  }
  const int element = IsSeat(victim) ? RandomHeldElement(game.players[victim]) : -1;
  const SeatCommand theft = SeatCommand::Make(kCmdTheft, {victim, element < 0 ? kNoneByte : element});
  Decide(seat, theft);
  game.phase = kPhaseStealDone;
}

void GameSession::ChooseStolen(HumanInput* human) {
  const int seat = game.currentSeat;
  if (!DecideHere()) return;
  if (Cpu(seat)) {
    // A CPU that took over the seat here never learnt the victim the human
    // chose (it travels only with the theft): it steals as its own theft
    // does, from a victim and of an element drawn.
    if (!CpuReady()) return;
    const int victim = CpuChooseVictim(game);
    const int element = IsSeat(victim) ? RandomHeldElement(game.players[victim]) : -1;
    Decide(seat, SeatCommand::Make(kCmdTheft, {victim, element < 0 ? kNoneByte : element}));
    game.phase = kPhaseStealDone;
    return;
  }
  if (human == nullptr || !IsSeat(stealVictim)) return;
  std::array<bool, kElementCount> enabled{};
  for (int e = 0; e < kElementCount; ++e) enabled[e] = game.players[stealVictim].energy[e] > 0;
  const int element = human->ElementChoice(enabled, 1);
  if (!IsElement(element) || !enabled[element]) return;
  Decide(seat, SeatCommand::Make(kCmdTheft, {stealVictim, element}));
  game.phase = kPhaseStealDone;
}

// ---- Fortune ----

void GameSession::FortunePaper() {
  const int seat = game.currentSeat;
  const StepTurn turn = sync_.Turn(seat);
  if (turn == StepTurn::kWait) return;
  if (turn == StepTurn::kFollow) {
    Replay(seat);
    // The yield of the fortune is this machine's own step, whatever phase
    // the record has reached since.
    game.phase = kPhaseFortuneYield;
  } else {
    const int fortune = DrawFortune();
    Decide(seat, SeatCommand::Make(kCmdFortune, {fortune}));
    game.phase = kPhaseFortuneYield;
  }
  if (game.protagonistHit) {
    game.sounds.push_back(kSoundFortunePaper);
    fortunePaperRequested = true;
  }
}

void GameSession::FortuneYield() {
  ProduceFortune(game, diceManager.sum, game.fortuneResult);
  if (game.protagonistHit) fortuneEffectRequested = game.fortuneResult;
  game.phase = kPhaseTokensLand;
}

// ---- Trade ----

void GameSession::Trade(HumanInput* human) {
  const int seat = game.currentSeat;
  game.tradeFlag = game.phase != kPhaseTrade || game.tradeFlag;
  if (!Human(seat) || seat != game.mySeat) {
    // Another seat trades: this machine's own player may answer.
    const int me = game.mySeat;
    if (Human(me) && human != nullptr && game.phase == kPhaseTrade) {
      const bool wish = human->TradeWish(tradeView, tradeClientState >= 2) &&
                        ClientCanAccept(game.players[me], tradeView);
      if (wish && tradeClientState == 2) tradeClientState = 50;
      Write(me, tradeClientState == 50 ? SeatCommand::Make(kCmdTradeWish) : SeatCommand{});
    }
    if (!Remote(seat)) {
      // A CPU never trades: one that took over the trading seat closes the
      // trade, once every machine stands where it does (from the step after
      // a button, by way of the trade itself, as the trader's machine goes).
      if (sync_.Barrier()) game.phase = game.phase == kPhaseTradeStep ? kPhaseTrade : kPhaseBackToAction;
      return;
    }
    if (!sync_.RecordLeft()) return;
    const SeatCommand command = RecordCommand(seat);
    if (command.code == kCmdTradeButton && SeatCommandInDomain(command) && game.phase == kPhaseTrade) {
      const int state = MirrorTradeButton(tradeView, command.args[0]);
      if (state == 2) tradeClientState = 2;
      if (state == 1) tradeClientState = 1;
    }
    if (command.code == kCmdTradeDone && SeatCommandInDomain(command) && game.phase != kPhaseTradeDone) {
      TradeOffer offer;
      offer.receive = tradeView.pay;
      offer.pay = tradeView.receive;
      if (!ApplyTrade(game.players[seat], game.players[command.args[0]], offer)) ++game.refusedCommands;
    }
    FollowRecord();
    if (game.phase == kPhaseBackToAction) tradeClientState = 1;
    return;
  }
  // This machine's human trades.
  if (game.phase == kPhaseTradeStep) {
    if (sync_.Barrier()) {
      Write(seat, SeatCommand{});
      game.phase = kPhaseTrade;
    }
    return;
  }
  if (game.phase == kPhaseTradeDone) {
    AfterBarrier(kPhaseBackToAction);
    return;
  }
  if (!sync_.Barrier() || human == nullptr) return;
  std::array<bool, kSeatCount> wishing{};
  for (int s = 0; s < game.playerCount; ++s) wishing[s] = s != seat && RecordCommand(s).code == kCmdTradeWish;
  const int button = human->TradeStep(tradeOffer, wishing);
  if (button < 0) return;
  if (button == kTradeClose) {
    Write(seat, SeatCommand::Make(kCmdTradeClosed));
    game.phase = kPhaseTradeDone;
    return;
  }
  if (button >= kTradePartnerFirst && button < kTradePartnerFirst + kSeatCount) {
    const int partner = button - kTradePartnerFirst;
    if (!wishing[partner]) return;
    if (ApplyTrade(game.players[seat], game.players[partner], tradeOffer)) {
      Write(seat, SeatCommand::Make(kCmdTradeDone, {partner}));
      game.phase = kPhaseTradeDone;
    }
    return;
  }
  Write(seat, SeatCommand::Make(kCmdTradeButton, {button}));
  game.phase = kPhaseTradeStep;
}

// ---- Card steps ----

void GameSession::ElementPick(HumanInput* human, int pickCommand, int nextPhase) {
  const int seat = game.currentSeat;
  if (!DecideHere(pickCommand)) return;
  if (human == nullptr || !Human(seat)) {
    // The card ends. A CPU that took over the seat after a pick must not
    // leave the human's pick in the record: the machines that follow it
    // would take it again.
    Write(seat, SeatCommand{});
    game.phase = kPhaseBackToAction;
    return;
  }
  std::array<bool, kElementCount> all;
  all.fill(true);
  const int element = human->ElementChoice(all, game.targetPlayer);
  if (!IsElement(element)) return;
  Decide(seat, SeatCommand::Make(pickCommand, {element}));
  game.phase = nextPhase;
}

void GameSession::CountedStep(int again, int stepCommand, bool commandAtEnd) {
  if (!sync_.Barrier()) return;
  const int seat = game.currentSeat;
  --game.targetPlayer;  // a count: one unit fewer left
  const bool more = game.targetPlayer > 0;
  // The user's machine tells the step in its record: a machine that
  // follows the card waits for it there.
  if (SeatIsMine(seat)) Write(seat, more || commandAtEnd ? SeatCommand::Make(stepCommand) : SeatCommand{});
  if (more) {
    game.phase = again;
    return;
  }
  game.targetPlayer = 0;  // a count: the card's units are all taken
  ClearEdgeCandidates(game);
  game.phase = kPhaseBackToAction;
}

void GameSession::RoadBuilding(HumanInput* human) {
  const int seat = game.currentSeat;
  if (!DecideHere(kCmdRoadBuildingBypass)) return;
  if (FindBypasses(game, seat) == 0 || !Human(seat)) {
    // No edge left to build on: the card ends instead of waiting forever.
    Write(seat, SeatCommand::Make(kCmdRoadBuildingStep));
    ClearEdgeCandidates(game);
    game.phase = kPhaseBackToAction;
    return;
  }
  int x = 0;
  int y = 0;
  if (human == nullptr || !human->BoardClick(x, y)) return;
  if (!Decide(seat, SeatCommand::AtPosition(kCmdRoadBuildingBypass, x, y))) return;
  game.phase = kPhaseRoadBuildingStep;
}

void GameSession::Monopoly(HumanInput* human) { ElementPick(human, kCmdMonopoly, kPhaseBackToAction); }

void GameSession::SimpleLocalEffect(int command) {
  const int seat = game.currentSeat;
  if (!DecideHere(command)) return;
  SeatCommand decided = SeatCommand::Make(command);
  if (command == kCmdMiracle) decided = SeatCommand::Make(command, {GetRandom(kDieFaces - 1) + 1});
  Decide(seat, decided);
  game.phase = kPhaseBackToAction;
}

void GameSession::CoverUp(HumanInput* human) {
  const int seat = game.currentSeat;
  if (!DecideHere(kCmdCoverUp)) return;
  if (human == nullptr || !Human(seat)) {
    game.phase = kPhaseBackToAction;
    return;
  }
  int face1 = 1;
  int face2 = 1;
  if (!human->DiceChoice(face1, face2)) return;
  Decide(seat, SeatCommand::Make(kCmdCoverUp, {face2, face1}));
  game.phase = kPhaseCoverUpStep;
}

void GameSession::PresetDiceStep() {
  const int seat = game.currentSeat;
  const StepTurn turn = sync_.Turn(seat);
  if (turn == StepTurn::kWait) return;
  if (turn == StepTurn::kFollow) {
    TrimPresetDice(game.presetDice, game.playerCountCopy);
    Replay(seat);
    FollowRecord();
    return;
  }
  TrimPresetDice(game.presetDice, game.playerCountCopy);
  const std::vector<int> faces = PresetByCount(game);
  SeatCommand command = SeatCommand::Make(kCmdPresetDice);
  for (size_t k = 0; k < faces.size() && k < command.args.size(); ++k) command.args[k] = static_cast<uint8_t>(faces[k]);
  Write(seat, command);
  game.phase = kPhaseBackToAction;
}

void GameSession::EnergyGiftStep() {
  const int seat = game.currentSeat;
  if (!DecideHere()) return;
  Decide(seat, SeatCommand::Make(kCmdEnergyGift, {GetRandom(kElementCount - 1)}));
  game.phase = kPhaseEnergyGiftDone;
}

void GameSession::Samurai() {
  const int next = NextSamuraiDiscarder(game, game.targetPlayer);
  if (next < 0) {
    game.phase = kPhaseSamuraiDone;
    return;
  }
  StartDiscard(next, kSamuraiKeep, kPhaseSamuraiDiscard);
}

void GameSession::ChangeElement(HumanInput* human) {
  const int seat = game.currentSeat;
  const StepTurn turn = sync_.Turn(seat);
  if (turn == StepTurn::kFollow) FollowRecord();
  if (turn != StepTurn::kDecide) return;
  if (human == nullptr || !Human(seat)) {
    game.phase = kPhaseBackToAction;
    return;
  }
  std::array<bool, kElementCount> all;
  all.fill(true);
  const int element = human->ElementChoice(all, 1);
  if (!IsElement(element)) return;
  game.targetPlayer = element;  // an element: the one a chosen panel takes
  FindElementPanels(game, element);
  game.phase = kPhaseElementPanel;
}

void GameSession::BoardTarget(HumanInput* human, int command) {
  const int seat = game.currentSeat;
  if (!DecideHere(command)) return;
  bool any = false;
  if (command == kCmdPanelElement) {
    for (const BoardCell& c : game.board.cells) any = any || (c.elementCandidate && c.active);
  } else if (command == kCmdPortBroken) {
    any = CountCornerCandidates(game) > 0;
  } else {
    any = CountEdgeCandidates(game) > 0;
  }
  // Nothing left to click (no port or foreign bypass to break, no panel of
  // another element), or no human to click it (a CPU that took over a
  // silent seat has no routine for a card): the card ends here instead of
  // waiting for a click that can never come.
  if (!any || !Human(seat)) {
    ClearCellCandidates(game);
    ClearCornerCandidates(game);
    ClearEdgeCandidates(game);
    game.phase = kPhaseBackToAction;
    return;
  }
  int x = 0;
  int y = 0;
  if (human == nullptr || !human->BoardClick(x, y)) return;
  SeatCommand decided = SeatCommand::AtPosition(command, x, y);
  if (command == kCmdPanelElement) decided.extra = static_cast<uint8_t>(game.targetPlayer);
  if (!Decide(seat, decided)) return;
  if (command != kCmdPanelElement) {
    breakEffectRequested = true;
    breakX = x;
    breakY = y;
  }
  game.phase = kPhaseBackToAction;
}

void GameSession::ChangeEnergy(HumanInput* human) {
  const int seat = game.currentSeat;
  if (!DecideHere(kCmdChangeEnergyPick)) return;
  if (game.targetPlayer <= 0 || (!Cpu(seat) && human == nullptr)) {
    Write(seat, SeatCommand::Make(kCmdChangeEnergyDone));
    game.targetPlayer = 1;  // a count of one: the step below ends the card
    game.phase = kPhaseChangeEnergyStep;
    return;
  }
  int element = -1;
  if (Cpu(seat)) {
    // A CPU that took over the seat in the card takes the gathered energy
    // back unit by unit (ending the card would throw it all away).
    if (!CpuReady()) return;
    element = CpuScarcestElement(game.players[seat]);
  } else {
    std::array<bool, kElementCount> all;
    all.fill(true);
    element = human->ElementChoice(all, game.targetPlayer);
    if (!IsElement(element)) return;
  }
  Decide(seat, SeatCommand::Make(kCmdChangeEnergyPick, {element}));
  game.phase = kPhaseChangeEnergyStep;
}

// ---- The result ----

void GameSession::Result() {
  if (!resultStarted_) {
    // The result names the last seat at ten or more.
    resultStarted_ = true;
    const int last = LastSeatAtVictory(game);
    if (last != kNoSeat) game.winner = last;
    game.currentSeat = roomOwner;
  }
  bannerX = std::max(bannerX - kResultBannerStep, kResultBannerStop);
  if (bannerX > kResultBannerStop) return;
  game.sounds.push_back(kSoundClap);
  music = GameMusic::kResult;
  resultWait_ = 0;
  game.phase = kPhaseResultWinner;
}

void GameSession::ResultScreens(HumanInput* human) {
  const int owner = roomOwner;
  if (Remote(owner)) {
    if (sync_.RecordPhase(owner) > game.phase && sync_.RecordPhase(owner) <= kPhaseResultFade) game.phase = sync_.RecordPhase(owner);
    return;
  }
  if (!sync_.Barrier()) return;
  bool go = false;
  if (Human(owner)) {
    go = human != nullptr && human->Proceed();
  } else {
    // A CPU room owner leaves each screen up for a while.
    go = ++resultWait_ >= kCpuResultFrames;
  }
  if (!go) return;
  resultWait_ = 0;
  ++game.phase;
}
