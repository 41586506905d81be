// RIFF WAVE: walking the chunks to "fmt " and "data", and reading PCM and
// 32-bit float data directly.
#include <algorithm>
#include <climits>
#include <cstring>

#include "runtime/core/debug_alloc.h"
#include "runtime/sound/sound_convert.h"

namespace {

constexpr int kFloatSourceBits = 32;
constexpr int kFloatOutputBits = 16;

// Reads the 8-byte chunk header: a 4-byte id that is not NUL-terminated, then a little-endian size
// (bytes 5 to 8, lowest first). Returns false only when the stream read fails.
bool ReadChunkHeader(SOUNDCONV* conv, char id[4], uint32_t* size) {
  uint8_t header[8];
  if (!ReadConvStream(conv, header, sizeof(header))) return false;
  std::memcpy(id, header, 4);
  *size = static_cast<uint32_t>(header[4]) | static_cast<uint32_t>(header[5]) << 8 |
          static_cast<uint32_t>(header[6]) << 16 | static_cast<uint32_t>(header[7]) << 24;
  return true;
}

// Compares exactly four bytes, so names such as "fmt " must keep their trailing space.
bool IdIs(const char id[4], const char* name) { return std::memcmp(id, name, 4) == 0; }

// Scales by 32768 and clamps at both ends: 1.0 gives 32768, which is held to 32767; -1.0 gives
// -32768; 0.5 gives 16384. The cast truncates toward zero, so -0.00001 (about -0.33) becomes 0.
// NaN fails both clamp comparisons, so it only reaches the self-inequality test.
int16_t FloatToSample(float value) {
  double scaled = static_cast<double>(value) * 32768.0;
  if (scaled >= 32767.0) return 32767;
  if (scaled <= -32768.0) return -32768;
  if (scaled != scaled) return 0;  // NaN has no sample value
  return static_cast<int16_t>(static_cast<int>(scaled));
}

// A frame must be exactly one 4-byte float per channel, e.g. stereo needs nBlockAlign 8.
bool ValidFloatFormat(const WAVEFORMATEX& source) {
  return source.wBitsPerSample == kFloatSourceBits && source.nChannels >= 1 &&
         source.nChannels <= kMaxSoundChannels && source.nBlockAlign == source.nChannels * (kFloatSourceBits / 8) &&
         source.nSamplesPerSec >= 1 && source.nSamplesPerSec <= static_cast<DWORD>(kMaxSoundSampleRate);
}

}  // namespace

