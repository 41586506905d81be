/*
 * Checks the MCI sequencer: opening MIDI files by DOS path, status queries, playback and the
 * MM_MCINOTIFY messages that report how each notifying play ended. MciTest runs on the manual
 * audio clock and owns a message-only window that receives the notifications. It writes test files
 * into a scratch directory, and Notifications drains the window's queue. TearDown closes every
 * device before destroying the window, then requires the audio device to be closed.
 */
#include "platform/music/mci.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dsound/audio_output.h"
#include "platform/kernel/module.h"
#include "platform/kernel/path_namespace.h"
#include "platform/music/midi_synth.h"
#include "platform/user/messages.h"
#include "tests/support/midi_fixture.h"
#include "tests/support/scratch_directory.h"

namespace {

// Class registered in SetUp and unregistered in TearDown, so each test finds the name free.
constexpr char kClassName[] = "MciTestWindow";

// Root mean square of the mix; only called with a mix filled by PlatformAudioAdvance, since an
// empty one would give 0/0.
double Rms(const std::vector<float>& mix) {
  double sum = 0;
  for (float v : mix) sum += static_cast<double>(v) * v;
  return std::sqrt(sum / static_cast<double>(mix.size()));
}

// A message-only window that receives the notifications, on the manual
// audio clock.
class MciTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformAudioSetManualClock(true);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = kClassName;
    ASSERT_NE(RegisterClassA(&windowClass), 0);
    // HWND_MESSAGE gives a window with no display that still has a queue for MM_MCINOTIFY.
    window_ = CreateWindowExA(0, kClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    // Closing all devices comes first, so their audio is released before the check that the output
    // is closed.
    mciSendCommandA(MCI_ALL_DEVICE_ID, MCI_CLOSE, 0, 0);
    DestroyWindow(window_);
    UnregisterClassA(kClassName, nullptr);
    EXPECT_FALSE(PlatformAudioIsOpen());
    PlatformAudioSetManualClock(false);
    PlatformMusicSetSoundFont(nullptr);
  }

  // Writes a file and returns its path as the runtime names it.
  std::string Write(const char* name, const std::vector<uint8_t>& bytes) {
    // No folder is made on the way: a path through a missing one stays
    // missing.
    std::filesystem::path path = directory_.path() / name;
    // If a folder on the path does not exist, the stream fails to open and nothing is written.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return PlatformDosPathFromLinux(path.string());
  }

  MCIERROR Open(const std::string& path, MCIDEVICEID* id, const char* type = "sequencer") {
    MCI_OPEN_PARMSA open{};
    open.lpstrDeviceType = type;
    open.lpstrElementName = path.c_str();
    MCIERROR error = mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&open));
    *id = open.wDeviceID;
    return error;
  }

  MCIERROR Play(MCIDEVICEID id, bool fromStart) {
    MCI_PLAY_PARMS play{};
    play.dwCallback = reinterpret_cast<DWORD_PTR>(window_);
    play.dwFrom = 0;
    // The window is the callback for MCI_NOTIFY; dwFrom counts only when MCI_FROM is set, which
    // restarts play at the beginning.
    return mciSendCommandA(id, MCI_PLAY, MCI_NOTIFY | (fromStart ? MCI_FROM : 0), reinterpret_cast<DWORD_PTR>(&play));
  }

  DWORD_PTR Status(MCIDEVICEID id, DWORD item) {
    MCI_STATUS_PARMS status{};
    status.dwItem = item;
    // A status query is expected to succeed; the item's value comes back in dwReturn.
    EXPECT_EQ(mciSendCommandA(id, MCI_STATUS, MCI_STATUS_ITEM, reinterpret_cast<DWORD_PTR>(&status)), 0u);
    return status.dwReturn;
  }

  // The notifications waiting for the window, as (wParam, lParam) pairs.
  std::vector<std::pair<WPARAM, LPARAM>> Notifications() {
    std::vector<std::pair<WPARAM, LPARAM>> seen;
    MSG msg;
    // PM_REMOVE empties the queue, so each call returns only notifications posted since the last;
    // other messages are dropped.
    while (PeekMessageA(&msg, window_, 0, 0, PM_REMOVE)) {
      if (msg.message == MM_MCINOTIFY) seen.emplace_back(msg.wParam, msg.lParam);
    }
    return seen;
  }

  HWND window_ = nullptr;
  ScratchDirectory directory_;
};

