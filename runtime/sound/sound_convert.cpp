// The conversion driver: the order of the tries, the block loop shared by
// every method, seeking, sizes, and the PCM held whole in memory.
#include "runtime/sound/sound_convert.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "runtime/core/debug_alloc.h"

namespace {

// A fill that yields no bytes but is not the end (an Ogg hole) may repeat
// only this often in a row before the data counts as ended.
constexpr int kMaxEmptyFills = 256;

// Serves one block of the in-memory PCM from DestDataPosition: with PcmSize 10000, block 4000 and
// position 8000, it copies 2000 bytes. A position at or past the end returns -1, which the block
// loop takes as the end of data.
int FillMemoryBlock(SOUNDCONV* conv) {
  int64_t offset = conv->DestDataPosition;
  if (offset < 0 || offset >= conv->Memory.PcmSize) return -1;
  int64_t bytes = std::min<int64_t>(conv->DestDataSize, conv->Memory.PcmSize - offset);
  std::memcpy(conv->DestData, conv->Memory.PcmBuffer + offset, static_cast<size_t>(bytes));
  conv->DestDataValidNum = static_cast<int>(bytes);
  return 0;
}

// Dispatches on the method chosen in setup; an unknown method fails just as the end of data does.
int FillBlock(SOUNDCONV* conv) {
  switch (conv->MethodType) {
    case kSoundConvMethodWave: return FillWaveBlock(conv);
    case kSoundConvMethodAcm: return FillAcmBlock(conv);
    case kSoundConvMethodOgg: return FillOggBlock(conv);
    case kSoundConvMethodMemory: return FillMemoryBlock(conv);
    default: return -1;
  }
}

// The block size of each method: how much one fill may produce.
int BlockSizeOf(const SOUNDCONV* conv) {
  // With 176400 bytes a second, ACM gets 235200 when TotalSamples >= 0 and 176400 otherwise. Ogg
  // takes its fixed block, and every other method takes one second.
  switch (conv->MethodType) {
    case kSoundConvMethodAcm:
      // MP3 output comes in frames that need not end with a second.
      return conv->Acm.TotalSamples >= 0 ? static_cast<int>(int64_t{conv->OutFormat.nAvgBytesPerSec} * 4 / 3)
                                         : static_cast<int>(conv->OutFormat.nAvgBytesPerSec);
    case kSoundConvMethodOgg: return kOggBlockSize;
    default: return static_cast<int>(conv->OutFormat.nAvgBytesPerSec);
  }
}

}  // namespace

// True only when exactly the requested bytes came back. Zero bytes succeed without reading, and a
// negative count fails.
bool ReadConvStream(SOUNDCONV* conv, void* buffer, int64_t bytes) {
  if (bytes < 0) return false;
  if (bytes == 0) return true;
  size_t read = conv->Stream.Read(buffer, 1, static_cast<size_t>(bytes), conv->StreamHandle);
  return read == static_cast<size_t>(bytes);
}

int64_t ConvStreamTell(SOUNDCONV* conv) { return conv->Stream.Tell(conv->StreamHandle); }

int ConvStreamSeek(SOUNDCONV* conv, int64_t offset, int origin) {
  return conv->Stream.Seek(conv->StreamHandle, offset, origin);
}

// Accepts only integer PCM with 1..kMaxSoundChannels channels, 8, 16, 24 or 32 bits, and a
// matching block size: 2 channels of 16 bits need nBlockAlign 4, and 44100 Hz then gives 176400
// bytes a second.
bool NormalizePcmFormat(WAVEFORMATEX* format) {
  if (format->wFormatTag != WAVE_FORMAT_PCM) return false;
  if (format->nChannels < 1 || format->nChannels > kMaxSoundChannels) return false;
  WORD bits = format->wBitsPerSample;
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  if (format->nBlockAlign != format->nChannels * (bits / 8)) return false;
  if (format->nSamplesPerSec < 1 || format->nSamplesPerSec > static_cast<DWORD>(kMaxSoundSampleRate)) return false;
  // The one-second sizes (blocks, stream buffers) follow this value, so it
  // must be the true rate of bytes, whatever the file said.
  format->nAvgBytesPerSec = format->nSamplesPerSec * format->nBlockAlign;
  // Plain PCM carries no extra format bytes.
  format->cbSize = 0;
  return true;
}

