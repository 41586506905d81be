// Conversion through the ACM: compressed WAVE data and MP3 frames, held
// whole in memory and converted block by block. Two ACM streams are kept: the
// one playing and a fresh one, so that a seek backwards can start again from
// the beginning without reopening anything first.
#include <algorithm>
#include <climits>
#include <cstring>

#include "runtime/core/debug_alloc.h"
#include "runtime/sound/acm_library.h"
#include "runtime/sound/mp3_frame.h"
#include "runtime/sound/sound_convert.h"

namespace {

// Written into every MP3 format record as its nCodecDelay; it is not read from the file.
constexpr WORD kMp3CodecDelay = 700;
// Far more than any format record the ACM asks for.
constexpr DWORD kMaxAcmFormatSize = 1024;

// Needs Acm.SourceFormat and OutFormat already set; any ACM error comes back as a null handle, so
// callers test only the handle.
HACMSTREAM OpenAcmStream(SOUNDCONV* conv) {
  HACMSTREAM stream = nullptr;
  if (AcmFunctions.acmStreamOpenFunc(&stream, nullptr, conv->Acm.SourceFormat, &conv->OutFormat, nullptr, 0, 0,
                                     ACM_STREAMOPENF_NONREALTIME) != MMSYSERR_NOERROR) {
    return nullptr;
  }
  return stream;
}

// The output format the ACM suggests for the source, read whole data, and
// both streams. The source format and the data position are set.
int OpenAcmConversion(SOUNDCONV* conv) {
  WAVEFORMATEX out{};
  out.wFormatTag = WAVE_FORMAT_PCM;
  // Only the tag is filled in, and the WFORMATTAG flag holds the suggestion to PCM while the ACM
  // fills in the rest.
  if (AcmFunctions.acmFormatSuggestFunc(nullptr, conv->Acm.SourceFormat, &out, sizeof(WAVEFORMATEX),
                                        ACM_FORMATSUGGESTF_WFORMATTAG) != MMSYSERR_NOERROR) {
    return -1;
  }
  if (!NormalizePcmFormat(&out)) return -1;
  conv->OutFormat = out;

  conv->Acm.SourceDataSize = conv->DataSize;
  // At least one byte is asked for, so a data size of zero still gets a buffer to hold.
  conv->Acm.SourceData = static_cast<uint8_t*>(MemAlloc(conv->DataSize > 0 ? static_cast<size_t>(conv->DataSize) : 1));
  if (conv->Acm.SourceData == nullptr) return -1;
  if (ConvStreamSeek(conv, conv->DataPosition, kSeekSet) != 0 ||
      !ReadConvStream(conv, conv->Acm.SourceData, conv->DataSize)) {
    return -1;
  }
  // The whole data chunk now sits in SourceData, and the stream is put back at the data position.
  ConvStreamSeek(conv, conv->DataPosition, kSeekSet);

  // On failure the streams already opened stay in conv->Acm; both setup callers then run
  // TermAcmConvert to close them.
  conv->Acm.Stream = OpenAcmStream(conv);
  if (conv->Acm.Stream == nullptr) return -1;
  conv->Acm.SpareStream = OpenAcmStream(conv);
  if (conv->Acm.SpareStream == nullptr) return -1;
  conv->MethodType = kSoundConvMethodAcm;
  return 0;
}

}  // namespace

// A TotalSamples of -1 makes GetAcmDestSize ask the ACM for the output size instead of multiplying
// samples.
int SetupWaveAcmConvert(SOUNDCONV* conv) {
  if (!IsAcmLibraryLoaded()) return -1;
  WAVEFORMATEX* source = nullptr;
  int sourceSize = 0;
  if (ParseWaveChunks(conv, &source, &sourceSize) != 0) return -1;
  conv->Acm.SourceFormat = source;
  conv->Acm.TotalSamples = -1;
  // The ACM reads 18 + cbSize bytes of the record: a chunk that claims more
  // extra bytes than it holds is refused here.
  if (int64_t{sizeof(WAVEFORMATEX)} + source->cbSize > sourceSize || OpenAcmConversion(conv) != 0) {
    TermAcmConvert(conv);
    return -1;
  }
  return 0;
}

