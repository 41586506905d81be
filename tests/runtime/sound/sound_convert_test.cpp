/*
 * Tests SetupSoundConvert and the reads, seeks and sizes of the conversion it opens for each
 * method: plain wave chunks, float wave turned into 16-bit PCM, IMA ADPCM and MP3 through the ACM,
 * and Ogg Vorbis. It also checks a set of malformed waves that must fail to open, and
 * ParseMp3FrameHeader against a table of headers. SoundConvertTest loads the ACM library around
 * each test. Files open with OpenConversion's default mask, which skips the DirectShow try, so MP3
 * here takes the ACM. Sizes and seek targets count output bytes and samples, 4 bytes to a 16-bit
 * stereo frame.
 */
#include "runtime/sound/sound_convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "runtime/core/debug_alloc.h"
#include "runtime/sound/mp3_frame.h"
#include "tests/runtime/sound/convert_fixture.h"
#include "tests/support/mp3_encode.h"

namespace sound_test {
namespace {

class SoundConvertTest : public ::testing::Test {
 protected:
  // ADPCM and MP3 go through the ACM, so it is loaded for every test.
  void SetUp() override { ASSERT_EQ(LoadAcmLibrary(), 0); }
  void TearDown() override { FreeAcmLibrary(); }
};

TEST_F(SoundConvertTest, WaveChunksAreWalkedToTheFirstDataByte) {
  WAVEFORMATEX stereo = PcmFormat(2, 22050, 16);
  Bytes data = SampleBytes(Ramp(300, 2));
  // The chunks before and after "fmt " must be skipped, including a LIST chunk of odd length with
  // its pad byte.
  Bytes file = WaveFile({{"bext", Bytes(10, 'b')},
                         {"fmt ", FormatBody(stereo)},
                         {"LIST", Bytes(5, 'l')},
                         {"fact", Bytes(4, 0)},
                         {"data", data}});
  OpenConversion open(file);
  ASSERT_EQ(open.result(), 0);
  EXPECT_EQ(open.conv()->MethodType, kSoundConvMethodWave);
  // RIFF header 12, bext 8 + 10, fmt 8 + 18, LIST 8 + 5 + pad, fact 8 + 4, data header 8.
  EXPECT_EQ(open.conv()->DataPosition, 12 + 18 + 26 + 14 + 12 + 8);
  EXPECT_EQ(open.conv()->DataSize, static_cast<int>(data.size()));
  // 333-byte pieces cut across frames, yet the joined result is still the data chunk.
  EXPECT_EQ(open.ReadRest(333), data);

  // A 16-byte "fmt " of 16-bit stereo says 16 bits whatever its bits field
  // holds: block align 4 over 2 channels.
  WAVEFORMATEX lying = stereo;
  // Only the bits field is wrong; block align 4 over 2 channels still says 16 bits.
  lying.wBitsPerSample = 3;
  OpenConversion shortFormat(WaveFile({{"fmt ", FormatBody(lying, false)}, {"data", data}}));
  ASSERT_EQ(shortFormat.result(), 0);
  EXPECT_EQ(shortFormat.format().wBitsPerSample, 16);
  // 22,050 × 4 bytes a second.
  EXPECT_EQ(shortFormat.format().nAvgBytesPerSec, 22050u * 4);
  EXPECT_EQ(shortFormat.ReadRest(), data);
}

TEST_F(SoundConvertTest, SizesFromTheFileAreCutToWhatItHolds) {
  // A data chunk that claims a megabyte in a file of 402 data bytes (the odd
  // last two bytes are half a frame): 400 bytes of sound, nothing more is
  // allocated or read.
  Bytes data = SampleBytes(Ramp(201, 1));
  // 201 mono samples make 402 bytes: 100 stereo frames and half of one.
  data.resize(402);
  // The third field claims 1,000,000 data bytes.
  OpenConversion open(WaveFile({{"fmt ", FormatBody(PcmFormat(2, 8000, 16))}, {"data", data, 1000000}}));
  ASSERT_EQ(open.result(), 0);
  // The size is cut to the 400 bytes of whole frames the file holds.
  EXPECT_EQ(GetSoundConvertDestSize(open.conv()), 400);
  WAVEFORMATEX format;
  void* pcm = nullptr;
  int size = 0;
  // ConvertSoundAll allocates the whole output, and the caller frees it with MemFree.
  ASSERT_EQ(ConvertSoundAll(open.conv(), &format, &pcm, &size), 0);
  EXPECT_EQ(size, 400);
  EXPECT_EQ(Bytes(static_cast<uint8_t*>(pcm), static_cast<uint8_t*>(pcm) + size), Bytes(data.begin(), data.end() - 2));
  MemFree(pcm);

  // A wrong byte rate in the file does not size the one-second blocks.
  WAVEFORMATEX lying = PcmFormat(1, 11025, 8);
  // An absurd byte rate in the file.
  lying.nAvgBytesPerSec = 0x7FFFFFFF;
  OpenConversion rate(WaveFile({{"fmt ", FormatBody(lying)}, {"data", Bytes(100, 128)}}));
  ASSERT_EQ(rate.result(), 0);
  // Recomputed from rate × block align: 11,025 × 1.
  EXPECT_EQ(rate.format().nAvgBytesPerSec, 11025u);
  // One second of output at the recomputed rate, 11,025 bytes.
  EXPECT_EQ(rate.conv()->DestDataSize, 11025);
}

TEST_F(SoundConvertTest, FloatWaveBecomes16BitPcm) {
  const int kRate = 44100;
  // One second of stereo floats, silent except where set.
  std::vector<float> samples(static_cast<size_t>(kRate) * 2, 0.0f);
  const float special[] = {1.0f, -1.0f, 0.5f, -0.25f, 2.0f, -3.0f, std::numeric_limits<float>::quiet_NaN(), 0.999f};
  // Samples are scaled by 32,768 and clamped. 0.5 gives 16,384 and 0.999 gives 32,735.2, which
  // becomes 32,735. 1.0 and 2.0 clamp to 32,767, -3.0 clamps to -32,768, and NaN becomes 0.
  const int16_t expected[] = {32767, -32768, 16384, -8192, 32767, -32768, 0, 32735};
  std::copy(std::begin(special), std::end(special), samples.begin());
  samples[2000] = 0.125f;  // frame 1000, left
  samples[2001] = -0.5f;
  OpenConversion open(FloatWave(2, kRate, samples));
  ASSERT_EQ(open.result(), 0);
  EXPECT_EQ(open.format().wFormatTag, WAVE_FORMAT_PCM);
  EXPECT_EQ(open.format().wBitsPerSample, 16);
  EXPECT_EQ(open.format().nBlockAlign, 4);
  // 44,100 frames × 4 output bytes = 176,400.
  EXPECT_EQ(GetSoundConvertDestSize(open.conv()), 176400);
  Bytes all = open.ReadRest(4096);
  ASSERT_EQ(all.size(), 176400u);
  std::vector<int16_t> pcm = Samples(all);
  for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(pcm[i], expected[i]) << i;

  // A seek lands on the source frame of the sample (8 bytes of float each).
  ASSERT_EQ(SetSoundConvertPos(open.conv(), 1000), 0);
  Bytes frameBytes(4);
  // Four bytes make one output frame: 0.125 × 32,768 = 4,096 and -0.5 × 32,768 = -16,384.
  ASSERT_EQ(ConvertSoundBlock(open.conv(), frameBytes.data(), 4), 4);
  std::vector<int16_t> frame = Samples(frameBytes);
  ASSERT_EQ(frame.size(), 2u);
  EXPECT_EQ(frame[0], 4096);
  EXPECT_EQ(frame[1], -16384);
}

TEST_F(SoundConvertTest, AdpcmGoesThroughTheAcmInWholeBlocks) {
  const int kBlocks = 5;
  struct Case {
    int channels;
    int blockAlign;
  } cases[] = {{2, 512}, {1, 256}, {1, 4096}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blockAlign);
    // The number of output samples per channel that one block holds.
    int perBlock = ImaSamplesPerBlock(c.channels, c.blockAlign);
    // Half a block more at the end: a short last block is never converted.
    Bytes padded = ImaWave(c.channels, 22050, c.blockAlign, kBlocks, 1000, c.blockAlign / 2);
    OpenConversion open(padded);
    ASSERT_EQ(open.result(), 0);
    EXPECT_EQ(open.conv()->MethodType, kSoundConvMethodAcm);
    EXPECT_EQ(open.format().nChannels, c.channels);
    EXPECT_EQ(open.format().wBitsPerSample, 16);
    std::vector<int16_t> pcm = Samples(open.ReadRest());
    // Exactly the whole blocks come out; the trailing half block adds nothing.
    ASSERT_EQ(pcm.size(), static_cast<size_t>(kBlocks * perBlock * c.channels));
    // Each block starts at the value 1000 passed to ImaWave.
    for (int b = 0; b < kBlocks; ++b) EXPECT_EQ(pcm[static_cast<size_t>(b * perBlock * c.channels)], 1000);
  }
}

// A named file that is expected to fail to open.
struct MalformedCase {
  const char* name;
  Bytes file;
};

std::vector<MalformedCase> MalformedWaves() {
  WAVEFORMATEX pcm = PcmFormat(2, 44100, 16);
  Bytes data = SampleBytes(Ramp(64, 2));
  // Builds a wave with the given format body and the same valid data chunk.
  auto withFormat = [&](WAVEFORMATEX format, bool extra = true, const Bytes& more = {}) {
    return WaveFile({{"fmt ", FormatBody(format, extra, more)}, {"data", data}});
  };
  // The variants below each alter a field of a valid format.
  WAVEFORMATEX noChannels = pcm;
  noChannels.nChannels = 0;
  WAVEFORMATEX badAlign = pcm;
  badAlign.nBlockAlign = 3;
  WAVEFORMATEX noRate = pcm;
  noRate.nSamplesPerSec = 0;
  WAVEFORMATEX twelveBits = PcmFormat(1, 8000, 16);
  twelveBits.wBitsPerSample = 12;
  WAVEFORMATEX nineChannels = PcmFormat(9, 8000, 16);
  // 64-bit float samples, with block align 16 for 2 channels.
  WAVEFORMATEX doubles = {WAVE_FORMAT_IEEE_FLOAT, 2, 8000, 128000, 16, 64, 0};
  WAVEFORMATEX ima = ImaFormat(1, 8000, 256);
  ima.cbSize = 40;  // only 2 extra bytes follow
  WAVEFORMATEX imaThreeBits = ImaFormat(1, 8000, 256);
  imaThreeBits.wBitsPerSample = 3;
  WAVEFORMATEX imaTinyBlock = ImaFormat(2, 8000, 256);
  imaTinyBlock.nBlockAlign = 6;
  // Only 4 extra bytes follow this format.
  WAVEFORMATEX msNoCoefficients = {WAVE_FORMAT_ADPCM, 1, 8000, 4096, 256, 4, 4};
  WAVEFORMATEX alaw = {WAVE_FORMAT_ALAW, 1, 8000, 8000, 1, 8, 0};
  Bytes twoSamples = {2, 0};
  Bytes msExtra = {0xF4, 0x01, 0, 0};

  Bytes notRiff = PcmWave(2, 44100, Ramp(8, 2));
  // Changes the last letter of the leading "RIFF".
  notRiff[3] = 'X';
  Bytes notWave = PcmWave(2, 44100, Ramp(8, 2));
  // Offset 8 is the first letter of the "WAVE" form type.
  notWave[8] = 'A';
  return {
      {"not RIFF", notRiff},
      {"not WAVE", notWave},
      {"data before fmt", WaveFile({{"data", data}, {"fmt ", FormatBody(pcm)}})},
      {"fmt of 12 bytes", WaveFile({{"fmt ", Bytes(12, 1)}, {"data", data}})},
      {"fmt larger than the file", WaveFile({{"fmt ", FormatBody(pcm), 5000}, {"data", data}})},
      {"no channels", withFormat(noChannels, false)},
      {"block align of no whole frame", withFormat(badAlign)},
      {"no sample rate", withFormat(noRate)},
      {"12-bit samples", withFormat(twelveBits)},
      {"nine channels", withFormat(nineChannels)},
      {"64-bit floats", withFormat(doubles)},
      {"no data chunk", WaveFile({{"fmt ", FormatBody(pcm)}, {"LIST", Bytes(30, 0)}})},
      {"chunk running past the end", WaveFile({{"fmt ", FormatBody(pcm)}, {"LIST", Bytes(4, 0), 0x7FFFFFF0}, {"data", data}})},
      {"extra size beyond the chunk", withFormat(ima, true, twoSamples)},
      {"3-bit IMA ADPCM", withFormat(imaThreeBits, true, twoSamples)},
      {"IMA block smaller than its headers", withFormat(imaTinyBlock, true, twoSamples)},
      {"Microsoft ADPCM without coefficients", withFormat(msNoCoefficients, true, msExtra)},
      {"A-law", withFormat(alaw)},
      {"empty", Bytes()},
  };
}

TEST_F(SoundConvertTest, MalformedWavesFailToOpen) {
  for (const MalformedCase& c : MalformedWaves()) {
    OpenConversion open(c.file);
    // The case name is printed when a file opens that should not.
    EXPECT_EQ(open.result(), -1) << c.name;
  }
}

TEST(Mp3FrameHeader, FieldsFollowTheMpegTables) {
  struct Case {
    uint8_t header[4];
    int result;
    // These fields default to zero, so failing cases give only the header and the result.
    int mpeg1 = 0, layer = 0, bitRate = 0, sampleRate = 0, padding = 0, channels = 0, frameBytes = 0, samples = 0;
  } cases[] = {
      {{0xFF, 0xFB, 0x90, 0x64}, 0, 1, 3, 128, 44100, 0, 2, 417, 1152},
      {{0xFF, 0xFB, 0x92, 0xC4}, 0, 1, 3, 128, 44100, 1, 1, 418, 1152},
      {{0xFF, 0xFB, 0xE4, 0x00}, 0, 1, 3, 320, 48000, 0, 2, 960, 1152},
      {{0xFF, 0xF3, 0x48, 0xC4}, 0, 0, 3, 32, 16000, 0, 1, 144, 576},
      {{0xFF, 0xF3, 0x14, 0x00}, 0, 0, 3, 8, 24000, 0, 2, 24, 576},
      {{0xFF, 0xFD, 0xA4, 0x00}, 0, 1, 2, 192, 48000, 0, 2, 576, 1152},
      {{0xFF, 0xF5, 0xD8, 0x00}, 0, 0, 2, 144, 16000, 0, 2, 648, 576},
      {{0xFF, 0xFF, 0x10, 0x00}, 0, 1, 1, 32, 44100, 0, 2, 32, 96},
      {{0xFF, 0xF7, 0x12, 0x00}, 0, 0, 1, 32, 22050, 1, 2, 72, 96},
      {{0xFF, 0xF9, 0x90, 0x00}, kMp3HeaderInvalid},  // layer 0
      {{0xFF, 0xFB, 0xF0, 0x00}, kMp3HeaderInvalid},  // bit-rate index 15
      {{0xFF, 0xFB, 0x9C, 0x00}, kMp3HeaderInvalid},  // rate index 3
      {{0xFF, 0xE3, 0x90, 0x00}, kMp3HeaderNone},     // MPEG-2.5
      {{0xFE, 0xFB, 0x90, 0x00}, kMp3HeaderNone},
  };
  for (const Case& c : cases) {
    // Traces bytes 1 and 2 in hex to tell the cases apart.
    SCOPED_TRACE(::testing::Message() << std::hex << int{c.header[1]} << " " << int{c.header[2]});
    MP3FRAMEINFO info{};
    ASSERT_EQ(ParseMp3FrameHeader(c.header, &info), c.result);
    // Fields are checked only for headers that parse.
    if (c.result != 0) continue;
    EXPECT_EQ(info.mpeg1, c.mpeg1);
    EXPECT_EQ(info.layer, c.layer);
    EXPECT_EQ(info.bitRate, c.bitRate);
    EXPECT_EQ(info.sampleRate, c.sampleRate);
    EXPECT_EQ(info.padding, c.padding);
    EXPECT_EQ(info.channels, c.channels);
    EXPECT_EQ(info.frameBytes, c.frameBytes);
    EXPECT_EQ(info.samplesPerFrame, c.samples);
  }
}

// Walks frame to frame by frameBytes from offset 0 and returns -1 at the first position that is
// not a header. It therefore needs a stream with no tags, and a tail under 4 bytes is not counted.
int CountFrames(const Bytes& mp3) {
  int frames = 0;
  for (size_t at = 0; at + 4 <= mp3.size();) {
    MP3FRAMEINFO info;
    if (ParseMp3FrameHeader(&mp3[at], &info) != 0) return -1;
    at += static_cast<size_t>(info.frameBytes);
    ++frames;
  }
  return frames;
}

TEST_F(SoundConvertTest, Mp3ThroughTheAcmConvertsOnlyTheFramesBetweenItsTags) {
  Bytes mp3 = EncodeMp3(SineTone(44100, 2, 440, 44100), 44100, 2, 128);
  // The default mask skips the graph, so this MP3 goes through the ACM.
  OpenConversion bare(mp3);
  ASSERT_EQ(bare.result(), 0);
  ASSERT_EQ(bare.conv()->MethodType, kSoundConvMethodAcm);
  EXPECT_EQ(bare.format().nSamplesPerSec, 44100u);
  EXPECT_EQ(bare.format().nChannels, 2);
  int frames = CountFrames(mp3);
  // Each frame gives 1,152 stereo 16-bit samples, 4,608 bytes.
  EXPECT_EQ(GetSoundConvertDestSize(bare.conv()), frames * 1152 * 4);
  Bytes pcm = bare.ReadRest(50000);
  EXPECT_EQ(static_cast<int>(pcm.size()), frames * 1152 * 4);
  EXPECT_NEAR(ZeroCrossingFrequency(Samples(pcm), 2, 0, 44100), 440.0, 5.0);

  // The ID3v2.4 tag (with its footer) and the ID3v1 tag are full of bytes
  // that look like frame syncs; none of them is converted.
  OpenConversion tagged(Concat({Id3v2Tag(4, 300, true), mp3, Id3v1Tag()}));
  ASSERT_EQ(tagged.result(), 0);
  // A 10-byte header, a 300-byte body and a 10-byte footer.
  EXPECT_EQ(tagged.conv()->DataPosition, 10 + 300 + 10);
  // Exactly the MP3 bytes, leaving out the ID3v1 tag after them.
  EXPECT_EQ(tagged.conv()->DataSize, static_cast<int>(mp3.size()));
  EXPECT_EQ(GetSoundConvertDestSize(tagged.conv()), GetSoundConvertDestSize(bare.conv()));
  EXPECT_EQ(tagged.ReadRest(50000), pcm);
}

// Seeks against a straight read of the whole sound, for every method that
// seeks on its own: within 15 bytes of the position nothing moves, a seek
// forwards or backwards lands on the sample's first byte.
TEST_F(SoundConvertTest, SeeksLandOnTheSampleOfEveryMethod) {
  // One second of stereo at 22,050 Hz for all four methods.
  std::vector<int16_t> tone = SineTone(22050, 2, 300, 22050);
  struct Case {
    const char* name;
    Bytes file;
    int method;
  } cases[] = {
      {"pcm", PcmWave(2, 22050, tone), kSoundConvMethodWave},
      {"ima", ImaWave(2, 22050, 1024, 12, 500), kSoundConvMethodAcm},
      {"mp3", EncodeMp3(tone, 22050, 2, 64), kSoundConvMethodAcm},
      {"ogg", EncodeOggVorbis(tone, 22050, 2), kSoundConvMethodOgg},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenConversion open(c.file);
    ASSERT_EQ(open.result(), 0);
    ASSERT_EQ(open.conv()->MethodType, c.method);
    // Read in 7,000-byte pieces as the reference.
    Bytes whole = open.ReadRest(7000);
    // Must hold the seek targets below, which reach byte 9,000 × 4 + 400 = 36,400.
    ASSERT_GT(whole.size(), 40000u);
    // After the end only a seek brings data back.
    Bytes buffer(64);
    EXPECT_EQ(ConvertSoundBlock(open.conv(), buffer.data(), 64), 0);
    EXPECT_EQ(ConvertSoundBlock(open.conv(), buffer.data(), 64), 0);

    // Forward and backward seeks, mixed.
    for (int sample : {9000, 100, 5000, 0}) {
      ASSERT_EQ(SetSoundConvertPos(open.conv(), sample), 0);
      Bytes piece(400);
      ASSERT_EQ(ConvertSoundBlock(open.conv(), piece.data(), 400), 400);
      // Sample n starts at byte n × 4.
      EXPECT_EQ(piece, Bytes(whole.begin() + sample * 4, whole.begin() + sample * 4 + 400)) << sample;
    }
    // Now at byte 400 (sample 100): sample 103 is 12 bytes away, too close
    // to move to.
    ASSERT_EQ(SetSoundConvertPos(open.conv(), 103), 0);
    Bytes next(8);
    ASSERT_EQ(ConvertSoundBlock(open.conv(), next.data(), 8), 8);
    EXPECT_EQ(next, Bytes(whole.begin() + 400, whole.begin() + 408));
  }
}

TEST_F(SoundConvertTest, OggVorbisTotalsAndWordSizes) {
  const int kFrames = 11025;
  Bytes ogg = EncodeOggVorbis(SineTone(44100, 2, 500, kFrames), 44100, 2);
  OpenConversion open(ogg);
  ASSERT_EQ(open.result(), 0);
  EXPECT_EQ(open.conv()->MethodType, kSoundConvMethodOgg);
  // 11,025 frames × 4 bytes.
  EXPECT_EQ(GetSoundConvertDestSize(open.conv()), kFrames * 4);
  Bytes pcm = open.ReadRest(5000);
  EXPECT_EQ(static_cast<int>(pcm.size()), kFrames * 4);
  EXPECT_NEAR(ZeroCrossingFrequency(Samples(pcm), 2, 1, 44100), 500.0, 10.0);

  // One byte per sample: unsigned 8-bit, silence at 128.
  OpenConversion eightBit(ogg, kNoGraph, 1);
  ASSERT_EQ(eightBit.result(), 0);
  EXPECT_EQ(eightBit.format().wBitsPerSample, 8);
  // One byte for each of 2 channels.
  EXPECT_EQ(eightBit.format().nBlockAlign, 2);
  Bytes bytes = eightBit.ReadRest();
  ASSERT_EQ(static_cast<int>(bytes.size()), kFrames * 2);
  EXPECT_NEAR(bytes[0], 128, 2);

  // option1 3 is refused at setup.
  OpenConversion noWordSize(ogg, kNoGraph, 3);
  EXPECT_EQ(noWordSize.result(), -1);
}

}  // namespace
}  // namespace sound_test
