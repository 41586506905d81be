// IMA ADPCM and Microsoft ADPCM: checking their format parameters and
// decoding one block into interleaved 16-bit samples.
//
// Both formats code 4 bits per sample in blocks of nBlockAlign bytes that
// start with a header per channel. A block never yields more samples than
// its bytes hold, whatever wSamplesPerBlock says: the parameters are checked
// against each other before any block is decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/acm/acm.h"

struct AdpcmParams {
  WORD tag;            // WAVE_FORMAT_IMA_ADPCM or WAVE_FORMAT_ADPCM
  int channels;        // 1 or 2
  int blockAlign;      // bytes per block
  int samplesPerBlock; // per channel
  std::vector<ADPCMCOEFSET> coefficients;  // Microsoft ADPCM only
};

// Checks an IMA ADPCM or Microsoft ADPCM format; false for anything these
// decoders cannot take (wrong bits, channels, a block too small for its
// headers, more samples per block than a block holds, an IMA block whose
// data is not whole 4-byte words per channel, no coefficients or too few
// extra bytes to hold them).
bool ParseAdpcmFormat(const WAVEFORMATEX& format, AdpcmParams* params);

// Samples per channel that `bytes` of one block hold (a short last block
// holds fewer), at most samplesPerBlock; 0 when even the headers are
// missing.
int AdpcmSamplesInBlock(const AdpcmParams& params, size_t bytes);

// Decodes AdpcmSamplesInBlock(params, bytes) samples per channel from one
// block into `out` (interleaved); returns that count.
int DecodeAdpcmBlock(const AdpcmParams& params, const uint8_t* block, size_t bytes, int16_t* out);