int SetupMp3AcmConvert(SOUNDCONV* conv) {
  if (!IsAcmLibraryLoaded()) return -1;
  MP3AUDIORANGE range{};
  // The sample total is stored as an int, so a larger total is refused here.
  if (WalkMp3Frames(conv, &range) != 0 || range.totalSamples > INT_MAX) return -1;
  uint8_t header[4];
  MP3FRAMEINFO first;
  if (ConvStreamSeek(conv, range.firstFrame, kSeekSet) != 0 || !ReadConvStream(conv, header, 4) ||
      ParseMp3FrameHeader(header, &first) != 0) {
    return -1;
  }
  DWORD formatSize = 0;
  // The record is sized to the ACM's largest format, and that size must lie between the MPEG layer
  // 3 record and kMaxAcmFormatSize.
  if (AcmFunctions.acmMetricsFunc(nullptr, ACM_METRIC_MAX_SIZE_FORMAT, &formatSize) != MMSYSERR_NOERROR ||
      formatSize < sizeof(MPEGLAYER3WAVEFORMAT) || formatSize > kMaxAcmFormatSize) {
    return -1;
  }
  auto* format = static_cast<MPEGLAYER3WAVEFORMAT*>(MemCalloc(formatSize));
  if (format == nullptr) return -1;
  format->wfx.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
  format->wfx.nChannels = static_cast<WORD>(first.channels);
  format->wfx.nSamplesPerSec = static_cast<DWORD>(first.sampleRate);
  // The bit rate is multiplied by 1000 and divided by 8, so 128 becomes 16000 bytes per second.
  format->wfx.nAvgBytesPerSec = static_cast<DWORD>(first.bitRate * 1000 / 8);
  format->wfx.nBlockAlign = 1;
  format->wfx.wBitsPerSample = 0;
  format->wfx.cbSize = MPEGLAYER3_WFX_EXTRA_BYTES;
  format->wID = MPEGLAYER3_ID_MPEG;
  format->fdwFlags = static_cast<DWORD>(first.padding);
  format->nBlockSize = static_cast<WORD>(first.frameBytes);
  format->nFramesPerBlock = 1;
  format->nCodecDelay = kMp3CodecDelay;
  // SourceFormat now holds this allocation, which TermAcmConvert frees; the data range is cut down
  // to the span from the first frame to the end of the audio.
  conv->Acm.SourceFormat = &format->wfx;
  conv->Acm.TotalSamples = static_cast<int>(range.totalSamples);
  conv->DataPosition = static_cast<int>(range.firstFrame);
  conv->DataSize = static_cast<int>(range.audioEnd - range.firstFrame);
  if (OpenAcmConversion(conv) != 0) {
    TermAcmConvert(conv);
    return -1;
  }
  return 0;
}

// Converts the next piece of the in-memory source into DestData and returns -1 once the source is
// used up or a piece gives no output.
int FillAcmBlock(SOUNDCONV* conv) {
  SOUNDCONV_ACM& acm = conv->Acm;
  if (acm.SourceReadOffset >= acm.SourceDataSize) return -1;
  // One source block at least, or block-aligned conversion of a format with
  // blocks larger than the usual piece would never convert anything.
  int piece = std::max<int>(kAcmSourceChunkSize, acm.SourceFormat->nBlockAlign);
  ACMSTREAMHEADER header;
  std::memset(&header, 0, sizeof(header));
  header.cbStruct = sizeof(header);
  header.pbSrc = acm.SourceData + acm.SourceReadOffset;
  // The last piece is only the bytes that remain.
  header.cbSrcLength = static_cast<DWORD>(std::min(piece, acm.SourceDataSize - acm.SourceReadOffset));
  header.pbDst = conv->DestData;
  header.cbDstLength = static_cast<DWORD>(conv->DestDataSize);
  if (AcmFunctions.acmStreamPrepareHeaderFunc(acm.Stream, &header, 0) != MMSYSERR_NOERROR) return -1;
  MMRESULT converted = AcmFunctions.acmStreamConvertFunc(acm.Stream, &header, ACM_STREAMCONVERTF_BLOCKALIGN);
  // Both counts are held to the lengths handed over, and a failed conversion counts as nothing
  // used and nothing written.
  DWORD used = converted == MMSYSERR_NOERROR ? std::min(header.cbSrcLengthUsed, header.cbSrcLength) : 0;
  DWORD written = converted == MMSYSERR_NOERROR ? std::min(header.cbDstLengthUsed, header.cbDstLength) : 0;
  // The header is unprepared even after a failed conversion, before the buffers are used again.
  AcmFunctions.acmStreamUnprepareHeaderFunc(acm.Stream, &header, 0);
  conv->DestDataValidNum = static_cast<int>(written);
  acm.SourceReadOffset += static_cast<int>(used);
  if (written == 0) {
    // Marking the source as fully read makes every later call return -1 at once.
    acm.SourceReadOffset = acm.SourceDataSize;
    return -1;
  }
  return 0;
}

