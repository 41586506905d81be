// Sound files made in the tests themselves: RIFF WAVE files chunk by chunk
// (so that damaged ones are as easy to make as good ones), IMA ADPCM blocks,
// ID3 tags around MP3 data, and Ogg Vorbis through the reference encoder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/wave_format.h"

using Bytes = std::vector<uint8_t>;

struct WaveChunk {
  std::string id;  // four characters
  Bytes body;
  uint32_t declaredSize = UINT32_MAX;  // the size field; UINT32_MAX = the body's size
};

void PutLe16(Bytes* out, uint32_t value);
void PutLe32(Bytes* out, uint32_t value);

// "RIFF", size, "WAVE", then the chunks (odd bodies padded to even sizes).
Bytes WaveFile(const std::vector<WaveChunk>& chunks);
// A "fmt " body: the first 16 bytes of the format, then cbSize and `extra`
// when `withExtraSize` (18 + extra bytes in all).
Bytes FormatBody(const WAVEFORMATEX& format, bool withExtraSize = true, const Bytes& extra = {});
WAVEFORMATEX PcmFormat(int channels, int rate, int bits);
Bytes SampleBytes(const std::vector<int16_t>& samples);
Bytes PcmWave(int channels, int rate, const std::vector<int16_t>& samples);
Bytes FloatWave(int channels, int rate, const std::vector<float>& samples);

// IMA ADPCM: `blocks` blocks of `blockAlign` bytes, each starting at sample
// `first` with step index 0, then codes of a fixed pattern; `tail` more
// bytes of a block that never completes.
WAVEFORMATEX ImaFormat(int channels, int rate, int blockAlign);
int ImaSamplesPerBlock(int channels, int blockAlign);
Bytes ImaFormatBody(int channels, int rate, int blockAlign);
Bytes ImaData(int channels, int blockAlign, int blocks, int16_t first, int tail = 0);
Bytes ImaWave(int channels, int rate, int blockAlign, int blocks, int16_t first, int tail = 0);

// ID3v2 of `major` version with a body of `bodyBytes` bytes (and a footer
// when asked), and the 128-byte ID3v1 tag.
Bytes Id3v2Tag(int major, int bodyBytes, bool footer);
Bytes Id3v1Tag();

// Ogg Vorbis of interleaved 16-bit PCM, at a middle quality.
Bytes EncodeOggVorbis(const std::vector<int16_t>& pcm, int rate, int channels);

Bytes Concat(const std::vector<Bytes>& parts);