int SetupSoundConvert(SOUNDCONV* conv, const STREAMFUNCTIONS* stream, STREAMHANDLE streamHandle, int skipMask,
                      int option1, int option2) {
  // Everything starts zeroed, so InitializeFlag is 0 and Term refuses until a method is accepted.
  std::memset(conv, 0, sizeof(*conv));
  conv->Stream = *stream;
  conv->StreamHandle = streamHandle;
  conv->OggVorbisBitDepth = option1;
  conv->OggVorbisReader = option2;

  // The length comes from seeking to the end. Streams over INT_MAX bytes are refused because the
  // sizes here are int.
  if (ConvStreamSeek(conv, 0, kSeekEnd) != 0) return -1;
  conv->StreamLength = ConvStreamTell(conv);
  if (conv->StreamLength < 0 || conv->StreamLength > INT_MAX) return -1;
  ConvStreamSeek(conv, 0, kSeekSet);

  // Bits 0, 1 and 2 of skipMask skip the plain wave, wave-through-ACM and Ogg tries. Each failed
  // try rewinds the stream so the next parser reads from byte 0. The two MP3 tries come last, each
  // under its own skip bit.
  int (*const tries[])(SOUNDCONV*) = {SetupWaveConvert, SetupWaveAcmConvert, SetupOggConvert};
  bool accepted = false;
  for (int k = 0; k < 3 && !accepted; ++k) {
    if (skipMask & (1 << k)) continue;
    if (tries[k](conv) == 0) {
      accepted = true;
    } else {
      ConvStreamSeek(conv, 0, kSeekSet);
    }
  }
  if (!accepted && !(skipMask & kSoundConvSkipMp3Acm)) accepted = SetupMp3AcmConvert(conv) == 0;
  if (!accepted && !(skipMask & kSoundConvSkipMp3DirectShow)) accepted = SetupMp3DirectShowConvert(conv) == 0;
  if (!accepted) return -1;

  conv->InitializeFlag = 1;
  // The block buffer holds one fill. If it cannot be made, InitializeFlag is already set, so Term
  // runs the chosen method's cleanup.
  conv->DestDataSize = BlockSizeOf(conv);
  conv->DestData = conv->DestDataSize > 0 ? static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(conv->DestDataSize)))
                                          : nullptr;
  if (conv->DestData == nullptr) {
    TermSoundConversion(conv);
    return -1;
  }
  conv->DestDataValidNum = 0;
  conv->DestDataReadOffset = 0;
  conv->DestDataPosition = 0;
  conv->EndFlag = 0;
  return 0;
}

int TermSoundConversion(SOUNDCONV* conv) {
  if (!conv->InitializeFlag) return -1;
  MemFree(conv->DestData);
  conv->DestData = nullptr;
  switch (conv->MethodType) {
    case kSoundConvMethodWave: TermWaveConvert(conv); break;
    case kSoundConvMethodAcm: TermAcmConvert(conv); break;
    case kSoundConvMethodOgg: TermOggConvert(conv); break;
    case kSoundConvMethodMemory:
      MemFree(conv->Memory.PcmBuffer);
      conv->Memory.PcmBuffer = nullptr;
      break;
    default: break;
  }
  conv->InitializeFlag = 0;
  return 0;
}

int ConvertSoundBlock(SOUNDCONV* conv, void* buffer, int bytes) {
  if (!conv->InitializeFlag) return -1;
  if (conv->EndFlag || bytes <= 0) return 0;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  int total = 0;
  int emptyFills = 0;
  // Copies from the current block and refills it when drained until all requested bytes are
  // delivered. A fill returning -1 ends the data, and empty fills are retried up to kMaxEmptyFills
  // times in a row. A short result sets EndFlag, after which calls return 0 until a seek clears
  // it.
  while (total < bytes) {
    if (conv->DestDataValidNum == 0) {
      conv->DestDataReadOffset = 0;
      if (FillBlock(conv) == -1) break;
      if (conv->DestDataValidNum == 0) {
        if (++emptyFills >= kMaxEmptyFills) break;
        continue;
      }
      emptyFills = 0;
    }
    int n = std::min(bytes - total, conv->DestDataValidNum);
    std::memcpy(out + total, conv->DestData + conv->DestDataReadOffset, static_cast<size_t>(n));
    total += n;
    conv->DestDataValidNum -= n;
    conv->DestDataReadOffset += n;
    // DestDataPosition counts every byte delivered, and seeking measures against it.
    conv->DestDataPosition += n;
  }
  if (total < bytes) conv->EndFlag = 1;
  return total;
}

