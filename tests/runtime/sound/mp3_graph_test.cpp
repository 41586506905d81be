/*
 * Tests MP3 decoding through the DirectShow graph into memory, along with the memory stream and
 * asynchronous reader the graph reads from. Before each Mp3GraphTest, the fixture starts a log in
 * a scratch directory, initialises COM for a multithreaded apartment and loads the ACM library.
 * TearDown frees the library and uninitialises COM. Tests that change global state (the
 * CoCreateInstance entry of DllFunctionTable, the window quit flag, a hidden msacm32.dll) put it
 * back at their end. The MemStream and AsyncIo tests build those objects directly and use no
 * fixture.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "platform/com/com.h"
#include "platform/kernel/module.h"
#include "runtime/core/main_window.h"
#include "runtime/core/platform_functions.h"
#include "runtime/core/text_encoding.h"
#include "runtime/sound/mem_reader_filter.h"
#include "tests/runtime/sound/convert_fixture.h"
#include "tests/support/mp3_encode.h"
#include "tests/support/runtime_log.h"

namespace sound_test {
namespace {

// Sets the wave, wave-ACM, Ogg and MP3-ACM skip bits but not the DirectShow one, so an MP3 that
// opens with this mask has gone through the graph.
constexpr int kOnlyGraph = kSoundConvSkipWave | kSoundConvSkipWaveAcm | kSoundConvSkipOgg | kSoundConvSkipMp3Acm;

class Mp3GraphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartLogIn(scratch_);
    ASSERT_NE(DllFunctionTable.CoInitializeExFunc, nullptr);
    // S_OK rather than S_FALSE means COM was not yet initialised on this thread, so every test
    // must leave it uninitialised, which TearDown does.
    ASSERT_EQ(DllFunctionTable.CoInitializeExFunc(nullptr, COINIT_MULTITHREADED), S_OK);
    ASSERT_EQ(LoadAcmLibrary(), 0);
  }
  void TearDown() override {
    // Undoes SetUp in reverse order.
    FreeAcmLibrary();
    DllFunctionTable.CoUninitializeFunc();
  }
  std::string Log() const { return scratch_.ReadLog(); }

  ScratchDirectory scratch_;
};

// One second of a 440 Hz stereo tone at 44,100 Hz, encoded at 128 kbit/s.
TEST_F(Mp3GraphTest, Mp3DecodesThroughTheGraphIntoMemory) {
  Bytes mp3 = EncodeMp3(SineTone(44100, 2, 440, 44100), 44100, 2, 128);
  OpenConversion open(mp3, kOnlyGraph);
  ASSERT_EQ(open.result(), 0);
  // The memory method: the graph has decoded the file into a PCM buffer.
  EXPECT_EQ(open.conv()->MethodType, kSoundConvMethodMemory);
  EXPECT_EQ(open.format().nSamplesPerSec, 44100u);
  EXPECT_EQ(open.format().nChannels, 2);
  EXPECT_EQ(open.format().wBitsPerSample, 16);
  // One second of output: 44,100 frames × 2 channels × 2 bytes.
  EXPECT_EQ(open.conv()->DestDataSize, 44100 * 4);
  int size = GetSoundConvertDestSize(open.conv());
  // The decoded length may differ from one second by up to four MP3 frames: 4 × 1152 samples × 4
  // bytes = 18,432 bytes.
  EXPECT_NEAR(size, 44100 * 4, 4 * 1152 * 4);
  Bytes pcm = open.ReadRest(30000);
  // Reading to the end yields exactly the size GetSoundConvertDestSize reported.
  EXPECT_EQ(static_cast<int>(pcm.size()), size);
  EXPECT_NEAR(ZeroCrossingFrequency(Samples(pcm), 2, 1, 44100), 440.0, 5.0);
  // The position is in samples, so sample 20,000 starts at byte 20,000 × 4 = 80,000 of the
  // straight read, which is what the check below compares against.
  ASSERT_EQ(SetSoundConvertPos(open.conv(), 20000), 0);
  Bytes piece(64);
  ASSERT_EQ(ConvertSoundBlock(open.conv(), piece.data(), 64), 64);
  EXPECT_EQ(piece, Bytes(pcm.begin() + 80000, pcm.begin() + 80064));
}

TEST_F(Mp3GraphTest, WithoutTheAcmMp3TakesTheGraphUnlessBitFourSaysNo) {
  // The library SetUp loaded is freed first, so the load with msacm32.dll hidden has to start over
  // and fails.
  FreeAcmLibrary();
  PlatformHideModule("msacm32.dll", true);
  EXPECT_EQ(LoadAcmLibrary(), -1);
  Bytes mp3 = EncodeMp3(SineTone(22050, 1, 440, 11025), 22050, 1, 64);
  {
    // Mask 0 allows every method, and with no ACM the graph still opens the file.
    OpenConversion open(mp3, 0);
    ASSERT_EQ(open.result(), 0);
    EXPECT_EQ(open.conv()->MethodType, kSoundConvMethodMemory);
  }
  {
    // With the DirectShow bit set and no ACM, no method is left for the MP3.
    OpenConversion open(mp3, kSoundConvSkipMp3DirectShow);
    EXPECT_EQ(open.result(), -1);
  }
  // Unhiding and reloading returns to the state SetUp left for TearDown to undo.
  PlatformHideModule("msacm32.dll", false);
  ASSERT_EQ(LoadAcmLibrary(), 0);
}

TEST_F(Mp3GraphTest, PcmBeyondTenTimesTheMp3GrowsTheBuffer) {
  // 8 kbit/s of 16 kHz mono becomes 32 times its size in PCM.
  const int kRate = 16000;
  // Three seconds at 16 kHz mono and 8 kbit/s gives about 3,000 bytes of MP3 against 3 × 16,000 ×
  // 2 = 96,000 bytes of PCM.
  Bytes mp3 = EncodeMp3(SineTone(kRate, 1, 300, kRate * 3), kRate, 1, 8);
  OpenConversion open(mp3, kOnlyGraph);
  ASSERT_EQ(open.result(), 0);
  int64_t size = open.conv()->Memory.PcmSize;
  // Both the filled size and the capacity of the memory buffer exceed ten times the MP3 size, so
  // the buffer has grown beyond that.
  EXPECT_GT(size, 10 * static_cast<int64_t>(mp3.size()));
  EXPECT_GT(open.conv()->Memory.PcmCapacity, 10 * static_cast<int64_t>(mp3.size()));
  // The tolerance is four frames of 576 samples at 2 bytes each, 4,608 bytes.
  EXPECT_NEAR(static_cast<double>(size), 3.0 * kRate * 2, 4 * 576 * 2);
  EXPECT_NEAR(ZeroCrossingFrequency(Samples(open.ReadRest(8000)), 1, 0, kRate), 300.0, 10.0);
}

// Counts COM object creations made through DllFunctionTable while CountingCreate is installed.
int gCreations = 0;
decltype(DllFunctionTable.CoCreateInstanceFunc) gRealCreate = nullptr;

// After counting, it forwards to the saved real function, so creation itself still works.
HRESULT WINAPI CountingCreate(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* object) {
  ++gCreations;
  return gRealCreate(clsid, outer, context, iid, object);
}

TEST_F(Mp3GraphTest, WhatIsNoAudioFailsWhileTheGraphIsBuilt) {
  Bytes noise(3000);
  // 3,000 bytes of a repeating pattern that no method should take as sound.
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>((i * 37) % 251);
  // The real entry is saved before it is replaced; otherwise CountingCreate would have nothing to
  // forward to.
  gRealCreate = DllFunctionTable.CoCreateInstanceFunc;
  DllFunctionTable.CoCreateInstanceFunc = CountingCreate;
  gCreations = 0;
  {
    // With the DirectShow try skipped, the open fails without creating any COM object.
    OpenConversion skipped(noise, kSoundConvSkipMp3DirectShow);
    EXPECT_EQ(skipped.result(), -1);
  }
  EXPECT_EQ(gCreations, 0);
  {
    // With mask 0 the graph is tried, so COM objects are created before the open fails.
    OpenConversion tried(noise, 0);
    EXPECT_EQ(tried.result(), -1);
  }
  EXPECT_EQ(gCreations, 2);  // the null renderer and the graph
  // Restored before the log check, so later tests create objects through the real function.
  DllFunctionTable.CoCreateInstanceFunc = gRealCreate;
  EXPECT_NE(Log().find(SJIS("グラフの構築に失敗しました")), std::string::npos);
}

TEST_F(Mp3GraphTest, TheProgramEndingStopsTheDecode) {
  Bytes mp3 = EncodeMp3(SineTone(22050, 1, 440, 22050), 22050, 1, 64);
  // The quit flag is set before the open, so the decode sees the program ending and the open
  // fails.
  WindowState.quitFlag = 1;
  {
    OpenConversion open(mp3, kOnlyGraph);
    EXPECT_EQ(open.result(), -1);
  }
  // Cleared so the flag does not stop conversions in later tests.
  WindowState.quitFlag = 0;
  EXPECT_NE(Log().find(SJIS("MP3変換の途中でソフトが終了しました")), std::string::npos);
}

TEST(MemStream, ReadsKeepToTheRateLimitAndPointersToTheData) {
  // Without a fixture, the test loads the platform functions itself.
  LoadPlatformFunctions();
  Bytes data(20000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
  // A stream over the 20,000 bytes whose reads are held to the rate given as the last argument.
  Zq_CMemStream* stream = CreateMemStream(data.data(), static_cast<LONGLONG>(data.size()), 100);
  ASSERT_NE(stream, nullptr);
  auto start = std::chrono::steady_clock::now();
  Bytes out(10000);
  DWORD read = 0;
  // A blocking read of 10,000 bytes, timed to check the rate limit.
  ASSERT_EQ(stream->Read(out.data(), 10000, FALSE, &read), S_OK);
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  EXPECT_EQ(read, 10000u);
  // 10,000 bytes at 100 KB per second take a tenth of a second.
  EXPECT_GE(elapsed.count(), 95);
  EXPECT_EQ(out, Bytes(data.begin(), data.begin() + 10000));
  LONGLONG available = 0;
  // Size returns the total length and writes into available how much the rate limit has let
  // through so far.
  EXPECT_EQ(stream->Size(&available), 20000);
  // Expected to be about the 10,000 bytes already read, with slack, and short of the whole 20,000
  // this soon after the start.
  EXPECT_GE(available, 9500);
  EXPECT_LT(available, 20000);

  // Positions past the end or below zero are rejected with S_FALSE. They leave the position where
  // the read left it, at 10,000, as the next read shows.
  EXPECT_EQ(stream->SetPointer(20001), S_FALSE);
  EXPECT_EQ(stream->SetPointer(-1), S_FALSE);
  ASSERT_EQ(stream->Read(out.data(), 4, FALSE, &read), S_OK);
  EXPECT_EQ(out[0], data[10000]);
  // Two bytes before the end, a 100-byte read still returns S_OK with only the 2 bytes that are
  // there.
  EXPECT_EQ(stream->SetPointer(19998), S_OK);
  ASSERT_EQ(stream->Read(out.data(), 100, FALSE, &read), S_OK);
  EXPECT_EQ(read, 2u);
  delete stream;
}

TEST(AsyncIo, QueuedReadsComeBackInOrderAndFlushReturnsThemUnserved) {
  Bytes data(1000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 3);
  Zq_CMemStream stream(data.data(), static_cast<LONGLONG>(data.size()), kMemStreamNoLimit);
  AsyncIo io(&stream);
  Bytes a(100), b(100);
  int contextA = 0, contextB = 0;
  // Each request carries a context pointer and a user value, and both come back with its
  // completion.
  ASSERT_EQ(io.Request(10, 100, TRUE, a.data(), &contextA, 1), S_OK);
  // Asks for 100 bytes at 950 in a 1,000-byte stream, so only 50 exist.
  ASSERT_EQ(io.Request(950, 100, TRUE, b.data(), &contextB, 2), S_OK);
  LPVOID context = nullptr;
  DWORD_PTR user = 0;
  LONG actual = 0;
  // Completions come back in the order the requests were queued.
  ASSERT_EQ(io.WaitForNext(5000, &context, &user, &actual), S_OK);
  EXPECT_EQ(context, &contextA);
  EXPECT_EQ(user, 1u);
  EXPECT_EQ(actual, 100);
  EXPECT_EQ(a, Bytes(data.begin() + 10, data.begin() + 110));
  // Short because the stream ends there: a whole read of what there is.
  ASSERT_EQ(io.WaitForNext(5000, &context, &user, &actual), S_OK);
  EXPECT_EQ(context, &contextB);
  EXPECT_EQ(actual, 50);
  // With nothing left queued, the wait gives up after 20 ms with VFW_E_TIMEOUT.
  EXPECT_EQ(io.WaitForNext(20, &context, &user, &actual), VFW_E_TIMEOUT);

  // Between BeginFlush and EndFlush, new requests and waits both fail with VFW_E_WRONG_STATE.
  ASSERT_EQ(io.BeginFlush(), S_OK);
  EXPECT_EQ(io.Request(0, 10, TRUE, a.data(), &contextA, 3), VFW_E_WRONG_STATE);
  EXPECT_EQ(io.WaitForNext(5000, &context, &user, &actual), VFW_E_WRONG_STATE);
  ASSERT_EQ(io.EndFlush(), S_OK);

  Bytes c(10);
  // A synchronous read running past the end returns S_FALSE but still copies the 5 bytes from 995
  // to 999.
  ASSERT_EQ(io.SyncRead(995, 10, c.data()), S_FALSE);
  EXPECT_EQ(c[4], data[999]);
  LONG got = 0;
  ASSERT_EQ(io.SyncReadAligned(0, 10, c.data(), &got, nullptr), S_OK);
  EXPECT_EQ(got, 10);
}

}  // namespace
}  // namespace sound_test