// On success returns 0 and hands the caller a heap record of *formatSize bytes, which the caller
// must free. Every failure returns -1 with *format still null. The order is fixed: RIFF, then
// WAVE, then at most one "bext" chunk, then "fmt " must follow directly, and later chunks are
// skipped until "data".
int ParseWaveChunks(SOUNDCONV* conv, WAVEFORMATEX** format, int* formatSize) {
  *format = nullptr;
  *formatSize = 0;
  char id[4];
  uint32_t size = 0;
  char wave[4];
  if (ConvStreamSeek(conv, 0, kSeekSet) != 0) return -1;
  if (!ReadChunkHeader(conv, id, &size) || !IdIs(id, "RIFF")) return -1;
  if (!ReadConvStream(conv, wave, 4) || !IdIs(wave, "WAVE")) return -1;

  if (!ReadChunkHeader(conv, id, &size)) return -1;
  if (IdIs(id, "bext")) {
    if (ConvStreamSeek(conv, size, kSeekCur) != 0 || !ReadChunkHeader(conv, id, &size)) return -1;
  }
  if (!IdIs(id, "fmt ")) return -1;
  // The position just past the fmt header, i.e. the start of the format body.
  int64_t formatPosition = ConvStreamTell(conv);
  if (size < kMinFormatChunkSize || size > static_cast<uint32_t>(kMaxFormatChunkSize) ||
      formatPosition + size > conv->StreamLength) {
    return -1;
  }
  // Never shorter than a whole WAVEFORMATEX, so that a 16-byte chunk reads
  // as one with no extra bytes.
  int recordSize = std::max<int>(static_cast<int>(size), sizeof(WAVEFORMATEX));
  WAVEFORMATEX* record = static_cast<WAVEFORMATEX*>(MemCalloc(static_cast<size_t>(recordSize)));
  if (record == nullptr) return -1;
  // The buffer is zero-filled, so any bytes of WAVEFORMATEX past the chunk's size read as 0.
  if (!ReadConvStream(conv, record, size)) {
    MemFree(record);
    return -1;
  }
  conv->FormatChunkPosition = static_cast<int>(formatPosition);
  conv->FormatChunkSize = static_cast<int>(size);
  // A bare 16-byte PCM chunk gets its bit depth from the frame size, e.g. nBlockAlign 4 over 2
  // channels gives 16 bits. Zero channels is refused because it would divide by zero.
  if (record->wFormatTag == WAVE_FORMAT_PCM && size == kMinFormatChunkSize) {
    if (record->nChannels == 0) {
      MemFree(record);
      return -1;
    }
    record->wBitsPerSample = static_cast<WORD>(record->nBlockAlign / record->nChannels * 8);
    record->cbSize = 0;
  }

  for (;;) {
    if (!ReadChunkHeader(conv, id, &size)) {
      MemFree(record);
      return -1;
    }
    if (IdIs(id, "data")) break;
    // Chunks occupy an even number of bytes.
    int64_t skip = int64_t{size} + (size & 1);
    // A skip that reaches the end of the stream is refused, since no "data" header could follow
    // it.
    if (ConvStreamTell(conv) + skip >= conv->StreamLength || ConvStreamSeek(conv, skip, kSeekCur) != 0) {
      MemFree(record);
      return -1;
    }
  }
  int64_t dataPosition = ConvStreamTell(conv);
  if (dataPosition < 0 || dataPosition > conv->StreamLength) {
    MemFree(record);
    return -1;
  }
  // A data chunk that claims more than the file holds ends with the file.
  conv->DataPosition = static_cast<int>(dataPosition);
  // e.g. a chunk that claims 1000 bytes with only 600 left in the stream gets DataSize 600.
  conv->DataSize = static_cast<int>(std::min<int64_t>(size, conv->StreamLength - dataPosition));
  *format = record;
  *formatSize = recordSize;
  return 0;
}

int SetupWaveConvert(SOUNDCONV* conv) {
  WAVEFORMATEX* source = nullptr;
  int sourceSize = 0;
  if (ParseWaveChunks(conv, &source, &sourceSize) != 0) return -1;
  // The source record is stored before the format is checked, so TermWaveConvert frees it on every
  // failure path below.
  conv->Wave.SourceFormat = source;
  conv->Wave.SourceFormatSize = sourceSize;
  conv->Wave.SampleRate = static_cast<int>(source->nSamplesPerSec);

  switch (source->wFormatTag) {
    case WAVE_FORMAT_PCM: {
      conv->OutFormat = *source;
      if (!NormalizePcmFormat(&conv->OutFormat)) break;
      // Only whole frames are data.
      conv->DataSize -= conv->DataSize % conv->OutFormat.nBlockAlign;
      conv->MethodType = kSoundConvMethodWave;
      return 0;
    }
    case WAVE_FORMAT_IEEE_FLOAT: {
      if (!ValidFloatFormat(*source)) break;
      WAVEFORMATEX out{};
      out.wFormatTag = WAVE_FORMAT_PCM;
      out.nChannels = source->nChannels;
      out.nSamplesPerSec = source->nSamplesPerSec;
      out.wBitsPerSample = kFloatOutputBits;
      out.nBlockAlign = static_cast<WORD>(out.nChannels * 2);
      out.nAvgBytesPerSec = out.nBlockAlign * out.nSamplesPerSec;
      conv->OutFormat = out;
      conv->DataSize -= conv->DataSize % source->nBlockAlign;
      // Staging holds one second of source frames, e.g. stereo at 44100 Hz needs 8 * 44100 =
      // 352800 bytes.
      conv->Wave.FloatStagingSize = static_cast<int>(source->nBlockAlign * source->nSamplesPerSec);
      conv->Wave.FloatStaging = MemAlloc(static_cast<size_t>(conv->Wave.FloatStagingSize));
      if (conv->Wave.FloatStaging == nullptr) break;
      conv->MethodType = kSoundConvMethodWave;
      return 0;
    }
    default: break;
  }
  TermWaveConvert(conv);
  return -1;
}

