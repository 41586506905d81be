// The ACM decoders on arbitrary formats and data. Input layout:
//   byte 0: codec (0 IMA ADPCM, 1 Microsoft ADPCM, 2 MPEG layer 3)
//   byte 1: channels; bytes 2-3: block align; bytes 4-5: samples per block
//   byte 6: coefficient count (Microsoft ADPCM; that many 4-byte pairs follow)
//   next byte: piece size seed; the rest is the compressed data.
// The format record is allocated at exactly 18 + cbSize bytes, so a decoder
// reading past what the format declares is caught.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/acm/acm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  const uint8_t kind = data[0] % 3;
  const WORD channels = data[1];
  const WORD blockAlign = static_cast<WORD>(data[2] | (data[3] << 8));
  const WORD samplesPerBlock = static_cast<WORD>(data[4] | (data[5] << 8));
  const WORD numCoef = data[6];
  size_t offset = 7;
  std::vector<uint8_t> format;
  if (kind == 0) {
    format.resize(sizeof(IMAADPCMWAVEFORMAT));
    auto* f = reinterpret_cast<IMAADPCMWAVEFORMAT*>(format.data());
    f->wfx = {WAVE_FORMAT_IMA_ADPCM, channels, 22050, 11025, blockAlign, 4, 2};
    f->wSamplesPerBlock = samplesPerBlock;
  } else if (kind == 1) {
    size_t coefBytes = 4u * numCoef;
    if (size < offset + coefBytes + 1) return 0;
    format.resize(sizeof(WAVEFORMATEX) + 4 + coefBytes);
    auto* f = reinterpret_cast<WAVEFORMATEX*>(format.data());
    *f = {WAVE_FORMAT_ADPCM, channels, 22050, 11025, blockAlign, 4, static_cast<WORD>(4 + coefBytes)};
    std::memcpy(format.data() + sizeof(WAVEFORMATEX), &samplesPerBlock, 2);
    std::memcpy(format.data() + sizeof(WAVEFORMATEX) + 2, &numCoef, 2);
    std::memcpy(format.data() + sizeof(WAVEFORMATEX) + 4, data + offset, coefBytes);
    offset += coefBytes;
  } else {
    format.resize(sizeof(MPEGLAYER3WAVEFORMAT));
    auto* f = reinterpret_cast<MPEGLAYER3WAVEFORMAT*>(format.data());
    static const DWORD kRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
    f->wfx = {WAVE_FORMAT_MPEGLAYER3, channels, kRates[blockAlign % 9], 16000, 1, 0, MPEGLAYER3_WFX_EXTRA_BYTES};
    f->wID = MPEGLAYER3_ID_MPEG;
  }
  const uint8_t pieceSeed = data[offset++];
  const uint8_t* payload = data + offset;
  const size_t payloadSize = size - offset;

  auto* source = reinterpret_cast<WAVEFORMATEX*>(format.data());
  WAVEFORMATEX pcm{};
  pcm.wFormatTag = WAVE_FORMAT_PCM;
  if (acmFormatSuggest(nullptr, source, &pcm, sizeof(pcm), ACM_FORMATSUGGESTF_WFORMATTAG) != MMSYSERR_NOERROR) return 0;
  HACMSTREAM stream = nullptr;
  if (acmStreamOpen(&stream, nullptr, source, &pcm, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME) != MMSYSERR_NOERROR) {
    return 0;
  }
  DWORD estimate = 0;
  acmStreamSize(stream, static_cast<DWORD>(payloadSize), &estimate, ACM_STREAMSIZEF_SOURCE);
  std::vector<uint8_t> in(payload, payload + payloadSize);  // exact size: overreads are caught
  std::vector<uint8_t> out(1 + pieceSeed * 37);
  size_t at = 0;
  for (int rounds = 0; at < in.size() && rounds < 10000; ++rounds) {
    ACMSTREAMHEADER header{};
    header.cbStruct = sizeof(header);
    header.pbSrc = in.data() + at;
    header.cbSrcLength = static_cast<DWORD>(std::min<size_t>(1 + pieceSeed * 11, in.size() - at));
    header.pbDst = out.data();
    header.cbDstLength = static_cast<DWORD>(out.size());
    acmStreamPrepareHeader(stream, &header, 0);
    acmStreamConvert(stream, &header, (rounds & 1) ? ACM_STREAMCONVERTF_BLOCKALIGN : 0);
    acmStreamUnprepareHeader(stream, &header, 0);
    if (header.cbSrcLengthUsed > header.cbSrcLength || header.cbDstLengthUsed > header.cbDstLength) __builtin_trap();
    if (header.cbSrcLengthUsed == 0 && header.cbDstLengthUsed == 0) break;
    at += header.cbSrcLengthUsed;
  }
  acmStreamClose(stream, 0);
  return 0;
}
