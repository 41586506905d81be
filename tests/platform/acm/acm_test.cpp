/*
 * Tests ADPCM format parsing and block decoding against samples worked by hand, then the ACM
 * stream calls built on them: format suggestion, opening, sizing, prepared headers and
 * block-aligned conversion. It also checks MP3 decoding through the library loaded by name, and a
 * process ending while a stream is in use. Ima, MsAdpcm and Mp3Format build format records byte by
 * byte. Decode runs ParseAdpcmFormat and then DecodeAdpcmBlock. ConvertAll drives prepare, convert
 * and unprepare on each source piece. A header must be prepared before acmStreamConvert accepts
 * it, and each conversion reports what it consumed and produced through cbSrcLengthUsed and
 * cbDstLengthUsed.
 */
#include "platform/acm/acm.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/acm/adpcm_decode.h"
#include "platform/kernel/module.h"
#include "tests/support/mp3_encode.h"

namespace {

// A format record with room for its extra bytes.
struct FormatBytes {
  // Owns the storage; get() reinterprets its start, so the vector must stay at least
  // sizeof(WAVEFORMATEX) long.
  std::vector<uint8_t> bytes;
  WAVEFORMATEX* get() { return reinterpret_cast<WAVEFORMATEX*>(bytes.data()); }
};

// Builds an IMA ADPCM record at 22050 Hz. The default cbSize of 2 covers wSamplesPerBlock; the
// tests pass other bits or cbSize values to build malformed records.
FormatBytes Ima(WORD channels, WORD blockAlign, WORD samplesPerBlock, WORD bits = 4, WORD cbSize = 2) {
  FormatBytes f{std::vector<uint8_t>(sizeof(IMAADPCMWAVEFORMAT))};
  auto* ima = reinterpret_cast<IMAADPCMWAVEFORMAT*>(f.bytes.data());
  ima->wfx = {WAVE_FORMAT_IMA_ADPCM, channels, 22050, 11100, blockAlign, bits, cbSize};
  ima->wSamplesPerBlock = samplesPerBlock;
  return f;
}

// Coefficient pairs written into every MS ADPCM record; a predictor index selects one pair.
constexpr ADPCMCOEFSET kStandardCoefficients[7] = {{256, 0}, {512, -256}, {0, 0},       {192, 64},
                                                   {240, 0}, {460, -208}, {392, -232}};

FormatBytes MsAdpcm(WORD channels, WORD blockAlign, WORD samplesPerBlock, WORD numCoef = 7, int cbSizeDelta = 0) {
  // 4 bytes for samples-per-block and the coefficient count, then 4 per pair: 7 pairs give 32
  // extra bytes.
  size_t extra = 4 + 4u * numCoef;
  FormatBytes f{std::vector<uint8_t>(sizeof(WAVEFORMATEX) + extra)};
  WAVEFORMATEX* wfx = f.get();
  *wfx = {WAVE_FORMAT_ADPCM, channels, 22050, 11100, blockAlign, 4, static_cast<WORD>(extra + cbSizeDelta)};
  uint8_t* p = f.bytes.data() + sizeof(WAVEFORMATEX);
  std::memcpy(p, &samplesPerBlock, 2);
  std::memcpy(p + 2, &numCoef, 2);
  // More than 7 pairs cycle through the table again.
  for (WORD i = 0; i < numCoef; ++i) std::memcpy(p + 4 + 4 * i, &kStandardCoefficients[i % 7], 4);
  return f;
}

// Sizes the output for a full block, then shrinks it to the sample count the decoder returns, so a
// short block yields fewer samples.
std::vector<int16_t> Decode(WAVEFORMATEX* format, const std::vector<uint8_t>& block) {
  AdpcmParams params;
  EXPECT_TRUE(ParseAdpcmFormat(*format, &params));
  std::vector<int16_t> out(static_cast<size_t>(params.samplesPerBlock) * params.channels);
  int samples = DecodeAdpcmBlock(params, block.data(), block.size(), out.data());
  out.resize(static_cast<size_t>(samples) * params.channels);
  return out;
}

// Appends x little-endian, low byte first.
void Le16(std::vector<uint8_t>* v, int16_t x) {
  v->push_back(static_cast<uint8_t>(x & 0xFF));
  v->push_back(static_cast<uint8_t>((x >> 8) & 0xFF));
}

TEST(Adpcm, ImaBlocksDecodeAsComputedByHand) {
  // Mono: header sample 0, step index 0; nibbles 7, 8 then 0xF... worked
  // through the step and index tables by hand.
  FormatBytes mono = Ima(1, 8, 9);
  // The block is a 4-byte header followed by 4 data bytes, which hold 8 nibbles, low nibble first;
  // with the header sample that makes 9 samples. Nibble 7 at step 7 adds 0+7+3+1 = 11.
  EXPECT_EQ(Decode(mono.get(), {0, 0, 0, 0, 0x07, 0xF8, 0x00, 0x00}),
            (std::vector<int16_t>{0, 11, 13, 12, -11, -8, -5, -3, -1}));
  // Saturation at both ends, with the step index held at its top.
  EXPECT_EQ(Decode(mono.get(), {0xF8, 0x7F, 88, 0, 0xF7, 0x00, 0x00, 0x00}),
            (std::vector<int16_t>({32760, 32767, -28669, -24574, -20850, -17465, -14388, -11590, -9047})));
  // Stereo: a 4-byte word of the left channel, then one of the right.
  FormatBytes stereo = Ima(2, 16, 9);
  std::vector<uint8_t> block;
  Le16(&block, 100);
  block.insert(block.end(), {0, 0});
  Le16(&block, -100);
  // The right header's last two bytes, then the left channel's data word (nibble 7 first), then
  // the right's word of zeros, which leaves the right channel at -100.
  block.insert(block.end(), {0, 0, 0x07, 0, 0, 0, 0, 0, 0, 0});
  std::vector<int16_t> out = Decode(stereo.get(), block);
  const int16_t left[9] = {100, 111, 113, 114, 115, 116, 117, 118, 119};
  for (int i = 0; i < 9; ++i) {
    // Output interleaves left and right.
    EXPECT_EQ(out[2 * i], left[i]) << i;
    EXPECT_EQ(out[2 * i + 1], -100) << i;
  }
}

TEST(Adpcm, MicrosoftBlocksDecodeAsComputedByHand) {
  // Predictor 1 (512, -256), delta 16, first samples 100 and 50.
  FormatBytes mono = MsAdpcm(1, 9, 6);
  std::vector<uint8_t> block = {1};
  Le16(&block, 16);
  Le16(&block, 100);
  Le16(&block, 50);
  block.insert(block.end(), {0x12, 0xF0});
  EXPECT_EQ(Decode(mono.get(), block), (std::vector<int16_t>{50, 100, 166, 264, 346, 428}));

  // Predictor 0 (256, 0) with a large delta, adapted by code 7 (614 / 256).
  FormatBytes shortBlock = MsAdpcm(1, 8, 4);
  block = {0};
  Le16(&block, 100);
  Le16(&block, -1000);
  Le16(&block, 0);
  block.push_back(0x78);
  EXPECT_EQ(Decode(shortBlock.get(), block), (std::vector<int16_t>{0, -1000, -300, -2212}));

  // Stereo: headers interleaved by field, nibbles left (high) then right.
  FormatBytes stereo = MsAdpcm(2, 15, 3);
  block = {0, 0};
  Le16(&block, 16);
  Le16(&block, 32);
  Le16(&block, 10);
  Le16(&block, -10);
  Le16(&block, 20);
  Le16(&block, -20);
  block.push_back(0x21);
  EXPECT_EQ(Decode(stereo.get(), block), (std::vector<int16_t>{20, -20, 10, -10, 42, 22}));

  // A predictor index beyond the table takes its last entry instead of
  // reading past it.
  FormatBytes one = MsAdpcm(1, 8, 4, 1);
  block = {200};
  Le16(&block, 16);
  Le16(&block, 10);
  Le16(&block, 0);
  block.push_back(0x00);
  EXPECT_EQ(Decode(one.get(), block), (std::vector<int16_t>{0, 10, 10, 10}));
}

TEST(Adpcm, MalformedParametersAreRefused) {
  struct Case {
    const char* what;
    FormatBytes format;
  };
  // Limits behind the cases: a mono IMA block of 256 bytes holds 4 header bytes and 252 data
  // bytes, 504 nibbles, so at most 505 samples. Data after the header must come in whole 4-byte
  // words (10-4 = 6 does not). An MS mono block of 256 bytes has 249 data bytes, 498 nibbles plus
  // 2 header samples = 500. A stereo MS header alone takes 14 bytes.
  Case cases[] = {
      {"IMA 3 bits", Ima(1, 256, 505, 3)},
      {"IMA 3 channels", Ima(3, 256, 169)},
      {"IMA 0 channels", Ima(0, 256, 505)},
      {"IMA block smaller than its header", Ima(2, 4, 1)},
      {"IMA data not whole words", Ima(1, 10, 9)},
      {"IMA more samples than a block holds", Ima(1, 256, 506)},
      {"IMA no samples", Ima(1, 256, 0)},
      {"IMA no extra bytes", Ima(1, 256, 505, 4, 0)},
      {"MS no coefficients", MsAdpcm(1, 256, 500, 0)},
      {"MS extra bytes short of the coefficients", MsAdpcm(1, 256, 500, 7, -1)},
      {"MS block smaller than its header", MsAdpcm(2, 13, 2)},
      {"MS more samples than a block holds", MsAdpcm(1, 256, 501)},
      {"MS fewer than two samples", MsAdpcm(1, 256, 1)},
  };
  for (Case& c : cases) {
    AdpcmParams params;
    EXPECT_FALSE(ParseAdpcmFormat(*c.format.get(), &params)) << c.what;
    // acmFormatSuggest must refuse every record that the parser refuses.
    WAVEFORMATEX pcm{};
    pcm.wFormatTag = WAVE_FORMAT_PCM;
    EXPECT_EQ(acmFormatSuggest(nullptr, c.format.get(), &pcm, sizeof(pcm), ACM_FORMATSUGGESTF_WFORMATTAG),
              ACMERR_NOTPOSSIBLE)
        << c.what;
  }
  // The largest well-formed blocks are accepted.
  AdpcmParams params;
  EXPECT_TRUE(ParseAdpcmFormat(*Ima(1, 256, 505).get(), &params));
  // Stereo IMA at 2048 bytes: (2048-8)*2 nibbles / 2 channels = 2040, plus the header sample =
  // 2041. Stereo MS: (2048-14)*2/2 + 2 = 2036.
  EXPECT_TRUE(ParseAdpcmFormat(*Ima(2, 2048, 2041).get(), &params));
  EXPECT_TRUE(ParseAdpcmFormat(*MsAdpcm(2, 2048, 2036).get(), &params));
}

// Converts the whole of `data` the way the runtime does: pieces of at most
// 2048 source bytes into a destination block, whole blocks only, until a
// conversion yields nothing.
std::vector<uint8_t> ConvertAll(HACMSTREAM stream, const std::vector<uint8_t>& data, DWORD destinationBytes) {
  // block is reused for every piece; only the used part of it is appended to pcm.
  std::vector<uint8_t> pcm, block(destinationBytes);
  size_t offset = 0;
  while (offset < data.size()) {
    ACMSTREAMHEADER header{};
    header.cbStruct = sizeof(header);
    header.pbSrc = const_cast<uint8_t*>(data.data()) + offset;
    // Each piece is at most 2048 bytes of what remains.
    header.cbSrcLength = static_cast<DWORD>(std::min<size_t>(2048, data.size() - offset));
    header.pbDst = block.data();
    header.cbDstLength = destinationBytes;
    EXPECT_EQ(acmStreamPrepareHeader(stream, &header, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(acmStreamConvert(stream, &header, ACM_STREAMCONVERTF_BLOCKALIGN), MMSYSERR_NOERROR);
    EXPECT_EQ(acmStreamUnprepareHeader(stream, &header, 0), MMSYSERR_NOERROR);
    // Stops at the first conversion with no output, whatever source bytes remain.
    if (header.cbDstLengthUsed == 0) break;
    pcm.insert(pcm.end(), block.begin(), block.begin() + header.cbDstLengthUsed);
    offset += header.cbSrcLengthUsed;
  }
  return pcm;
}

TEST(AcmStream, AdpcmStreamsConvertWholeBlocks) {
  FormatBytes ima = Ima(1, 8, 9);
  WAVEFORMATEX pcm{};
  pcm.wFormatTag = WAVE_FORMAT_PCM;
  // With ACM_FORMATSUGGESTF_WFORMATTAG only the tag is preset; the suggestion keeps the source's
  // channels and rate, with 16 bits: block align 2, 22050*2 = 44100 bytes per second.
  ASSERT_EQ(acmFormatSuggest(nullptr, ima.get(), &pcm, sizeof(pcm), ACM_FORMATSUGGESTF_WFORMATTAG), MMSYSERR_NOERROR);
  EXPECT_EQ(pcm.nChannels, 1);
  EXPECT_EQ(pcm.nSamplesPerSec, 22050u);
  EXPECT_EQ(pcm.wBitsPerSample, 16);
  EXPECT_EQ(pcm.nBlockAlign, 2);
  EXPECT_EQ(pcm.nAvgBytesPerSec, 44100u);

  HACMSTREAM stream = nullptr;
  ASSERT_EQ(acmStreamOpen(&stream, nullptr, ima.get(), &pcm, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME),
            MMSYSERR_NOERROR);
  // Three whole blocks and a short one of 6 bytes (header and one word... no:
  // 2 bytes of data, which hold no whole word, so only its header sample).
  std::vector<uint8_t> data;
  // Each of these 8-byte blocks decodes to the 9 samples of the first hand-worked block.
  for (int b = 0; b < 3; ++b) data.insert(data.end(), {0, 0, 0, 0, 0x07, 0xF8, 0x00, 0x00});
  // A 6-byte tail: a header with sample 0x0010 and 2 data bytes, which hold no whole word.
  data.insert(data.end(), {0x10, 0, 0, 0, 0x77, 0x77});
  DWORD size = 0;
  ASSERT_EQ(acmStreamSize(stream, static_cast<DWORD>(data.size()), &size, ACM_STREAMSIZEF_SOURCE), MMSYSERR_NOERROR);
  // 30 source bytes: three blocks of 9 samples plus the tail's header sample, 28 samples of 2
  // bytes = 56.
  EXPECT_EQ(size, (3 * 9 + 1) * 2u);
  ASSERT_EQ(acmStreamSize(stream, 20, &size, ACM_STREAMSIZEF_DESTINATION), MMSYSERR_NOERROR);
  // 20 destination bytes hold 10 samples, which needs a second 9-sample block: 16 source bytes.
  EXPECT_EQ(size, 16u);  // two blocks for 10 samples

  // Block-aligned conversion into room for two blocks takes two.
  std::vector<uint8_t> out(40);
  ACMSTREAMHEADER header{};
  header.cbStruct = sizeof(header);
  header.pbSrc = data.data();
  header.cbSrcLength = static_cast<DWORD>(data.size());
  header.pbDst = out.data();
  header.cbDstLength = 40;
  // Converting an unprepared header is refused.
  EXPECT_EQ(acmStreamConvert(stream, &header, 0), ACMERR_UNPREPARED);
  ASSERT_EQ(acmStreamPrepareHeader(stream, &header, 0), MMSYSERR_NOERROR);
  ASSERT_EQ(acmStreamConvert(stream, &header, ACM_STREAMCONVERTF_BLOCKALIGN), MMSYSERR_NOERROR);
  // 40 bytes hold two blocks of 18 bytes (36) but not a third (54), so two source blocks of 8
  // bytes are used.
  EXPECT_EQ(header.cbSrcLengthUsed, 16u);
  EXPECT_EQ(header.cbDstLengthUsed, 36u);
  EXPECT_TRUE(header.fdwStatus & ACMSTREAMHEADER_STATUSF_DONE);
  const int16_t expected[9] = {0, 11, 13, 12, -11, -8, -5, -3, -1};
  // The second converted block starts at byte 18.
  EXPECT_EQ(std::memcmp(out.data() + 18, expected, 18), 0);

  // The last, short block converts only without block alignment.
  header.pbSrc = data.data() + 24;
  header.cbSrcLength = 6;
  ASSERT_EQ(acmStreamConvert(stream, &header, ACM_STREAMCONVERTF_BLOCKALIGN), MMSYSERR_NOERROR);
  EXPECT_EQ(header.cbDstLengthUsed, 0u);
  // With ACM_STREAMCONVERTF_END the tail converts: all 6 bytes are used and its header sample
  // gives 2 bytes, low byte 0x10.
  ASSERT_EQ(acmStreamConvert(stream, &header, ACM_STREAMCONVERTF_END), MMSYSERR_NOERROR);
  EXPECT_EQ(header.cbSrcLengthUsed, 6u);
  EXPECT_EQ(header.cbDstLengthUsed, 2u);
  EXPECT_EQ(out[0], 0x10);
  ASSERT_EQ(acmStreamUnprepareHeader(stream, &header, 0), MMSYSERR_NOERROR);
  // A header can be unprepared only once.
  EXPECT_EQ(acmStreamUnprepareHeader(stream, &header, 0), ACMERR_UNPREPARED);

  // Prepare refuses a header whose cbStruct holds 84 instead of sizeof(header).
  header.cbStruct = 84;
  EXPECT_EQ(acmStreamPrepareHeader(stream, &header, 0), MMSYSERR_INVALPARAM);
  EXPECT_EQ(acmStreamClose(stream, 0), MMSYSERR_NOERROR);
  // After close, the handle is refused by close and by size.
  EXPECT_EQ(acmStreamClose(stream, 0), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(acmStreamSize(stream, 8, &size, 0), MMSYSERR_INVALHANDLE);
}

// Opens a stream, sets a thread asking it for sizes without end, and ends
// the process through exit() while it asks.
[[noreturn]] void EndTheProcessWhileAStreamIsInUse() {
  FormatBytes ima = Ima(1, 8, 9);
  WAVEFORMATEX pcm{WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
  HACMSTREAM stream = nullptr;
  // Exit codes 3 and 4 tell a failed open or a failed size query apart from the expected 0.
  if (acmStreamOpen(&stream, nullptr, ima.get(), &pcm, nullptr, 0, 0, 0) != MMSYSERR_NOERROR) std::_Exit(3);
  // Static, so the detached thread can use it without a capture, and it lives until the process
  // ends.
  static std::atomic<bool> asking{false};
  std::thread([stream] {
    DWORD size = 0;
    for (;;) {
      if (acmStreamSize(stream, 8, &size, ACM_STREAMSIZEF_SOURCE) != MMSYSERR_NOERROR) std::_Exit(4);
      asking.store(true);
    }
  }).detach();
  while (!asking.load()) std::this_thread::yield();
  // exit() runs static destructors while the thread still queries; if any query fails, the thread
  // ends the process with code 4 instead of 0.
  std::exit(0);
}

TEST(AcmStreamDeathTest, AStreamInUseOutlivesTheEndOfTheProcess) {
  // A sound thread converting while the process ends through exit(), as it
  // does when the display's server goes away: the destructors of static
  // objects run beside it and must leave the open streams' table alone.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(EndTheProcessWhileAStreamIsInUse(), ::testing::ExitedWithCode(0), "");
}

TEST(AcmStream, OnlyPcmOfTheSourceShapeComesOut) {
  // Source: stereo IMA at 22050 Hz.
  FormatBytes ima = Ima(2, 2048, 2041);
  struct Case {
    WAVEFORMATEX destination;
    MMRESULT expected;
  } cases[] = {
      {{WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0}, MMSYSERR_NOERROR},
      {{WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0}, ACMERR_NOTPOSSIBLE},
      {{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0}, ACMERR_NOTPOSSIBLE},
      {{WAVE_FORMAT_PCM, 2, 22050, 44100, 2, 8, 0}, ACMERR_NOTPOSSIBLE},
      {{WAVE_FORMAT_IMA_ADPCM, 2, 22050, 22050, 2048, 4, 0}, ACMERR_NOTPOSSIBLE},
  };
  for (Case& c : cases) {
    // ACM_STREAMOPENF_QUERY only asks, so no handle pointer is needed. Only 16-bit PCM with the
    // source's channels and rate is accepted.
    EXPECT_EQ(acmStreamOpen(nullptr, nullptr, ima.get(), &c.destination, nullptr, 0, 0, ACM_STREAMOPENF_QUERY),
              c.expected)
        << c.destination.nChannels << " " << c.destination.nSamplesPerSec;
  }
  WAVEFORMATEX float32 = {WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 352800, 8, 32, 0};
  WAVEFORMATEX pcm{};
  // No PCM is suggested for a float source.
  EXPECT_EQ(acmFormatSuggest(nullptr, &float32, &pcm, sizeof(pcm), 0), ACMERR_NOTPOSSIBLE);
  DWORD metric = 0;
  ASSERT_EQ(acmMetrics(nullptr, ACM_METRIC_MAX_SIZE_FORMAT, &metric), MMSYSERR_NOERROR);
  EXPECT_GE(metric, sizeof(MPEGLAYER3WAVEFORMAT));
  // The largest format size must cover both an MP3 record and an MS ADPCM record with 7
  // coefficient pairs (18+4+28 bytes).
  EXPECT_GE(metric, sizeof(WAVEFORMATEX) + 4 + 7 * 4);
}

MPEGLAYER3WAVEFORMAT Mp3Format(WORD channels, DWORD rate, int kbps) {
  MPEGLAYER3WAVEFORMAT f{};
  // Average bytes per second from the bit rate: 128 kbps gives 16000.
  f.wfx = {WAVE_FORMAT_MPEGLAYER3, channels, rate, static_cast<DWORD>(kbps * 1000 / 8), 1, 0,
           MPEGLAYER3_WFX_EXTRA_BYTES};
  f.wID = MPEGLAYER3_ID_MPEG;
  f.nFramesPerBlock = 1;
  f.nCodecDelay = 700;
  return f;
}

TEST(AcmStream, Mp3DecodesEveryFrameToTheTone) {
  struct Case {
    WORD channels;
    DWORD rate;
    int kbps;
    int samplesPerFrame;
    // These values are destination buffer sizes in bytes per conversion; e.g. 44100*2*4/3 = 117600
    // for the first case.
    DWORD destinationBytes;  // small ones make the decoder keep PCM back
  } cases[] = {
      {1, 44100, 64, 1152, 44100 * 2 * 4 / 3},
      {2, 44100, 128, 1152, 1000},
      {2, 22050, 32, 576, 22050 * 4 * 4 / 3},
      {1, 22050, 8, 576, 333},
  };
  HMODULE module = LoadLibraryA("msacm32.dll");
  ASSERT_NE(module, nullptr);
  // acmStreamOpen is called through the entry exported by the library loaded by name, not through
  // the direct link.
  auto open = reinterpret_cast<decltype(&acmStreamOpen)>(GetProcAddress(module, "acmStreamOpen"));
  ASSERT_NE(open, nullptr);
  for (const Case& c : cases) {
    // Despite its name, this is a count of sample frames: rate/2, half a second of tone.
    int frames = static_cast<int>(c.rate) / 2;
    std::vector<uint8_t> mp3 = EncodeMp3(SineTone(static_cast<int>(c.rate), c.channels, 440, frames),
                                         static_cast<int>(c.rate), c.channels, c.kbps);
    ASSERT_FALSE(mp3.empty());
    MPEGLAYER3WAVEFORMAT source = Mp3Format(c.channels, c.rate, c.kbps);
    WAVEFORMATEX pcm{};
    pcm.wFormatTag = WAVE_FORMAT_PCM;
    ASSERT_EQ(acmFormatSuggest(nullptr, &source.wfx, &pcm, sizeof(pcm), ACM_FORMATSUGGESTF_WFORMATTAG),
              MMSYSERR_NOERROR);
    HACMSTREAM stream = nullptr;
    ASSERT_EQ(open(&stream, nullptr, &source.wfx, &pcm, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME),
              MMSYSERR_NOERROR);
    std::vector<uint8_t> out = ConvertAll(stream, mp3, c.destinationBytes);
    EXPECT_EQ(acmStreamClose(stream, 0), MMSYSERR_NOERROR);

    // Whole frames: the encoder's delay and padding stay in.
    size_t samples = out.size() / pcm.nBlockAlign;
    EXPECT_EQ(samples % c.samplesPerFrame, 0u) << c.rate << " " << c.kbps;
    EXPECT_GE(samples, static_cast<size_t>(frames));
    EXPECT_LE(samples, static_cast<size_t>(frames + 4 * c.samplesPerFrame));
    std::vector<int16_t> decoded(out.size() / 2);
    std::memcpy(decoded.data(), out.data(), decoded.size() * 2);
    for (int channel = 0; channel < c.channels; ++channel) {
      // Each channel must decode to within 5 Hz of the 440 Hz tone.
      EXPECT_NEAR(ZeroCrossingFrequency(decoded, c.channels, channel, static_cast<int>(c.rate)), 440.0, 5.0)
          << c.rate << " " << c.kbps;
    }
  }
  FreeLibrary(module);
}

TEST(AcmStream, Mp3FormatsAreChecked) {
  MPEGLAYER3WAVEFORMAT good = Mp3Format(2, 44100, 128);
  WAVEFORMATEX pcm{};
  EXPECT_EQ(acmFormatSuggest(nullptr, &good.wfx, &pcm, sizeof(pcm), 0), MMSYSERR_NOERROR);
  // Each copy changes one field of the good record: 3 channels, a 44000 Hz rate, a cbSize of 4, or
  // wID 2. Each must be refused.
  MPEGLAYER3WAVEFORMAT cases[4] = {good, good, good, good};
  cases[0].wfx.nChannels = 3;
  cases[1].wfx.nSamplesPerSec = 44000;
  cases[2].wfx.cbSize = 4;
  cases[3].wID = 2;
  for (MPEGLAYER3WAVEFORMAT& f : cases) {
    EXPECT_EQ(acmFormatSuggest(nullptr, &f.wfx, &pcm, sizeof(pcm), 0), ACMERR_NOTPOSSIBLE);
  }
  // Garbage fed to an MP3 stream yields nothing and never fails the call.
  HACMSTREAM stream = nullptr;
  ASSERT_EQ(acmFormatSuggest(nullptr, &good.wfx, &pcm, sizeof(pcm), 0), MMSYSERR_NOERROR);
  ASSERT_EQ(acmStreamOpen(&stream, nullptr, &good.wfx, &pcm, nullptr, 0, 0, 0), MMSYSERR_NOERROR);
  std::vector<uint8_t> junk(5000);
  // A fixed byte pattern; ConvertAll also expects each prepare, convert and unprepare call to
  // succeed on it.
  for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<uint8_t>(i * 37 + (i >> 3));
  EXPECT_TRUE(ConvertAll(stream, junk, 8192).empty());
  EXPECT_EQ(acmStreamClose(stream, 0), MMSYSERR_NOERROR);
}

}  // namespace
