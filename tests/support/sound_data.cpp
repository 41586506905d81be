/*
 * Builds sound files byte by byte: little-endian writers feed WaveFile, which wraps chunks in a
 * RIFF WAVE container around "fmt " bodies for PCM, float or IMA ADPCM. ImaData makes blocks of a
 * repeatable pattern, the ID3 tag makers and Concat build MP3-style wrappings, and EncodeOggVorbis
 * runs libvorbis and libogg from the headers to the last page.
 */
#include "sound_data.h"

#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstring>

void PutLe16(Bytes* out, uint32_t value) {
  out->push_back(static_cast<uint8_t>(value));
  out->push_back(static_cast<uint8_t>(value >> 8));
}

void PutLe32(Bytes* out, uint32_t value) {
  PutLe16(out, value & 0xFFFF);
  PutLe16(out, value >> 16);
}

Bytes WaveFile(const std::vector<WaveChunk>& chunks) {
  Bytes body;
  for (const WaveChunk& chunk : chunks) {
    body.insert(body.end(), chunk.id.begin(), chunk.id.begin() + 4);
    // The UINT32_MAX default writes the body's real size; any other value is written as given, so
    // a chunk can claim a size its body lacks.
    PutLe32(&body, chunk.declaredSize == UINT32_MAX ? static_cast<uint32_t>(chunk.body.size()) : chunk.declaredSize);
    body.insert(body.end(), chunk.body.begin(), chunk.body.end());
    // An odd body gets a pad byte that the size field leaves out, so a 3-byte body takes 4 bytes.
    if (chunk.body.size() & 1) body.push_back(0);
  }
  Bytes file = {'R', 'I', 'F', 'F'};
  // The RIFF size is the file's length less the 8 bytes of "RIFF" and this field, that is "WAVE"
  // plus every chunk.
  PutLe32(&file, static_cast<uint32_t>(body.size() + 4));
  file.insert(file.end(), {'W', 'A', 'V', 'E'});
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

Bytes FormatBody(const WAVEFORMATEX& format, bool withExtraSize, const Bytes& extra) {
  Bytes body;
  PutLe16(&body, format.wFormatTag);
  PutLe16(&body, format.nChannels);
  PutLe32(&body, format.nSamplesPerSec);
  PutLe32(&body, format.nAvgBytesPerSec);
  PutLe16(&body, format.nBlockAlign);
  PutLe16(&body, format.wBitsPerSample);
  // cbSize is written as the format holds it, not derived from `extra`; without it the body is the
  // 16-byte form.
  if (withExtraSize) {
    PutLe16(&body, format.cbSize);
    body.insert(body.end(), extra.begin(), extra.end());
  }
  return body;
}

WAVEFORMATEX PcmFormat(int channels, int rate, int bits) {
  // Bytes per frame: stereo 16-bit gives 4, so 44100 Hz gives 176400 bytes a second.
  WORD align = static_cast<WORD>(channels * bits / 8);
  return {WAVE_FORMAT_PCM, static_cast<WORD>(channels), static_cast<DWORD>(rate), static_cast<DWORD>(rate) * align,
          align, static_cast<WORD>(bits), 0};
}

Bytes SampleBytes(const std::vector<int16_t>& samples) {
  Bytes out;
  for (int16_t s : samples) PutLe16(&out, static_cast<uint16_t>(s));
  return out;
}

Bytes PcmWave(int channels, int rate, const std::vector<int16_t>& samples) {
  return WaveFile({{"fmt ", FormatBody(PcmFormat(channels, rate, 16))}, {"data", SampleBytes(samples)}});
}

Bytes FloatWave(int channels, int rate, const std::vector<float>& samples) {
  WORD align = static_cast<WORD>(channels * 4);
  WAVEFORMATEX format = {WAVE_FORMAT_IEEE_FLOAT, static_cast<WORD>(channels), static_cast<DWORD>(rate),
                         static_cast<DWORD>(rate) * align, align, 32, 0};
  Bytes data(samples.size() * 4);
  std::memcpy(data.data(), samples.data(), data.size());
  return WaveFile({{"fmt ", FormatBody(format)}, {"data", data}});
}

// A block holds one sample per channel in its 4-byte header and two 4-bit codes in each further
// byte, so mono with 256 bytes gives 252*8/4+1 = 505.
int ImaSamplesPerBlock(int channels, int blockAlign) { return (blockAlign - 4 * channels) * 8 / (4 * channels) + 1; }

WAVEFORMATEX ImaFormat(int channels, int rate, int blockAlign) {
  int samples = ImaSamplesPerBlock(channels, blockAlign);
  // Bytes a second come from rate*blockAlign/samples, worked in 64 bits: 22050 Hz with 256-byte
  // mono blocks gives 11177.
  return {WAVE_FORMAT_IMA_ADPCM, static_cast<WORD>(channels), static_cast<DWORD>(rate),
          static_cast<DWORD>(static_cast<int64_t>(rate) * blockAlign / samples), static_cast<WORD>(blockAlign), 4, 2};
}

Bytes ImaFormatBody(int channels, int rate, int blockAlign) {
  Bytes extra;
  PutLe16(&extra, static_cast<uint32_t>(ImaSamplesPerBlock(channels, blockAlign)));
  return FormatBody(ImaFormat(channels, rate, blockAlign), true, extra);
}

Bytes ImaData(int channels, int blockAlign, int blocks, int16_t first, int tail) {
  Bytes data;
  for (int b = 0; b < blocks; ++b) {
    Bytes block(static_cast<size_t>(blockAlign), 0);
    for (int c = 0; c < channels; ++c) {
      block[static_cast<size_t>(c) * 4] = static_cast<uint8_t>(first);
      block[static_cast<size_t>(c) * 4 + 1] = static_cast<uint8_t>(static_cast<uint16_t>(first) >> 8);
    }
    for (size_t i = static_cast<size_t>(channels) * 4; i < block.size(); ++i) {
      // The codes depend only on position and block number, so each run gives the same data;
      // masking with 0x77 keeps every nibble at 7 or below.
      block[i] = static_cast<uint8_t>((i * 29 + static_cast<size_t>(b) * 7) & 0x77);
    }
    data.insert(data.end(), block.begin(), block.end());
  }
  data.insert(data.end(), static_cast<size_t>(tail), 0x11);
  return data;
}

Bytes ImaWave(int channels, int rate, int blockAlign, int blocks, int16_t first, int tail) {
  return WaveFile({{"fmt ", ImaFormatBody(channels, rate, blockAlign)},
                   {"data", ImaData(channels, blockAlign, blocks, first, tail)}});
}

Bytes Id3v2Tag(int major, int bodyBytes, bool footer) {
  Bytes tag = {'I', 'D', '3', static_cast<uint8_t>(major), 0, static_cast<uint8_t>(footer ? 0x10 : 0)};
  // The size is four 7-bit bytes, highest first: a 200-byte body is written 00 00 01 48.
  for (int shift = 21; shift >= 0; shift -= 7) tag.push_back(static_cast<uint8_t>((bodyBytes >> shift) & 0x7F));
  // A body of padding that holds bytes a frame scan would take for a sync.
  for (int i = 0; i < bodyBytes; ++i) tag.push_back(i % 2 == 0 ? 0xFF : 0xFB);
  if (footer) {
    // The footer repeats the 10-byte header, flag 0x10 included, with "3DI" in place of "ID3".
    Bytes foot = tag;
    foot.resize(10);
    foot[0] = '3';
    foot[1] = 'D';
    foot[2] = 'I';
    tag.insert(tag.end(), foot.begin(), foot.end());
  }
  return tag;
}

Bytes Id3v1Tag() {
  Bytes tag(128, 0xFF);
  tag[0] = 'T';
  tag[1] = 'A';
  tag[2] = 'G';
  return tag;
}

Bytes EncodeOggVorbis(const std::vector<int16_t>& pcm, int rate, int channels) {
  vorbis_info info;
  vorbis_info_init(&info);
  vorbis_encode_init_vbr(&info, channels, rate, 0.4f);
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 1234);
  Bytes out;
  auto emit = [&out](const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  };
  ogg_packet header, commentPacket, codebook;
  vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codebook);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &commentPacket);
  ogg_stream_packetin(&stream, &codebook);
  ogg_page page;
  while (ogg_stream_flush(&stream, &page) != 0) emit(page);

  auto drain = [&] {
    // Encodes each block the analysis can complete and writes every page the stream fills; it runs
    // after each piece, so pages come out as data arrives.
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) emit(page);
      }
    }
  };
  // Frames round down, dropping samples short of a whole frame; input goes in pieces of at most
  // 1024 frames, so 2500 frames go as 1024, 1024, 452.
  int frames = static_cast<int>(pcm.size()) / channels;
  const int kPiece = 1024;
  for (int at = 0; at < frames; at += kPiece) {
    int n = std::min(kPiece, frames - at);
    float** buffer = vorbis_analysis_buffer(&dsp, n);
    for (int i = 0; i < n; ++i) {
      for (int c = 0; c < channels; ++c) buffer[c][i] = pcm[static_cast<size_t>(at + i) * channels + c] / 32768.0f;
    }
    vorbis_analysis_wrote(&dsp, n);
    drain();
  }
  // Writing zero frames marks the end of the stream so the last blocks drain, and the flush then
  // emits the final partial page.
  vorbis_analysis_wrote(&dsp, 0);
  drain();
  while (ogg_stream_flush(&stream, &page) != 0) emit(page);
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

Bytes Concat(const std::vector<Bytes>& parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}
