/*
 * Decodes IMA ADPCM and Microsoft ADPCM blocks into interleaved 16-bit PCM and wraps them as an
 * ACM codec. ParseAdpcmFormat checks a format record and fills AdpcmParams. AdpcmSamplesInBlock
 * then bounds how many samples a block of a given length may give, and DecodeAdpcmBlock runs the
 * IMA or Microsoft decoder with that count. AdpcmCodec::Convert walks the source one block at a
 * time, decodes each block into a scratch buffer and copies it out only when it fits whole. Each
 * block starts from its own header, so no decoder state carries over between blocks or calls.
 */
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/acm/acm_codec.h"
#include "platform/acm/adpcm_decode.h"

namespace {

// Step sizes looked up by a channel's step index, which Next keeps within 0..kImaMaxIndex, the
// table's last slot.
constexpr int kImaStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Index change for the three magnitude bits of a nibble, with the sign bit dropped: codes 0-3 move
// the index down by one, and codes 4-7 move it up by 2, 4, 6 or 8.
constexpr int kImaIndexTable[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
constexpr int kImaMaxIndex = 88;

// Scale applied to the step after each nibble, in 1/256ths, looked up by the raw 4-bit code; 768
// (code 8) triples the step, and 230 shrinks it to about 0.9.
constexpr int kMsAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};
constexpr int kMsMinDelta = 16;
// 768 is the largest factor in kMsAdaptation, so a delta at this bound times 768 still fits in an
// int and the adaptation product never overflows.
constexpr int kMsMaxDelta = INT32_MAX / 768;
constexpr int kMsMaxCoefficients = 256;  // the predictor index is one byte

int16_t Clamp16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

// Assembles a little-endian signed value byte by byte, so neither alignment nor host byte order
// matters.
int16_t ReadLe16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

// Per channel: the 2-byte first sample at 4c and the step index at 4c+2; byte 4c+3 is not read.
int ImaHeaderBytes(int channels) { return 4 * channels; }
// Per channel: a predictor byte, a 2-byte delta and two 2-byte samples, each field stored for all
// channels before the next field begins.
int MsHeaderBytes(int channels) { return 7 * channels; }

struct ImaChannel {
  int predictor;
  int index;

  // The difference is step/8, plus step, step/2 and step/4 for each magnitude bit set. For
  // example, step 16 and nibble 5 give 2 + 16 + 4 = 22, which is subtracted when bit 3 is set. The
  // predictor saturates and the index stays inside the table.
  int16_t Next(int nibble) {
    int step = kImaStepTable[index];
    int diff = step >> 3;
    if (nibble & 4) diff += step;
    if (nibble & 2) diff += step >> 1;
    if (nibble & 1) diff += step >> 2;
    predictor = Clamp16(nibble & 8 ? predictor - diff : predictor + diff);
    index = std::clamp(index + kImaIndexTable[nibble & 7], 0, kImaMaxIndex);
    return static_cast<int16_t>(predictor);
  }
};

// The header sample is output sample 0, so each channel decodes samples-1 nibbles after it; state
// has room for two channels, which ParseAdpcmFormat guarantees.
int DecodeImaBlock(const AdpcmParams& p, const uint8_t* block, int samples, int16_t* out) {
  const int ch = p.channels;
  ImaChannel state[2];
  for (int c = 0; c < ch; ++c) {
    state[c].predictor = ReadLe16(block + 4 * c);
    // A step index past the table's end is damaged data; it is held at the
    // end rather than trusted.
    state[c].index = std::min<int>(block[4 * c + 2], kImaMaxIndex);
    out[c] = static_cast<int16_t>(state[c].predictor);
  }
  // After the headers, each channel in turn has a 4-byte word of 8 samples,
  // low nibble first.
  const uint8_t* data = block + ImaHeaderBytes(ch);
  for (int s = 1; s < samples; ++s) {
    // Sample s is coded nibble k. Each channel's 4-byte words are interleaved, eight nibbles per
    // word. For example, in stereo k = 10 gives group 1 and within 2, so it reads byte (2+c)*4+1,
    // low nibble.
    int k = s - 1;
    int group = k / 8;
    int within = k % 8;
    for (int c = 0; c < ch; ++c) {
      uint8_t byte = data[(group * ch + c) * 4 + within / 2];
      int nibble = within % 2 == 0 ? byte & 0x0F : byte >> 4;
      out[s * ch + c] = state[c].Next(nibble);
    }
  }
  return samples;
}

// Each sample is predicted from the previous two with the block's coefficient pair, divided by
// 256, and then the signed code times the current delta is added.
int DecodeMsBlock(const AdpcmParams& p, const uint8_t* block, int samples, int16_t* out) {
  const int ch = p.channels;
  int coef1[2], coef2[2], delta[2], sample1[2], sample2[2];
  for (int c = 0; c < ch; ++c) {
    // A predictor beyond the coefficient table is damaged data; it uses the
    // table's last entry.
    int predictor = std::min<int>(block[c], static_cast<int>(p.coefficients.size()) - 1);
    coef1[c] = p.coefficients[predictor].iCoef1;
    coef2[c] = p.coefficients[predictor].iCoef2;
    // The fields sit at predictor 0, delta ch, sample1 3*ch and sample2 5*ch, ending at 7*ch,
    // which is MsHeaderBytes.
    delta[c] = ReadLe16(block + ch + 2 * c);
    sample1[c] = ReadLe16(block + 3 * ch + 2 * c);
    sample2[c] = ReadLe16(block + 5 * ch + 2 * c);
  }
  // The header's second sample comes out first.
  for (int c = 0; c < ch; ++c) {
    out[c] = static_cast<int16_t>(sample2[c]);
    if (samples > 1) out[ch + c] = static_cast<int16_t>(sample1[c]);
  }
  const uint8_t* data = block + MsHeaderBytes(ch);
  // Nibbles run high first, alternating channels in stereo.
  for (int n = 0; n < (samples - 2) * ch; ++n) {
    int c = n % ch;
    uint8_t byte = data[n / 2];
    int code = n % 2 == 0 ? byte >> 4 : byte & 0x0F;
    // Codes 8-15 stand for -8..-1 as a two's complement nibble.
    int signedCode = code >= 8 ? code - 16 : code;
    // Each 16-bit sample times a 16-bit coefficient can reach 2^30, so the sum can pass the int
    // range; it is formed in 64 bits before dividing by 256.
    int predicted = static_cast<int>((int64_t{sample1[c]} * coef1[c] + int64_t{sample2[c]} * coef2[c]) / 256);
    int value = Clamp16(predicted + signedCode * delta[c]);
    sample2[c] = sample1[c];
    sample1[c] = value;
    // Damaged data can make the step grow on and on; it stops where the next
    // adaptation would still fit.
    delta[c] = std::clamp(kMsAdaptation[code] * delta[c] / 256, kMsMinDelta, kMsMaxDelta);
    // n already interleaves channels, so the output index only skips the two header samples per
    // channel.
    out[2 * ch + n] = static_cast<int16_t>(value);
  }
  return samples;
}

class AdpcmCodec final : public AcmCodec {
 public:
  explicit AdpcmCodec(AdpcmParams params) : p_(std::move(params)) {}

