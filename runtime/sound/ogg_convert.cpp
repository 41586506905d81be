// Ogg Vorbis through vorbisfile, read over the conversion's stream.
#include <vorbis/vorbisfile.h>

#include <climits>

#include "runtime/core/debug_alloc.h"
#include "runtime/sound/sound_convert.h"

namespace {

// Returns the OggVorbis_File that SetupOggConvert stored.
OggVorbis_File* VorbisFileOf(SOUNDCONV* conv) { return static_cast<OggVorbis_File*>(conv->Ogg.VorbisFile); }

// ov_open_callbacks gets conv as its data source, so each callback forwards to the conversion's
// stream functions on StreamHandle.
size_t OggReadCallback(void* buffer, size_t size, size_t count, void* source) {
  SOUNDCONV* conv = static_cast<SOUNDCONV*>(source);
  return conv->Stream.Read(buffer, size, count, conv->StreamHandle);
}

int OggSeekCallback(void* source, ogg_int64_t offset, int origin) {
  SOUNDCONV* conv = static_cast<SOUNDCONV*>(source);
  return conv->Stream.Seek(conv->StreamHandle, offset, origin);
}

long OggTellCallback(void* source) {
  SOUNDCONV* conv = static_cast<SOUNDCONV*>(source);
  return static_cast<long>(conv->Stream.Tell(conv->StreamHandle));
}

// The stream stays the caller's.
int OggCloseCallback(void*) { return 0; }

}  // namespace

// OggVorbisBitDepth is bytes per sample and must be 1 or 2. Once open, any failure to derive a PCM
// format or a byte size goes through TermOggConvert, and -1 is returned.
int SetupOggConvert(SOUNDCONV* conv) {
  int wordSize = conv->OggVorbisBitDepth;
  if (wordSize != 1 && wordSize != 2) return -1;
  auto* file = static_cast<OggVorbis_File*>(MemCalloc(sizeof(OggVorbis_File)));
  if (file == nullptr) return -1;
  conv->Ogg.VorbisFile = file;
  // Both readers take the same calls; the option only names which one.
  ov_callbacks callbacks = {OggReadCallback, OggSeekCallback, OggCloseCallback, OggTellCallback};
  if (ov_open_callbacks(conv, file, nullptr, 0, callbacks) < 0) {
    MemFree(file);
    conv->Ogg.VorbisFile = nullptr;
    return -1;
  }
  conv->Ogg.OpenFlag = 1;
  conv->Ogg.WordSize = wordSize;
  vorbis_info* info = ov_info(file, -1);
  WAVEFORMATEX out{};
  if (info != nullptr && info->channels >= 1 && info->channels <= kMaxSoundChannels && info->rate >= 1 &&
      info->rate <= kMaxSoundSampleRate) {
    out.wFormatTag = WAVE_FORMAT_PCM;
    out.nChannels = static_cast<WORD>(info->channels);
    out.nSamplesPerSec = static_cast<DWORD>(info->rate);
    // Example: stereo 16-bit at 44100 gives a block align of 4 and 176400 bytes per second.
    out.nBlockAlign = static_cast<WORD>(info->channels * wordSize);
    out.wBitsPerSample = static_cast<WORD>(wordSize * 8);
    out.nAvgBytesPerSec = out.nBlockAlign * out.nSamplesPerSec;
    conv->OutFormat = out;
    conv->MethodType = kSoundConvMethodOgg;
    conv->DataSize = GetOggDestSize(conv);
    // A total that is unknown, negative or beyond what a size can hold is
    // a damaged stream.
    if (conv->DataSize >= 0) return 0;
  }
  TermOggConvert(conv);
  return -1;
}

// Decodes up to DestDataSize bytes as little-endian; 16-bit output is signed and 8-bit is
// unsigned. Returns -1 at end of stream or on error.
int FillOggBlock(SOUNDCONV* conv) {
  int bitStream = 0;
  int wordSize = conv->Ogg.WordSize;
  long result = ov_read(VorbisFileOf(conv), reinterpret_cast<char*>(conv->DestData), conv->DestDataSize, 0, wordSize,
                        wordSize != 1 ? 1 : 0, &bitStream);
  if (result == OV_HOLE) {
    // A gap in the data is no data and not the end either.
    conv->DestDataValidNum = 0;
    return 0;
  }
  if (result <= 0) return -1;
  conv->DestDataValidNum = static_cast<int>(result);
  return 0;
}

// The result of ov_pcm_seek is not checked. Buffered output is discarded, and the byte position is
// clamped to INT_MAX; for example, sample 1000 with block align 4 gives 4000.
int SeekOggConvert(SOUNDCONV* conv, int sample) {
  ov_pcm_seek(VorbisFileOf(conv), static_cast<ogg_int64_t>(sample));
  conv->DestDataValidNum = 0;
  conv->DestDataReadOffset = 0;
  int64_t position = int64_t{sample} * conv->OutFormat.nBlockAlign;
  conv->DestDataPosition = position > INT_MAX ? INT_MAX : static_cast<int>(position);
  return 0;
}

// Size equals total samples times channels times word size; for example, 1000000 stereo 16-bit
// samples give 4000000. Returns -1 when the total is unknown or exceeds INT_MAX.
int GetOggDestSize(SOUNDCONV* conv) {
  ogg_int64_t samples = ov_pcm_total(VorbisFileOf(conv), -1);
  if (samples < 0) return -1;
  int64_t frameBytes = int64_t{conv->OutFormat.nChannels} * conv->Ogg.WordSize;
  if (samples > INT_MAX / frameBytes) return -1;
  return static_cast<int>(samples * frameBytes);
}

// ov_clear runs only if the open succeeded, so this also works after a failed or partial setup.
void TermOggConvert(SOUNDCONV* conv) {
  if (conv->Ogg.OpenFlag) ov_clear(VorbisFileOf(conv));
  MemFree(conv->Ogg.VorbisFile);
  conv->Ogg.VorbisFile = nullptr;
  conv->Ogg.OpenFlag = 0;
}
