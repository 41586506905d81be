// MPEG audio through libmpg123, fed as a stream of bytes.
//
// The decoder keeps the PCM of bytes already fed that did not fit into the
// caller's buffer and hands it out first on the next call, as ACM codecs do.
// It is fed in small pieces and stops taking input once it holds enough PCM
// to fill the caller's buffer, so the PCM it keeps never outgrows a few
// frames.
#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/acm/acm_codec.h"

namespace {

constexpr DWORD kFeedPiece = 256;
constexpr DWORD kMaxFrameSamples = 1152;

bool MpegRate(DWORD rate) {
  switch (rate) {
    case 8000: case 11025: case 12000: case 16000: case 22050: case 24000: case 32000: case 44100: case 48000:
      return true;
    default:
      return false;
  }
}

void InitLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { mpg123_init(); });
}

class MpegCodec final : public AcmCodec {
 public:
  explicit MpegCodec(const WAVEFORMATEX& source) : source_(source) {}
  ~MpegCodec() override {
    if (handle_) mpg123_delete(handle_);
  }

  bool Open() {
    InitLibrary();
    handle_ = mpg123_new(nullptr, nullptr);
    return handle_ != nullptr && Start();
  }

  void Convert(const uint8_t* source, DWORD sourceBytes, uint8_t* destination, DWORD destinationBytes, bool,
               DWORD* sourceUsed, DWORD* destinationUsed) override {
    DWORD in = 0, out = 0;
    // Bytes fed on the last call but reported as unused come first again.
    DWORD skip = std::min(heldBack_, sourceBytes);
    in = skip;
    heldBack_ = 0;
    for (;;) {
      out += TakePending(destination + out, destinationBytes - out);
      if (out == destinationBytes || in == sourceBytes) break;
      DWORD piece = std::min(kFeedPiece, sourceBytes - in);
      if (mpg123_feed(handle_, source + in, piece) != MPG123_OK) break;
      in += piece;
      Drain();
    }
    out += TakePending(destination + out, destinationBytes - out);
    // PCM still waiting after all input was taken would be lost if the
    // caller saw its input as used up, so one byte is reported unused and
    // skipped when it is offered again.
    if (pendingOffset_ < pending_.size() && in == sourceBytes && in > 0) {
      in -= 1;
      heldBack_ = 1;
    }
    *sourceUsed = in;
    *destinationUsed = out;
  }

  void Reset() override {
    pending_.clear();
    pendingOffset_ = 0;
    heldBack_ = 0;
    Start();
  }

  DWORD DestinationSize(DWORD sourceBytes) const override {
    uint64_t avg = std::max<DWORD>(source_.nAvgBytesPerSec, 1);
    uint64_t samples = static_cast<uint64_t>(sourceBytes) * source_.nSamplesPerSec / avg + kMaxFrameSamples;
    return static_cast<DWORD>(std::min<uint64_t>(samples * source_.nChannels * 2, 0xFFFFFFFFu));
  }

  DWORD SourceSize(DWORD destinationBytes) const override {
    uint64_t samples = destinationBytes / (source_.nChannels * 2u);
    uint64_t bytes = samples * source_.nAvgBytesPerSec / std::max<DWORD>(source_.nSamplesPerSec, 1) + 1;
    return static_cast<DWORD>(std::min<uint64_t>(bytes, 0xFFFFFFFFu));
  }

 private:
  bool Start() {
    // Every frame decodes, the info frame included, and no encoder delay is
    // cut: the caller counts samples as whole frames.
    mpg123_param(handle_, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
    long flags = MPG123_QUIET | MPG123_IGNORE_INFOFRAME |
                 (source_.nChannels == 1 ? MPG123_FORCE_MONO : MPG123_FORCE_STEREO);
    mpg123_param(handle_, MPG123_ADD_FLAGS, flags, 0);
    mpg123_param(handle_, MPG123_FORCE_RATE, static_cast<long>(source_.nSamplesPerSec), 0);
    mpg123_format_none(handle_);
    if (mpg123_format(handle_, static_cast<long>(source_.nSamplesPerSec),
                      source_.nChannels == 1 ? MPG123_MONO : MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK) {
      return false;
    }
    return mpg123_open_feed(handle_) == MPG123_OK;
  }

  void Drain() {
    uint8_t chunk[16384];
    for (;;) {
      size_t done = 0;
      int result = mpg123_read(handle_, chunk, sizeof(chunk), &done);
      if (done > 0) {
        if (pendingOffset_ == pending_.size()) {
          pending_.clear();
          pendingOffset_ = 0;
        }
        pending_.insert(pending_.end(), chunk, chunk + done);
      }
      if (result == MPG123_NEW_FORMAT) continue;
      // Damaged frames are skipped by the decoder; anything else means that
      // nothing more comes out of what was fed.
      if (result != MPG123_OK) break;
    }
  }

  DWORD TakePending(uint8_t* out, DWORD room) {
    size_t n = std::min<size_t>(room, pending_.size() - pendingOffset_);
    if (n > 0) std::memcpy(out, pending_.data() + pendingOffset_, n);
    pendingOffset_ += n;
    return static_cast<DWORD>(n);
  }

  WAVEFORMATEX source_;
  mpg123_handle* handle_ = nullptr;
  std::vector<uint8_t> pending_;
  size_t pendingOffset_ = 0;
  DWORD heldBack_ = 0;
};

}  // namespace

bool MpegDecodedFormat(const WAVEFORMATEX& source, WAVEFORMATEX* pcm) {
  if (source.wFormatTag == WAVE_FORMAT_MPEGLAYER3) {
    if (source.cbSize < MPEGLAYER3_WFX_EXTRA_BYTES) return false;
    if (reinterpret_cast<const MPEGLAYER3WAVEFORMAT&>(source).wID != MPEGLAYER3_ID_MPEG) return false;
  } else if (source.wFormatTag != WAVE_FORMAT_MPEG) {
    return false;
  }
  if (source.nChannels < 1 || source.nChannels > 2 || !MpegRate(source.nSamplesPerSec)) return false;
  WORD align = static_cast<WORD>(source.nChannels * 2);
  *pcm = {WAVE_FORMAT_PCM, source.nChannels, source.nSamplesPerSec, source.nSamplesPerSec * align, align, 16, 0};
  return true;
}

std::unique_ptr<AcmCodec> CreateMpegCodec(const WAVEFORMATEX& source) {
  WAVEFORMATEX pcm;
  if (!MpegDecodedFormat(source, &pcm)) return nullptr;
  auto codec = std::make_unique<MpegCodec>(source);
  if (!codec->Open()) return nullptr;
  return codec;
}