int SeekAcmConvert(SOUNDCONV* conv, int sample) {
  SOUNDCONV_ACM& acm = conv->Acm;
  // The target is in output bytes: sample 1000 with a block align of 4 lands at byte 4000.
  int64_t target = int64_t{sample} * conv->OutFormat.nBlockAlign;
  int64_t position = conv->DestDataPosition;
  if (target < position) {
    // A spare that failed to reopen after an earlier rewind is opened again here.
    if (acm.SpareStream == nullptr) acm.SpareStream = OpenAcmStream(conv);
    if (acm.SpareStream == nullptr) return -1;
    // The stream that was playing is closed and the fresh spare takes its place, so conversion
    // restarts from source offset 0 with no state left over.
    AcmFunctions.acmStreamCloseFunc(acm.Stream, 0);
    acm.Stream = acm.SpareStream;
    acm.SpareStream = OpenAcmStream(conv);
    acm.SourceReadOffset = 0;
    conv->DestDataPosition = 0;
    conv->DestDataValidNum = 0;
    conv->DestDataReadOffset = 0;
    position = 0;
  }
  // Whole filled blocks are dropped until the target lies inside the current block; running out of
  // source sets EndFlag and still returns 0.
  while (position + conv->DestDataValidNum < target) {
    position += conv->DestDataValidNum;
    conv->DestDataPosition = static_cast<int>(position);
    conv->DestDataValidNum = 0;
    conv->DestDataReadOffset = 0;
    if (FillAcmBlock(conv) == -1) {
      conv->EndFlag = 1;
      return 0;
    }
  }
  // The rest of the distance is skipped inside the current block.
  int consumed = static_cast<int>(target - position);
  conv->DestDataReadOffset += consumed;
  conv->DestDataValidNum -= consumed;
  conv->DestDataPosition = static_cast<int>(target);
  return 0;
}

int GetAcmDestSize(SOUNDCONV* conv) {
  if (conv->Acm.TotalSamples >= 0) {
    // For MP3 the size is exact, total samples times the output block align.
    int64_t size = int64_t{conv->Acm.TotalSamples} * conv->OutFormat.nBlockAlign;
    return size > INT_MAX ? -1 : static_cast<int>(size);
  }
  DWORD size = 0;
  // For WAVE data the ACM estimates the output size from the source size.
  if (AcmFunctions.acmStreamSizeFunc(conv->Acm.Stream, static_cast<DWORD>(conv->DataSize), &size,
                                     ACM_STREAMSIZEF_SOURCE) != MMSYSERR_NOERROR ||
      size > INT_MAX) {
    return -1;
  }
  return static_cast<int>(size);
}

void TermAcmConvert(SOUNDCONV* conv) {
  SOUNDCONV_ACM& acm = conv->Acm;
  if (AcmFunctions.acmStreamCloseFunc != nullptr) {
    if (acm.Stream != nullptr) AcmFunctions.acmStreamCloseFunc(acm.Stream, 0);
    if (acm.SpareStream != nullptr) AcmFunctions.acmStreamCloseFunc(acm.SpareStream, 0);
  }
  MemFree(acm.SourceFormat);
  MemFree(acm.SourceData);
  // Zeroing leaves null handles and pointers, so the next setup starts from a clean state.
  std::memset(&acm, 0, sizeof(acm));
}