  void Convert(const uint8_t* source, DWORD sourceBytes, uint8_t* destination, DWORD destinationBytes,
               bool blockAlign, DWORD* sourceUsed, DWORD* destinationUsed) override {
    const size_t frameBytes = static_cast<size_t>(p_.channels) * 2;
    size_t in = 0, out = 0;
    // One block's PCM; AdpcmSamplesInBlock never exceeds samplesPerBlock, so decoding never writes
    // past this buffer.
    std::vector<int16_t> scratch(static_cast<size_t>(p_.samplesPerBlock) * p_.channels);
    while (in < sourceBytes) {
      size_t bytes = std::min<size_t>(p_.blockAlign, sourceBytes - in);
      // A short final piece is left unused when block alignment is asked for; otherwise it is
      // decoded as a short block.
      if (bytes < static_cast<size_t>(p_.blockAlign) && blockAlign) break;
      int samples = AdpcmSamplesInBlock(p_, bytes);
      size_t produced = static_cast<size_t>(samples) * frameBytes;
      // out never exceeds destinationBytes, so this cannot wrap. A block's PCM is written whole or
      // not at all, and a block that does not fit is left unused.
      if (produced > destinationBytes - out) break;
      // A tail shorter than the headers gives 0 samples; its bytes are consumed with no output.
      if (samples > 0) {
        DecodeAdpcmBlock(p_, source + in, bytes, scratch.data());
        std::memcpy(destination + out, scratch.data(), produced);
      }
      in += bytes;
      out += produced;
    }
    *sourceUsed = static_cast<DWORD>(in);
    *destinationUsed = static_cast<DWORD>(out);
  }

  // Nothing to forget, because each block decodes from its own header alone.
  void Reset() override {}

  // For example, IMA mono with blockAlign 256 and 505 samples per block, given 600 bytes: 2 blocks
  // give 1010 samples, the 88-byte rest gives 1 + 84/4*8 = 169, and 1179 samples make 2358 bytes.
  DWORD DestinationSize(DWORD sourceBytes) const override {
    uint64_t blocks = sourceBytes / p_.blockAlign;
    uint64_t samples = blocks * p_.samplesPerBlock + AdpcmSamplesInBlock(p_, sourceBytes % p_.blockAlign);
    return static_cast<DWORD>(std::min<uint64_t>(samples * p_.channels * 2, 0xFFFFFFFFu));
  }