int SetSoundConvertPos(SOUNDCONV* conv, int sample) {
  if (!conv->InitializeFlag) return -1;
  // Negative samples clamp to 0.
  if (sample < 0) sample = 0;
  int64_t target = int64_t{sample} * conv->OutFormat.nBlockAlign;
  int64_t distance = target - conv->DestDataPosition;
  // A target within kSoundConvSeekSlack bytes of the current position counts as reached and
  // nothing moves, though EndFlag is still cleared.
  if (distance > -kSoundConvSeekSlack && distance < kSoundConvSeekSlack) {
    conv->EndFlag = 0;
    return 0;
  }
  int result = 0;
  switch (conv->MethodType) {
    case kSoundConvMethodWave: result = SeekWaveConvert(conv, sample); break;
    case kSoundConvMethodAcm: result = SeekAcmConvert(conv, sample); break;
    case kSoundConvMethodOgg: result = SeekOggConvert(conv, sample); break;
    case kSoundConvMethodMemory:
      // A memory seek clamps to the end, where the next fill reports the end of data; the current
      // block is dropped.
      conv->DestDataPosition = static_cast<int>(std::min<int64_t>(target, conv->Memory.PcmSize));
      conv->DestDataValidNum = 0;
      conv->DestDataReadOffset = 0;
      break;
    default: result = -1; break;
  }
  conv->EndFlag = 0;
  return result;
}

int GetSoundConvertDestSize(SOUNDCONV* conv) {
  if (!conv->InitializeFlag) return -1;
  switch (conv->MethodType) {
    case kSoundConvMethodWave: return GetWaveDestSize(conv);
    case kSoundConvMethodAcm: return GetAcmDestSize(conv);
    case kSoundConvMethodOgg: return GetOggDestSize(conv);
    case kSoundConvMethodMemory:
      // Sizes beyond INT_MAX are reported as -1.
      return conv->Memory.PcmSize > INT_MAX ? -1 : static_cast<int>(conv->Memory.PcmSize);
    default: return -1;
  }
}

int GetSoundConvertFormat(SOUNDCONV* conv, WAVEFORMATEX* format) {
  *format = conv->OutFormat;
  return 0;
}

// Converts the whole sound into one buffer of GetSoundConvertDestSize bytes, allocated with
// MemAlloc and handed to the caller. It returns 0 even when fewer bytes came, and size tells how
// many did.
int ConvertSoundAll(SOUNDCONV* conv, WAVEFORMATEX* format, void** buffer, int* size) {
  if (!conv->InitializeFlag) return -1;
  int destSize = GetSoundConvertDestSize(conv);
  if (destSize < 0) return -1;
  uint8_t* data = static_cast<uint8_t*>(MemAlloc(destSize > 0 ? static_cast<size_t>(destSize) : 1));
  if (data == nullptr) return -1;
  SetSoundConvertPos(conv, 0);
  int obtained = 0;
  // Raw PCM wave data is read straight from the data chunk, bypassing the block loop.
  // DestDataPosition then records the bytes read so later seeks measure from there.
  if (conv->MethodType == kSoundConvMethodWave && conv->Wave.SourceFormat->wFormatTag == WAVE_FORMAT_PCM) {
    ConvStreamSeek(conv, conv->DataPosition, kSeekSet);
    obtained = static_cast<int>(conv->Stream.Read(data, 1, static_cast<size_t>(destSize), conv->StreamHandle));
    conv->DestDataPosition = obtained;
    conv->DestDataValidNum = 0;
  } else {
    obtained = ConvertSoundBlock(conv, data, destSize);
    if (obtained < 0) obtained = 0;
  }
  *format = conv->OutFormat;
  *buffer = data;
  *size = obtained;
  return 0;
}
