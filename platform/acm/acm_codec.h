// One decoder behind an ACM stream, and the choice of decoder for a format.
#pragma once

#include <memory>

#include "platform/acm/acm.h"

class AcmCodec {
 public:
  virtual ~AcmCodec() = default;
  // Decodes from `source` into `destination`; reports the bytes taken and
  // written. With `blockAlign` set only whole source blocks are taken.
  virtual void Convert(const uint8_t* source, DWORD sourceBytes, uint8_t* destination, DWORD destinationBytes,
                       bool blockAlign, DWORD* sourceUsed, DWORD* destinationUsed) = 0;
  // Forgets everything between calls (a new start of the data).
  virtual void Reset() = 0;
  // PCM bytes from `sourceBytes` of input, and input bytes for
  // `destinationBytes` of PCM (the second rounded up to whole blocks).
  virtual DWORD DestinationSize(DWORD sourceBytes) const = 0;
  virtual DWORD SourceSize(DWORD destinationBytes) const = 0;
};

// The PCM format a compressed format decodes to; false when no codec takes
// the source.
bool AcmDecodedFormat(const WAVEFORMATEX& source, WAVEFORMATEX* pcm);

// A decoder from `source` to `destination`, or ACMERR_NOTPOSSIBLE.
MMRESULT CreateAcmCodec(const WAVEFORMATEX& source, const WAVEFORMATEX& destination,
                        std::unique_ptr<AcmCodec>* codec);

// The individual codecs (adpcm_codec.cpp, mp3_codec.cpp).
bool AdpcmDecodedFormat(const WAVEFORMATEX& source, WAVEFORMATEX* pcm);
std::unique_ptr<AcmCodec> CreateAdpcmCodec(const WAVEFORMATEX& source);
bool MpegDecodedFormat(const WAVEFORMATEX& source, WAVEFORMATEX* pcm);
std::unique_ptr<AcmCodec> CreateMpegCodec(const WAVEFORMATEX& source);