  DWORD SourceSize(DWORD destinationBytes) const override {
    uint64_t blockOut = static_cast<uint64_t>(p_.samplesPerBlock) * p_.channels * 2;
    // Rounds up to whole blocks. In the same format each block gives 1010 bytes, so 2358 bytes
    // need 3 blocks, which is 768 source bytes.
    uint64_t blocks = (destinationBytes + blockOut - 1) / blockOut;
    return static_cast<DWORD>(std::min<uint64_t>(blocks * p_.blockAlign, 0xFFFFFFFFu));
  }

 private:
  AdpcmParams p_;
};

}  // namespace

// Each extension field is read only after cbSize shows that it is present. blockAlign is at least
// the header size, so later divisions by it never see zero.
bool ParseAdpcmFormat(const WAVEFORMATEX& format, AdpcmParams* params) {
  const int ch = format.nChannels;
  const int align = format.nBlockAlign;
  if (ch < 1 || ch > 2 || format.wBitsPerSample != 4 || format.nSamplesPerSec == 0) return false;
  params->tag = format.wFormatTag;
  params->channels = ch;
  params->blockAlign = align;
  params->coefficients.clear();
  if (format.wFormatTag == WAVE_FORMAT_IMA_ADPCM) {
    if (format.cbSize < 2) return false;
    const auto& ima = reinterpret_cast<const IMAADPCMWAVEFORMAT&>(format);
    int header = ImaHeaderBytes(ch);
    if (align < header || (align - header) % (4 * ch) != 0) return false;
    // For example, IMA mono with align 256 has (256-4)/1*2 + 1 = 505 samples at most.
    int most = (align - header) / ch * 2 + 1;
    if (ima.wSamplesPerBlock < 1 || ima.wSamplesPerBlock > most) return false;
    params->samplesPerBlock = ima.wSamplesPerBlock;
    return true;
  }
  if (format.wFormatTag == WAVE_FORMAT_ADPCM) {
    if (format.cbSize < 4) return false;
    const auto& ms = reinterpret_cast<const ADPCMWAVEFORMAT&>(format);
    int header = MsHeaderBytes(ch);
    if (align < header) return false;
    // For example, Microsoft ADPCM mono with align 256 has 249*2/1 + 2 = 500 samples at most.
    int most = (align - header) * 2 / ch + 2;
    if (ms.wSamplesPerBlock < 2 || ms.wSamplesPerBlock > most) return false;
    if (ms.wNumCoef < 1 || ms.wNumCoef > kMsMaxCoefficients) return false;
    // Every coefficient pair needs 4 bytes after the two WORD fields; for example, 7 pairs need a
    // cbSize of at least 32.
    if (format.cbSize < 4 + 4 * ms.wNumCoef) return false;
    params->samplesPerBlock = ms.wSamplesPerBlock;
    const auto* coefficients = reinterpret_cast<const uint8_t*>(&format) + sizeof(WAVEFORMATEX) + 4;
    params->coefficients.resize(ms.wNumCoef);
    std::memcpy(params->coefficients.data(), coefficients, 4u * ms.wNumCoef);
    return true;
  }
  return false;
}

// The piece is capped at one block. For example, 100 bytes of IMA mono give 1 + 96/4*8 = 193
// samples, and a whole 256-byte Microsoft ADPCM mono block gives 2 + 249*2 = 500.
int AdpcmSamplesInBlock(const AdpcmParams& p, size_t bytes) {
  bytes = std::min<size_t>(bytes, p.blockAlign);
  size_t samples = 0;
  if (p.tag == WAVE_FORMAT_IMA_ADPCM) {
    size_t header = ImaHeaderBytes(p.channels);
    if (bytes < header) return 0;
    samples = 1 + (bytes - header) / (4 * p.channels) * 8;
  } else {
    size_t header = MsHeaderBytes(p.channels);
    if (bytes < header) return 0;
    samples = 2 + (bytes - header) * 2 / p.channels;
  }
  return static_cast<int>(std::min<size_t>(samples, p.samplesPerBlock));
}

int DecodeAdpcmBlock(const AdpcmParams& p, const uint8_t* block, size_t bytes, int16_t* out) {
  int samples = AdpcmSamplesInBlock(p, bytes);
  if (samples == 0) return 0;
  return p.tag == WAVE_FORMAT_IMA_ADPCM ? DecodeImaBlock(p, block, samples, out) : DecodeMsBlock(p, block, samples, out);
}

bool AdpcmDecodedFormat(const WAVEFORMATEX& source, WAVEFORMATEX* pcm) {
  AdpcmParams params;
  if (!ParseAdpcmFormat(source, &params)) return false;
  WORD align = static_cast<WORD>(params.channels * 2);
  *pcm = {WAVE_FORMAT_PCM, static_cast<WORD>(params.channels), source.nSamplesPerSec,
          source.nSamplesPerSec * align, align, 16, 0};
  return true;
}

std::unique_ptr<AcmCodec> CreateAdpcmCodec(const WAVEFORMATEX& source) {
  AdpcmParams params;
  if (!ParseAdpcmFormat(source, &params)) return nullptr;
  return std::make_unique<AdpcmCodec>(std::move(params));
}
