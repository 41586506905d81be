// The ACM calls: format suggestion, metrics and conversion streams over the
// codecs of this folder.
#include <cstring>
#include <memory>
#include <mutex>
#include <set>

#include "platform/acm/acm_codec.h"

namespace {

// The largest format record of our codecs: Microsoft ADPCM with its seven
// standard coefficient pairs.
constexpr DWORD kMaxFormatSize = sizeof(WAVEFORMATEX) + 4 + 7 * 4;

// One open stream: its address is the handle given to callers, and it owns the codec chosen when
// the stream opened.
struct AcmStream {
  std::mutex lock;  // one conversion at a time per stream
  std::unique_ptr<AcmCodec> codec;
};

// Handles handed out and not yet closed, so that a stale or made-up handle is
// refused instead of followed. The table lives as long as the process: a
// sound thread may still be converting while exit() runs the destructors of
// static objects (the display library calls exit() when its server goes
// away).
struct StreamTable {
  std::mutex lock;
  // Addresses of each AcmStream that acmStreamOpen returned and acmStreamClose has not yet
  // removed; guarded by lock.
  std::set<AcmStream*> streams;
};

StreamTable& Streams() {
  // Built on first use, and a function-local static starts up once even across threads. It is
  // never deleted, so the set's destructor never runs.
  static StreamTable* const table = new StreamTable;
  return *table;
}

// The table lock is held only for the lookup. The handle is only compared as a pointer value, so
// an unknown handle yields nullptr without being followed.
AcmStream* Find(HACMSTREAM handle) {
  std::lock_guard<std::mutex> guard(Streams().lock);
  auto* stream = reinterpret_cast<AcmStream*>(handle);
  return Streams().streams.count(stream) ? stream : nullptr;
}

bool HeaderValid(const ACMSTREAMHEADER* header) {
  // cbStruct must equal this build's header size exactly; a larger or smaller value is refused.
  return header != nullptr && header->cbStruct == sizeof(ACMSTREAMHEADER);
}

}  // namespace

bool AcmDecodedFormat(const WAVEFORMATEX& source, WAVEFORMATEX* pcm) {
  // The ADPCM tags and the MPEG tags do not overlap, so at most one of the two checks accepts a
  // given source.
  return AdpcmDecodedFormat(source, pcm) || MpegDecodedFormat(source, pcm);
}

MMRESULT CreateAcmCodec(const WAVEFORMATEX& source, const WAVEFORMATEX& destination,
                        std::unique_ptr<AcmCodec>* codec) {
  WAVEFORMATEX pcm;
  if (!AcmDecodedFormat(source, &pcm)) return ACMERR_NOTPOSSIBLE;
  // The destination must match the decoded format field by field. For example, IMA ADPCM stereo at
  // 22050 Hz needs PCM with 2 channels, 22050 Hz, 16 bits and block align 4; nAvgBytesPerSec is
  // not compared.
  if (destination.wFormatTag != WAVE_FORMAT_PCM || destination.nChannels != pcm.nChannels ||
      destination.nSamplesPerSec != pcm.nSamplesPerSec || destination.wBitsPerSample != 16 ||
      destination.nBlockAlign != pcm.nBlockAlign) {
    return ACMERR_NOTPOSSIBLE;
  }
  // A null codec pointer turns the call into a format check, and nothing is allocated.
  if (codec == nullptr) return MMSYSERR_NOERROR;
  *codec = source.wFormatTag == WAVE_FORMAT_IMA_ADPCM || source.wFormatTag == WAVE_FORMAT_ADPCM
               ? CreateAdpcmCodec(source)
               : CreateMpegCodec(source);
  // The factories return nullptr on failure, which is reported here as a memory error.
  return *codec ? MMSYSERR_NOERROR : MMSYSERR_NOMEM;
}

