// Writes the seed corpora of the sound conversion fuzz targets (run by hand:
// sound_seed_writer tests/fuzz/corpus). Every seed is small and opens. The
// MP3 seeds serve the DirectShow target too (copied to mp3_graph).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/mp3_encode.h"
#include "tests/support/sound_data.h"

namespace {

// Makes the folder on every call, then writes through a temporary stream that closes at the end of
// the statement.
void Write(const std::filesystem::path& dir, const std::string& name, const Bytes& bytes) {
  std::filesystem::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Distinct samples stepping by 97 from -4,000: 120 samples reach 7,543, inside the 16-bit range.
std::vector<int16_t> Ramp(int samples) {
  std::vector<int16_t> out(static_cast<size_t>(samples));
  for (int i = 0; i < samples; ++i) out[static_cast<size_t>(i)] = static_cast<int16_t>(i * 97 - 4000);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  // Takes exactly one argument, the corpus root.
  if (argc != 2) {
    std::fprintf(stderr, "usage: sound_seed_writer <corpus directory>\n");
    return 1;
  }
  std::filesystem::path root(argv[1]);
  std::filesystem::path wav = root / "wav";
  std::filesystem::path mp3 = root / "mp3_frames";
  std::filesystem::path ogg = root / "ogg";

  // 120 samples over 2 channels make 60 frames of 16-bit stereo.
  Write(wav, "pcm16_stereo.wav", PcmWave(2, 22050, Ramp(120)));
  WAVEFORMATEX pcm8 = PcmFormat(1, 8000, 8);
  // The format chunk sits between a bext and a LIST chunk, and the data chunk holds 99 bytes of
  // 8-bit mono, an odd length.
  Write(wav, "pcm8_bext_list.wav",
        WaveFile({{"bext", Bytes(6, 'b')}, {"fmt ", FormatBody(pcm8)}, {"LIST", Bytes(5, 'l')}, {"data", Bytes(99, 140)}}));
  // Passing false writes the 16-byte format body without the extra-size field.
  Write(wav, "pcm_short_format.wav", WaveFile({{"fmt ", FormatBody(PcmFormat(2, 11025, 16), false)},
                                               {"data", SampleBytes(Ramp(40))}}));
  // The data chunk claims 0x40000000 bytes but holds 30 samples, 60 bytes.
  Write(wav, "pcm_long_claim.wav",
        WaveFile({{"fmt ", FormatBody(PcmFormat(1, 8000, 16))}, {"data", SampleBytes(Ramp(30)), 0x40000000}}));
  // Values beyond ±1 must be clamped by the conversion.
  std::vector<float> floats = {0.0f, 1.0f, -1.0f, 0.5f, -0.25f, 2.0f, -3.0f, 0.125f};
  Write(wav, "float_stereo.wav", FloatWave(2, 44100, floats));
  // Three 64-byte stereo blocks starting at the value 1000, followed by 20 more bytes, less than a
  // block.
  Write(wav, "ima_stereo.wav", ImaWave(2, 22050, 64, 3, 1000, 20));
  Write(wav, "ima_mono.wav", ImaWave(1, 8000, 36, 4, -500));
  // In WAVEFORMATEX field order: the tag, 1 channel, 8,000 Hz, 4,096 bytes a second, 32-byte
  // blocks, 4 bits and 32 extra bytes.
  WAVEFORMATEX ms = {WAVE_FORMAT_ADPCM, 1, 8000, 4096, 32, 4, 32};
  Bytes msExtra;
  // The extra bytes are two 16-bit words and seven coefficient pairs: 2 + 2 + 7 × 4 = 32, the size
  // cbSize gives.
  PutLe16(&msExtra, 52);
  PutLe16(&msExtra, 7);
  const int16_t coefficients[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
  for (const auto& pair : coefficients) {
    PutLe16(&msExtra, static_cast<uint16_t>(pair[0]));
    PutLe16(&msExtra, static_cast<uint16_t>(pair[1]));
  }
  Bytes msData;
  // Three 32-byte blocks, each with its first three bytes set and the rest filled with 0x17 times
  // one more than the block number.
  for (int b = 0; b < 3; ++b) {
    Bytes block(32, static_cast<uint8_t>(0x17 * (b + 1)));
    block[0] = static_cast<uint8_t>(b);
    block[1] = 16;
    block[2] = 0;
    msData.insert(msData.end(), block.begin(), block.end());
  }
  Write(wav, "ms_adpcm_mono.wav", WaveFile({{"fmt ", FormatBody(ms, true, msExtra)}, {"data", msData}}));

  // A tenth of a second at 16 kHz mono and 16 kbit/s, reused for the tagged file.
  Bytes tone = EncodeMp3(SineTone(16000, 1, 300, 1600), 16000, 1, 16);
  Write(mp3, "mpeg2_mono.mp3", tone);
  // An ID3v2.4 tag with a 20-byte body and a footer before the frames, and an ID3v1 tag after
  // them.
  Write(mp3, "tagged.mp3", Concat({Id3v2Tag(4, 20, true), tone, Id3v1Tag()}));
  // An ID3v2.3 tag of 12 bytes without a footer, then 32 kHz stereo frames.
  Write(mp3, "id3v3_stereo.mp3",
        Concat({Id3v2Tag(3, 12, false), EncodeMp3(SineTone(32000, 2, 500, 1200), 32000, 2, 32)}));
  Write(ogg, "mono.ogg", EncodeOggVorbis(SineTone(11025, 1, 440, 2000), 11025, 1));
  Write(ogg, "stereo.ogg", EncodeOggVorbis(SineTone(22050, 2, 300, 3000), 22050, 2));
  return 0;
}