int FillWaveBlock(SOUNDCONV* conv) {
  // The position inside the data chunk comes from the stream's current position, so
  // SeekWaveConvert sets where the next block starts.
  int64_t offset = ConvStreamTell(conv) - conv->DataPosition;
  if (offset < 0 || offset >= conv->DataSize) return -1;
  int64_t remaining = conv->DataSize - offset;
  const WAVEFORMATEX* source = conv->Wave.SourceFormat;
  if (source->wFormatTag == WAVE_FORMAT_PCM) {
    size_t want = static_cast<size_t>(std::min<int64_t>(conv->DestDataSize, remaining));
    size_t got = conv->Stream.Read(conv->DestData, 1, want, conv->StreamHandle);
    if (got == 0) return -1;
    conv->DestDataValidNum = static_cast<int>(got);
    return 0;
  }
  size_t want = static_cast<size_t>(std::min<int64_t>(conv->Wave.FloatStagingSize, remaining));
  size_t got = conv->Stream.Read(conv->Wave.FloatStaging, 1, want, conv->StreamHandle);
  int channels = source->nChannels;
  // Only whole frames are converted; trailing bytes of a partial frame are dropped.
  size_t frames = got / source->nBlockAlign;
  if (frames == 0) return -1;
  const uint8_t* in = static_cast<const uint8_t*>(conv->Wave.FloatStaging);
  int16_t* out = reinterpret_cast<int16_t*>(conv->DestData);
  for (size_t i = 0; i < frames * static_cast<size_t>(channels); ++i) {
    float value;
    // Copying the bytes out avoids reading a float through a possibly misaligned pointer.
    std::memcpy(&value, in + i * 4, sizeof(value));
    out[i] = FloatToSample(value);
  }
  // Counted in output bytes: each frame shrinks from 4 to 2 bytes per channel.
  conv->DestDataValidNum = static_cast<int>(frames * conv->OutFormat.nBlockAlign);
  return 0;
}

// sample is a frame index and the call always returns 0. e.g. sample 1000 on stereo float data
// gives source offset 8000 and DestDataPosition 4000.
int SeekWaveConvert(SOUNDCONV* conv, int sample) {
  // The source frame of the sample: for float data it is twice the output's.
  int64_t sourceOffset = std::min<int64_t>(int64_t{sample} * conv->Wave.SourceFormat->nBlockAlign, conv->DataSize);
  ConvStreamSeek(conv, conv->DataPosition + sourceOffset, kSeekSet);
  conv->DestDataValidNum = 0;
  conv->DestDataReadOffset = 0;
  int64_t frames = sourceOffset / conv->Wave.SourceFormat->nBlockAlign;
  conv->DestDataPosition = static_cast<int>(std::min<int64_t>(frames * conv->OutFormat.nBlockAlign, INT_MAX));
  return 0;
}

int GetWaveDestSize(SOUNDCONV* conv) {
  const WAVEFORMATEX* source = conv->Wave.SourceFormat;
  switch (source->wFormatTag) {
    case WAVE_FORMAT_PCM: return conv->DataSize;
    // Float data shrinks by half, e.g. 8000 source bytes give 4000 output bytes.
    case WAVE_FORMAT_IEEE_FLOAT: return conv->DataSize / (kFloatSourceBits / kFloatOutputBits);
    default: return -1;
  }
}

void TermWaveConvert(SOUNDCONV* conv) {
  MemFree(conv->Wave.SourceFormat);
  MemFree(conv->Wave.FloatStaging);
  // Clearing the pointers leaves no freed pointer behind in the struct.
  conv->Wave.SourceFormat = nullptr;
  conv->Wave.FloatStaging = nullptr;
}