MMRESULT WINAPI acmMetrics(HACMOBJ, UINT metric, LPVOID value) {
  if (value == nullptr) return MMSYSERR_INVALPARAM;
  // The object handle is ignored; only the largest format size is answered, written as a DWORD
  // through value.
  if (metric != ACM_METRIC_MAX_SIZE_FORMAT) return MMSYSERR_NOTSUPPORTED;
  *static_cast<DWORD*>(value) = kMaxFormatSize;
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI acmFormatSuggest(HACMDRIVER driver, LPWAVEFORMATEX source, LPWAVEFORMATEX destination,
                                 DWORD destinationSize, DWORD flags) {
  constexpr DWORD kKnownFlags = ACM_FORMATSUGGESTF_WFORMATTAG | ACM_FORMATSUGGESTF_NCHANNELS |
                                ACM_FORMATSUGGESTF_NSAMPLESPERSEC | ACM_FORMATSUGGESTF_WBITSPERSAMPLE;
  // Only the built-in codecs exist, so any explicit driver handle is refused.
  if (driver != nullptr) return MMSYSERR_INVALHANDLE;
  if (source == nullptr || destination == nullptr) return MMSYSERR_INVALPARAM;
  if (flags & ~kKnownFlags) return MMSYSERR_INVALFLAG;
  // A PCM record without its cbSize is 16 bytes long.
  if (destinationSize < sizeof(WAVEFORMATEX) - sizeof(WORD)) return MMSYSERR_INVALPARAM;
  WAVEFORMATEX pcm;
  // The suggestion is the source's decoded PCM; the flags only choose which of the caller's
  // destination fields must already agree with it.
  if (!AcmDecodedFormat(*source, &pcm)) return ACMERR_NOTPOSSIBLE;
  // The caller's fixed fields must be what the decoder gives.
  if ((flags & ACM_FORMATSUGGESTF_WFORMATTAG) && destination->wFormatTag != WAVE_FORMAT_PCM) return ACMERR_NOTPOSSIBLE;
  if ((flags & ACM_FORMATSUGGESTF_NCHANNELS) && destination->nChannels != pcm.nChannels) return ACMERR_NOTPOSSIBLE;
  if ((flags & ACM_FORMATSUGGESTF_NSAMPLESPERSEC) && destination->nSamplesPerSec != pcm.nSamplesPerSec) {
    return ACMERR_NOTPOSSIBLE;
  }
  if ((flags & ACM_FORMATSUGGESTF_WBITSPERSAMPLE) && destination->wBitsPerSample != 16) return ACMERR_NOTPOSSIBLE;
  // At most one WAVEFORMATEX is copied, so a 16-byte destination gets every field but cbSize, and
  // a larger one gets a cbSize of 0.
  std::memcpy(destination, &pcm, std::min<DWORD>(destinationSize, sizeof(WAVEFORMATEX)));
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI acmStreamOpen(LPHACMSTREAM stream, HACMDRIVER driver, LPWAVEFORMATEX source,
                              LPWAVEFORMATEX destination, LPVOID filter, DWORD_PTR callback, DWORD_PTR,
                              DWORD flags) {
  // The handle is cleared first, so each failure below leaves it null.
  if (stream != nullptr) *stream = nullptr;
  if (driver != nullptr) return MMSYSERR_INVALHANDLE;
  if (source == nullptr || destination == nullptr) return MMSYSERR_INVALPARAM;
  if (filter != nullptr || callback != 0 || (flags & ACM_STREAMOPENF_ASYNC)) return MMSYSERR_NOTSUPPORTED;
  // A query checks both formats and returns before the stream pointer is needed, so stream may be
  // null here.
  if (flags & ACM_STREAMOPENF_QUERY) return CreateAcmCodec(*source, *destination, nullptr);
  if (stream == nullptr) return MMSYSERR_INVALPARAM;
  // The codec is built before the stream is registered; on failure the unique_ptr frees the object
  // and no handle is given out.
  auto object = std::make_unique<AcmStream>();
  MMRESULT result = CreateAcmCodec(*source, *destination, &object->codec);
  if (result != MMSYSERR_NOERROR) return result;
  std::lock_guard<std::mutex> guard(Streams().lock);
  // The address enters the table before the caller sees it, so the first call on the new handle
  // finds it.
  Streams().streams.insert(object.get());
  *stream = reinterpret_cast<HACMSTREAM>(object.release());
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI acmStreamClose(HACMSTREAM handle, DWORD flags) {
  if (flags != 0) return MMSYSERR_INVALFLAG;
  AcmStream* stream = nullptr;
  {
    std::lock_guard<std::mutex> guard(Streams().lock);
    auto& streams = Streams().streams;
    auto it = streams.find(reinterpret_cast<AcmStream*>(handle));
    if (it == streams.end()) return MMSYSERR_INVALHANDLE;
    stream = *it;
    // The entry is erased under the table lock, and the object is deleted only after the lock is
    // released.
    streams.erase(it);
  }
  delete stream;
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI acmStreamSize(HACMSTREAM handle, DWORD input, LPDWORD output, DWORD flags) {
  AcmStream* stream = Find(handle);
  if (stream == nullptr) return MMSYSERR_INVALHANDLE;
  if (output == nullptr) return MMSYSERR_INVALPARAM;
  if (flags != ACM_STREAMSIZEF_SOURCE && flags != ACM_STREAMSIZEF_DESTINATION) return MMSYSERR_INVALFLAG;
  // The stream lock keeps a size query from running while a Convert is using the same codec.
  std::lock_guard<std::mutex> guard(stream->lock);
  *output = flags == ACM_STREAMSIZEF_SOURCE ? stream->codec->DestinationSize(input)
                                            : stream->codec->SourceSize(input);
  // A zero answer for non-zero input means not even one unit fits. For example, 3 bytes of mono
  // IMA ADPCM are fewer than the 4-byte header, give 0 samples and return ACMERR_NOTPOSSIBLE.
  return *output == 0 && input != 0 ? ACMERR_NOTPOSSIBLE : MMSYSERR_NOERROR;
}

MMRESULT WINAPI acmStreamPrepareHeader(HACMSTREAM handle, LPACMSTREAMHEADER header, DWORD) {
  if (Find(handle) == nullptr) return MMSYSERR_INVALHANDLE;
  if (!HeaderValid(header) || header->pbSrc == nullptr || header->pbDst == nullptr) return MMSYSERR_INVALPARAM;
  // Preparing only checks the header and its buffers and sets status bits; nothing is allocated,
  // and the flags argument is ignored.
  header->fdwStatus |= ACMSTREAMHEADER_STATUSF_PREPARED;
  // DONE is cleared so that a reused header reads as not yet converted.
  header->fdwStatus &= ~ACMSTREAMHEADER_STATUSF_DONE;
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI acmStreamUnprepareHeader(HACMSTREAM handle, LPACMSTREAMHEADER header, DWORD) {
  if (Find(handle) == nullptr) return MMSYSERR_INVALHANDLE;
  if (!HeaderValid(header)) return MMSYSERR_INVALPARAM;
  // Unpreparing a header that is not prepared fails; otherwise only the PREPARED bit is cleared.
  if (!(header->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED)) return ACMERR_UNPREPARED;
  header->fdwStatus &= ~ACMSTREAMHEADER_STATUSF_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI acmStreamConvert(HACMSTREAM handle, LPACMSTREAMHEADER header, DWORD flags) {
  constexpr DWORD kKnownFlags = ACM_STREAMCONVERTF_BLOCKALIGN | ACM_STREAMCONVERTF_START | ACM_STREAMCONVERTF_END;
  AcmStream* stream = Find(handle);
  if (stream == nullptr) return MMSYSERR_INVALHANDLE;
  if (!HeaderValid(header)) return MMSYSERR_INVALPARAM;
  if (flags & ~kKnownFlags) return MMSYSERR_INVALFLAG;
  if (!(header->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED)) return ACMERR_UNPREPARED;
  std::lock_guard<std::mutex> guard(stream->lock);
  // START makes the codec forget state from earlier calls before this buffer is decoded; END is
  // accepted and changes nothing here.
  if (flags & ACM_STREAMCONVERTF_START) stream->codec->Reset();
  DWORD used = 0, written = 0;
  // The conversion finishes here under the stream lock. The used and written counts are stored in
  // the header, and DONE is set before returning.
  stream->codec->Convert(header->pbSrc, header->cbSrcLength, header->pbDst, header->cbDstLength,
                         (flags & ACM_STREAMCONVERTF_BLOCKALIGN) != 0, &used, &written);
  header->cbSrcLengthUsed = used;
  header->cbDstLengthUsed = written;
  header->fdwStatus |= ACMSTREAMHEADER_STATUSF_DONE;
  return MMSYSERR_NOERROR;
}