TEST_F(MciTest, RefusesWhatIsNotMidi) {
  MCIDEVICEID id = 0;
  std::vector<uint8_t> mp3(2000, 0);
  mp3[0] = 0xFF;
  mp3[1] = 0xFB;
  EXPECT_EQ(Open(Write("music.mp3", mp3), &id), MCIERR_INVALID_FILE);
  std::vector<uint8_t> whole = OneNoteMidi();
  std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
  EXPECT_EQ(Open(Write("cut.mid", cut), &id), MCIERR_INVALID_FILE);
  // missing_dir does not exist, so Write creates nothing and the resolved path names no file.
  EXPECT_EQ(Open(Write("missing_dir/../nothing.mid", {}), &id), MCIERR_FILE_NOT_FOUND);
  EXPECT_EQ(Open(Write("song.mid", OneNoteMidi()), &id, "waveaudio"), MCIERR_INVALID_DEVICE_NAME);
  EXPECT_FALSE(PlatformAudioIsOpen());

  // Without a sound font there is no sequencer to play on.
  PlatformMusicSetSoundFont("/nonexistent/font.sf2");
  EXPECT_EQ(Open(Write("song.mid", OneNoteMidi()), &id), MCIERR_HARDWARE);
  // Device id 77 was never opened.
  EXPECT_EQ(mciSendCommandA(77, MCI_PLAY, 0, 0), MCIERR_INVALID_DEVICE_ID);
}

TEST_F(MciTest, PlaysAMidiFileAndNotifiesItsEnd) {
  MCIDEVICEID id = 0;
  ASSERT_EQ(Open(Write("song.mid", OneNoteMidi()), &id), 0u);  // half a second
  EXPECT_NE(id, 0u);
  EXPECT_EQ(Status(id, MCI_SEQ_STATUS_PORT), MIDI_MAPPER);
  EXPECT_EQ(Status(id, MCI_STATUS_MODE), MCI_MODE_STOP);
  // Length is reported in milliseconds: 500 for the half-second file.
  EXPECT_EQ(Status(id, MCI_STATUS_LENGTH), 500u);

  ASSERT_EQ(Play(id, false), 0u);
  EXPECT_EQ(Status(id, MCI_STATUS_MODE), MCI_MODE_PLAY);
  std::vector<float> mix;
  PlatformAudioAdvance(11025, &mix);
  EXPECT_GT(Rms(mix), 0.001);
  EXPECT_TRUE(Notifications().empty());
  PlatformAudioAdvance(22050);
  // After 0.75 s in total the half-second file has ended; its one notification carries
  // MCI_NOTIFY_SUCCESSFUL with the device id as lParam.
  EXPECT_EQ(Notifications(), (std::vector<std::pair<WPARAM, LPARAM>>{{MCI_NOTIFY_SUCCESSFUL, id}}));
  EXPECT_EQ(Status(id, MCI_STATUS_MODE), MCI_MODE_STOP);

  // Looping as the music player does it: play again from the start on the
  // notification; a stop ends the waiting notification as aborted.
  ASSERT_EQ(Play(id, true), 0u);
  PlatformAudioAdvance(4410);
  EXPECT_EQ(Status(id, MCI_STATUS_MODE), MCI_MODE_PLAY);
  EXPECT_EQ(mciSendCommandA(id, MCI_STOP, 0, 0), 0u);
  EXPECT_EQ(Notifications(), (std::vector<std::pair<WPARAM, LPARAM>>{{MCI_NOTIFY_ABORTED, id}}));
  EXPECT_EQ(mciSendCommandA(id, MCI_CLOSE, 0, 0), 0u);
  // The first close frees the id, so a second close finds no device; closing the stopped device
  // posts nothing.
  EXPECT_EQ(mciSendCommandA(id, MCI_CLOSE, 0, 0), MCIERR_INVALID_DEVICE_ID);
  EXPECT_TRUE(Notifications().empty());
}

TEST_F(MciTest, ANewNotifyingPlaySupersedesTheWaitingOne) {
  MCIDEVICEID id = 0;
  ASSERT_EQ(Open(Write("song.mid", OneNoteMidi()), &id), 0u);
  ASSERT_EQ(Play(id, true), 0u);
  // The second notifying play replaces the first, whose notification ends as
  // MCI_NOTIFY_SUPERSEDED.
  ASSERT_EQ(Play(id, true), 0u);
  EXPECT_EQ(Notifications(), (std::vector<std::pair<WPARAM, LPARAM>>{{MCI_NOTIFY_SUPERSEDED, id}}));
  // Closing a playing device aborts its notification.
  EXPECT_EQ(mciSendCommandA(id, MCI_CLOSE, 0, 0), 0u);
  EXPECT_EQ(Notifications(), (std::vector<std::pair<WPARAM, LPARAM>>{{MCI_NOTIFY_ABORTED, id}}));
  // mciSendCommandA comes from the "winmm.dll" module.
  HMODULE winmm = LoadLibraryA("winmm.dll");
  ASSERT_NE(winmm, nullptr);
  // GetProcAddress hands back the same function the test links against.
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(winmm, "mciSendCommandA")),
            reinterpret_cast<void*>(&mciSendCommandA));
  FreeLibrary(winmm);
}

}  // namespace
