/*
 * Starts and ends the game around the frame loop and names the network hooks it runs each frame.
 * StartGame resets the globals before any runtime call and sets the window and graphics mode
 * before LibraryInit. It configures the archives, drawing state and volumes after LibraryInit,
 * returning -1 at the first failing step. EndGame closes any open UDP socket before ending the
 * runtime.
 */
#include "application/game_startup.h"

#include <string>

#include "application/framework/game_draw.h"
#include "application/framework/game_globals.h"
#include "application/framework/game_settings.h"
#include "application/netplay/player_record.h"
#include "application/rules/game_setup.h"
#include "runtime/runtime.h"

const FrameHooks kGameFrameHooks = {NetSendRecords, NetReceiveRecords};

namespace {

constexpr int kColourBits = 16;
constexpr int kRefreshRate = 60;
constexpr const char* kArchiveExtension = "dat";

}  // namespace

int StartGame() {
  ResetNetworkGlobals();
  GameSetup.firstSeat = 0;
  GameSetup.specialCardKind = 0;
  ResetGameGlobals();
  ForgetLoadCaches();
  SetOutputLogFileFlag(0);
  SetGraphMode(kScreenWidth, kScreenHeight, kColourBits, kRefreshRate);
  if (SetMainWindowText(SJIS("Morvane 1.0.3（クライアント専用版）")) == -1) return -1;
  SetAlwaysRunFlag(1);
  const int windowed = ChangeWindowMode(1);
  if (windowed == -1 || windowed == -2) return -1;
  if (LibraryInit() == -1) return -1;
  SetUseArchiveFlag(1);
  SetArchiveExtension(kArchiveExtension);
  const std::string key = ArchiveKeySetting();
  SetArchiveKey(key.c_str());
  // The same sequence in every run until input changes what is drawn.
  SeedRandom(0);
  SetDrawScreen(kDrawScreenBack);
  SetDrawMode(kDrawModeBilinear);
  SetTransColor(255, 0, 255);
  DrawAlphaCache = 0.0f;
  SetDrawBlendMode(kBlendModeNone, 255);
  SeVolume = kSeVolumeDefault;
  // The mirror starts equal to the music volume that is applied on the next line.
  BgmVolumeMirror = BgmVolume;
  SetVolumeMusic(BgmVolume);
  return 0;
}

int EndGame() {
  if (UdpHandle >= 0) DeleteUDPSocket(UdpHandle);
  // A value of -1 marks no socket, so a second EndGame skips the delete.
  UdpHandle = -1;
  return LibraryEnd() == -1 ? -1 : 0;
}
