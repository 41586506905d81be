/*
 * Plays the same CPU game as RunCpuGame, but through the drawn dice scene in a GameDriver. Every
 * seat is a local CPU, the driver steps one frame at a time until the result phase or the limit,
 * and TurnLog writes the turn lines.
 */
#include "application/game/scene_dice_test.h"
#include "application/netplay/player_record.h"
#include "runtime/runtime.h"
#include "tests/application/game/cpu_game.h"
#include "tests/driver/game_driver.h"

CpuGameResult RunDrawnCpuGame(GameDriver& driver, const CpuGameOptions& options,
                              const std::function<void(const std::string&)>& line) {
  for (int& state : SeatState) state = kSeatLocalCpu;
  MySeat = 0;
  SeedRandom(options.seed);
  auto* scene = new CScene_DiceTest(DefaultCpuGameSetup());
  driver.Switch(scene);
  TurnLog log(scene->session);
  long frames = 0;
  while (frames < options.frameLimit && scene->session.game.phase < kPhaseResultWinner) {
    // Stops early if the driver did not run the requested frame.
    if (driver.Step(1) != 1) break;
    ++frames;
    log.AfterFrame(line);
  }
  return FinishCpuGame(scene->session, frames, line);
}
