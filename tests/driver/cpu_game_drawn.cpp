/*
 * Plays the same CPU game through the game scene under a started GameDriver, drawn every frame. It
 * optionally saves every Nth back buffer and uses the same seeding and turn lines as RunCpuGame.
 */
#include <string>

#include "application/scenes/scene_game.h"
#include "application/netplay/player_record.h"
#include "runtime/runtime.h"
#include "tests/driver/cpu_game.h"
#include "tests/driver/game_driver.h"

CpuGameResult RunDrawnCpuGame(GameDriver& driver, const CpuGameOptions& options,
                              const std::function<void(const std::string&)>& line,
                              const CpuGameScreenshots& screenshots) {
  for (int& state : SeatState) state = kSeatLocalCpu;
  MySeat = 0;
  SeedRandom(options.seed);
  auto* scene = new CScene_DiceTest(DefaultCpuGameSetup());
  driver.Switch(scene);
  TurnLog log(scene->session);
  long frames = 0;
  while (frames < options.frameLimit && scene->session.game.phase < kPhaseResultWinner) {
    // Frames count from 1, so with every = 100 the frames 100, 200 and so on are saved. A failed
    // save or step ends the game early.
    const bool shoot = screenshots.every > 0 && (frames + 1) % screenshots.every == 0;
    if (shoot) {
      if (!driver.StepAndSaveScreenshot(screenshots.prefix + std::to_string(frames + 1) + ".png")) break;
    } else if (driver.Step(1) != 1) {
      break;
    }
    ++frames;
    log.AfterFrame(line);
  }
  return FinishCpuGame(scene->session, frames, line);
}
