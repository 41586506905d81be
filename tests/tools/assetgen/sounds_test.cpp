// The 26 sound effects are short 16-bit PCM WAV files at a sensible level;
// the four pieces of music are real MP3 streams of a few tens of seconds.
#include <gtest/gtest.h>
#include <mpg123.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/tools/assetgen/asset_archives.h"

namespace {

using asset_test::AssetArchive;

// Little-endian reads with no bounds check: the caller keeps at + 1 (or at + 3 for U32) inside b.
uint32_t U16(const std::vector<uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8; }
uint32_t U32(const std::vector<uint8_t>& b, size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }

const char* const kEffects[] = {
    "mouse_over", "mouse_push", "dice_show", "turn_bell", "card_use", "skill_gauge_full", "skill_use",
    "skill_gain", "skill_ydris", "skill_varda", "result", "clap", "get_energy", "get_victory_point",
    "bound_energy", "panel_move", "magic_circle", "fortune_paper_throw", "fortune_extreme_good", "fortune_good",
    "fortune_bad", "fortune_extreme_bad", "dice7", "discard", "buy", "break",
};

// Level of a linear amplitude against full scale: 0.5 gives about -6 dB; a peak of 0 gives
// negative infinity, which fails the "too quiet" check below.
double Decibels(double linear) { return 20 * std::log10(linear); }

TEST(AssetSounds, EffectsAreShortPcmWavesAtASensibleLevel) {
  AssetArchive archive("snd");
  ASSERT_TRUE(archive.ok());
  // The count check makes the archive hold exactly as many files as there are names, so no extra
  // file goes unnoticed.
  EXPECT_EQ(archive.ReadAll().size(), std::size(kEffects));
  for (const char* name : kEffects) {
    std::vector<uint8_t> wav;
    ASSERT_TRUE(archive.Read(std::string(name) + ".wav", &wav)) << name;
    // The offsets below assume the 44-byte layout with the fmt chunk at 12 and the data chunk
    // directly at 36, with no other chunk in between.
    ASSERT_GE(wav.size(), 44u) << name;
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF") << name;
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ") << name;
    EXPECT_EQ(U16(wav, 20), 1u) << name << ": PCM";
    const uint32_t channels = U16(wav, 22), rate = U32(wav, 24), bits = U16(wav, 34);
    EXPECT_EQ(bits, 16u) << name;
    EXPECT_GE(rate, 11025u) << name;
    // Byte rate for 16-bit samples: 22050 Hz mono must give 44100.
    EXPECT_EQ(U32(wav, 28), rate * channels * 2) << name;
    EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data") << name;
    const uint32_t bytes = U32(wav, 40);
    // The data chunk must run exactly to the end of the file, with nothing after it.
    ASSERT_EQ(wav.size(), 44u + bytes) << name;
    // Two bytes per sample: 44100 data bytes, mono, at 22050 Hz is 1.0 s.
    const double seconds = bytes / 2.0 / channels / rate;
    EXPECT_GT(seconds, 0.03) << name;
    EXPECT_LT(seconds, 3.0) << name;
    double peak = 0;
    // Samples are signed 16-bit, so dividing by 32768 puts full scale at 1.0.
    for (size_t i = 44; i + 1 < wav.size(); i += 2) peak = std::max(peak, std::fabs(static_cast<int16_t>(U16(wav, i)) / 32768.0));
    EXPECT_GT(Decibels(peak), -12) << name << ": too quiet to hear";
    // The peak must sit between -12 and -1 dB: 0.5 (about -6 dB) passes, 0.95 (about -0.45 dB)
    // fails.
    EXPECT_LT(Decibels(peak), -1) << name << ": no headroom";
  }
}

TEST(AssetSounds, MusicIsMp3OfAFewTensOfSeconds) {
  AssetArchive archive("bgm");
  ASSERT_TRUE(archive.ok());
  for (const char* name : {"bgm_menu", "bgm_library", "bgm_library_after", "bgm_result"}) {
    std::vector<uint8_t> mp3;
    ASSERT_TRUE(archive.Read(std::string(name) + ".mp3", &mp3)) << name;
    mpg123_init();
    mpg123_handle* decoder = mpg123_new(nullptr, nullptr);
    ASSERT_NE(decoder, nullptr);
    ASSERT_EQ(mpg123_open_feed(decoder), MPG123_OK);
    std::vector<uint8_t> pcm(1 << 16);
    size_t done = 0, total = 0;
    long rate = 0;
    int channels = 0, encoding = 0;
    double sumSquares = 0;
    // The whole stream is fed at once; later calls pass no input and only drain output, and the
    // loop ends with MPG123_NEED_MORE once the input is used up, or with MPG123_ERR.
    int result = mpg123_decode(decoder, mp3.data(), mp3.size(), pcm.data(), pcm.size(), &done);
    while (result != MPG123_ERR && result != MPG123_NEED_MORE) {
      if (result == MPG123_NEW_FORMAT) mpg123_getformat(decoder, &rate, &channels, &encoding);
      // Output bytes are read as little-endian 16-bit samples.
      for (size_t i = 0; i + 1 < done; i += 2) {
        double s = static_cast<int16_t>(pcm[i] | pcm[i + 1] << 8) / 32768.0;
        sumSquares += s * s;
      }
      total += done;
      result = mpg123_decode(decoder, nullptr, 0, pcm.data(), pcm.size(), &done);
    }
    mpg123_delete(decoder);
    EXPECT_NE(result, MPG123_ERR) << name;
    EXPECT_EQ(channels, 1) << name;
    ASSERT_GT(rate, 0) << name;
    // Valid as mono only, which the channel check above requires: 2,646,000 bytes at 44100 Hz is
    // 30 s.
    const double seconds = total / 2.0 / rate;
    EXPECT_GT(seconds, 20) << name;
    EXPECT_LT(seconds, 60) << name;
    // total / 2 is the sample count; an RMS of 0.03 is about -30.5 dB and fails the check below.
    const double rms = std::sqrt(sumSquares / (total / 2.0));
    EXPECT_GT(Decibels(rms), -30) << name << ": nearly silent";
  }
}

}  // namespace
