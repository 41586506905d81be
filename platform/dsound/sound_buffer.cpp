/*
 * Implements DirectSound buffer objects on top of the mixer in a shared SoundDeviceCore. Each
 * secondary buffer owns a SoundVoice that is added to the mixer once its fields are filled and
 * removed again in the destructor. The render path reads these voices under the mixer's lock, so
 * every method that touches voice or core state takes that same lock. Lock hands the application
 * pointers straight into the voice's sample memory, so bytes written there are heard once the play
 * position reaches them. A core has at most one primary buffer, and its volume and pan act as
 * master gains for the whole mix.
 */
#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "platform/com/com_object.h"
#include "platform/dsound/sound_device.h"

namespace {

// How far the write cursor runs ahead of the play cursor while a buffer
// plays: data behind it is taken as committed by callers that follow the
// original platform's rules.
constexpr DWORD kWriteLeadMs = 10;

// Accepts only PCM with 1 or 2 channels of 8 or 16 bits, a packed block (stereo 16-bit needs
// nBlockAlign 4) and a rate inside the device's range.
bool ValidSecondaryFormat(const WAVEFORMATEX& f) {
  DWORD minRate = 0, maxRate = 0;
  SoundDeviceRates(&minRate, &maxRate);
  if (f.wFormatTag != WAVE_FORMAT_PCM) return false;
  if (f.nChannels != 1 && f.nChannels != 2) return false;
  if (f.wBitsPerSample != 8 && f.wBitsPerSample != 16) return false;
  if (f.nBlockAlign != f.nChannels * f.wBitsPerSample / 8) return false;
  return f.nSamplesPerSec >= minRate && f.nSamplesPerSec <= maxRate;
}

}  // namespace

// A single class serves both kinds of buffer, and IsPrimary picks the behaviour. For the primary
// buffer, voice_ holds only volume and pan, and the buffer is never added to the mixer.
class DirectSoundBufferObject final : public ComObject<IDirectSoundBuffer8> {
 public:
  DirectSoundBufferObject(std::shared_ptr<SoundDeviceCore> core, DWORD flags, DWORD bytes)
      : core_(std::move(core)), flags_(flags), bytes_(bytes) {}

  // Runs under the mixer's lock so Render cannot be reading the voice while it is removed. A
  // primary buffer clears the core's pointer only if that pointer is still this object, and puts
  // the master gains back to unity.
  ~DirectSoundBufferObject() {
    std::lock_guard<std::mutex> guard(core_->mixer.Lock());
    if (IsPrimary()) {
      if (core_->primary == this) core_->primary = nullptr;
      core_->mixer.SetMasterGains(1.0f, 1.0f);
    } else {
      core_->mixer.RemoveVoice(&voice_);
    }
  }

  bool IsPrimary() const { return (flags_ & DSBCAPS_PRIMARYBUFFER) != 0; }
  SoundVoice& Voice() { return voice_; }
  DWORD Flags() const { return flags_; }
  DWORD Bytes() const { return bytes_; }
  const std::shared_ptr<SoundDeviceCore>& Core() const { return core_; }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    // The primary buffer has no version 8 interface.
    if (IsPrimary()) return Offer(iid, {IID_IDirectSoundBuffer}, object);
    return Offer(iid, {IID_IDirectSoundBuffer, IID_IDirectSoundBuffer8}, object);
  }

  // IDirectSoundBuffer
  HRESULT STDMETHODCALLTYPE GetCaps(LPDSBCAPS caps) override {
    if (caps == nullptr || caps->dwSize != sizeof(DSBCAPS)) return DSERR_INVALIDPARAM;
    caps->dwFlags = (flags_ & ~(DSBCAPS_LOCHARDWARE | DSBCAPS_LOCDEFER)) | DSBCAPS_LOCSOFTWARE;
    caps->dwBufferBytes = bytes_;
    caps->dwUnlockTransferRate = 0;
    caps->dwPlayCpuOverhead = 0;
    return DS_OK;
  }

  HRESULT STDMETHODCALLTYPE GetCurrentPosition(LPDWORD playCursor, LPDWORD writeCursor) override {
    if (IsPrimary()) {
      if (playCursor) *playCursor = 0;
      if (writeCursor) *writeCursor = 0;
      return DS_OK;
    }
    std::lock_guard<std::mutex> guard(core_->mixer.Lock());
    DWORD align = voice_.format.nBlockAlign;
    // The play cursor is the whole frame of the 32.32 position times the block size, so it always
    // falls on a frame boundary.
    DWORD play = static_cast<DWORD>(voice_.position >> 32) * align;
    DWORD write = play;
    if (voice_.playing) {
      DWORD rate = voice_.frequency != 0 ? voice_.frequency : voice_.format.nSamplesPerSec;
      // The lead is rounded up to whole frames. For example, 22050 Hz with 4-byte frames gives
      // (220500 + 999) / 1000 = 221 frames, which is 884 bytes; from frame 100 (byte 400) the
      // write cursor is 1284 modulo the buffer size.
      DWORD lead = (rate * kWriteLeadMs + 999) / 1000 * align;
      // A lead that would cover the whole buffer falls back to zero, so the write cursor then sits
      // on the play cursor.
      if (lead >= bytes_) lead = 0;
      write = (play + lead) % bytes_;
    }
    if (playCursor) *playCursor = play;
    if (writeCursor) *writeCursor = write;
    return DS_OK;
  }

  HRESULT STDMETHODCALLTYPE GetFormat(LPWAVEFORMATEX format, DWORD sizeAllocated, LPDWORD sizeWritten) override {
    // A null format with a non-null sizeWritten is a query for the size needed.
    if (format == nullptr && sizeWritten == nullptr) return DSERR_INVALIDPARAM;
    WAVEFORMATEX current;
    {
      std::lock_guard<std::mutex> guard(core_->mixer.Lock());
      current = IsPrimary() ? core_->primaryFormat : voice_.format;
    }
    if (format == nullptr) {
      *sizeWritten = sizeof(WAVEFORMATEX);
      return DS_OK;
    }
    // Copies no more than the caller's space, so a short buffer receives only the leading part of
    // the format.
    DWORD n = std::min<DWORD>(sizeAllocated, sizeof(WAVEFORMATEX));
    std::memcpy(format, &current, n);
    if (sizeWritten) *sizeWritten = n;
    return DS_OK;
  }

  HRESULT STDMETHODCALLTYPE GetVolume(LPLONG volume) override {
    if (volume == nullptr) return DSERR_INVALIDPARAM;
    if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    std::lock_guard<std::mutex> guard(core_->mixer.Lock());
    *volume = voice_.volume;
    return DS_OK;
  }

  HRESULT STDMETHODCALLTYPE GetPan(LPLONG pan) override {
    if (pan == nullptr) return DSERR_INVALIDPARAM;
    if (!(flags_ & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
    std::lock_guard<std::mutex> guard(core_->mixer.Lock());
    *pan = voice_.pan;
    return DS_OK;
  }

  HRESULT STDMETHODCALLTYPE GetFrequency(LPDWORD frequency) override {
    if (frequency == nullptr) return DSERR_INVALIDPARAM;
    if (IsPrimary() || !(flags_ & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
    std::lock_guard<std::mutex> guard(core_->mixer.Lock());
    *frequency = voice_.frequency != 0 ? voice_.frequency : voice_.format.nSamplesPerSec;
    return DS_OK;
  }

  HRESULT STDMETHODCALLTYPE GetStatus(LPDWORD status) override {
    if (status == nullptr) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> guard(core_->mixer.Lock());
    DWORD s = DSBSTATUS_LOCSOFTWARE;
    if (IsPrimary()) {
      // The primary buffer only plays looping, so it reports both flags together.
      if (primaryPlaying_) s |= DSBSTATUS_PLAYING | DSBSTATUS_LOOPING;
    } else if (voice_.playing) {
      s |= DSBSTATUS_PLAYING;
      if (voice_.looping) s |= DSBSTATUS_LOOPING;
    }
    *status = s;
    return DS_OK;
  }

  // Buffers are complete when they are created, so a second initialisation is always refused.
  HRESULT STDMETHODCALLTYPE Initialize(IDirectSound*, LPCDSBUFFERDESC) override { return DSERR_ALREADYINITIALIZED; }

  HRESULT STDMETHODCALLTYPE Lock(DWORD offset, DWORD bytes, LPVOID* part1, LPDWORD bytes1, LPVOID* part2,
                                 LPDWORD bytes2, DWORD flags) override {
    // The outputs are cleared first so that every error path leaves them empty.
    if (part1 == nullptr || bytes1 == nullptr) return DSERR_INVALIDPARAM;
    *part1 = nullptr;
    *bytes1 = 0;
    if (part2) *part2 = nullptr;
    if (bytes2) *bytes2 = 0;
    // Writing the primary buffer needs the write-primary level, which no
    // caller of ours asks for.
    if (IsPrimary()) return DSERR_PRIOLEVELNEEDED;
    // This call takes and releases the mixer's lock on its own, before the range checks below.
    if (flags & DSBLOCK_FROMWRITECURSOR) GetCurrentPosition(nullptr, &offset);
    if (flags & DSBLOCK_ENTIREBUFFER) bytes = bytes_;
    // A request may be as large as the whole buffer but must start inside it.
    if (offset >= bytes_ || bytes == 0 || bytes > bytes_) return DSERR_INVALIDPARAM;
    uint8_t* base = voice_.data->data();
    // A range past the end wraps to the start. With a 1000-byte buffer, offset 800 and 400 bytes,
    // part1 is 200 bytes at 800 and part2 is 200 bytes at 0.
    DWORD first = std::min(bytes, bytes_ - offset);
    *part1 = base + offset;
    *bytes1 = first;
    if (first < bytes) {
      if (part2 == nullptr || bytes2 == nullptr) return DSERR_INVALIDPARAM;
      *part2 = base;
      *bytes2 = bytes - first;
    }
    return DS_OK;
  }

  // The position is left untouched, so Play after Stop resumes where playback stopped.
  HRESULT STDMETHODCALLTYPE Play(DWORD, DWORD, DWORD flags) override {
    std::lock_guard<std::mutex> guard(core_->mixer.Lock());
    if (IsPrimary()) {
      // The primary buffer only ever plays looping.
      if (!(flags & DSBPLAY_LOOPING)) return DSERR_INVALIDPARAM;
      primaryPlaying_ = true;
      return DS_OK;
    }
    voice_.looping = (flags & DSBPLAY_LOOPING) != 0;
    voice_.playing = true;
    return DS_OK;
  }

  HRESULT STDMETHODCALLTYPE SetCurrentPosition(DWORD position) override {
    if (IsPrimary()) return DSERR_INVALIDCALL;
    if (position >= bytes_) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> guard(core_->mixer.Lock());
    // The offset is rounded down to a whole frame and the fraction is cleared. For example, byte
    // 1001 with 4-byte frames becomes frame 250.
    voice_.position = static_cast<uint64_t>(position / voice_.format.nBlockAlign) << 32;
    return DS_OK;
  }

  HRESULT STDMETHODCALLTYPE SetFormat(const WAVEFORMATEX* format) override {
    if (!IsPrimary()) return DSERR_INVALIDCALL;
    if (format == nullptr) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> guard(core_->mixer.Lock());
    if (core_->cooperativeLevel < DSSCL_PRIORITY) return DSERR_PRIOLEVELNEEDED;
    // The mix always runs at the output's rate; the primary format is what
    // the device would be asked for, kept for GetFormat.
    if (!ValidSecondaryFormat(*format)) return DSERR_BADFORMAT;
    // Only the stored format changes; secondary voices keep being resampled to the output rate.
    // cbSize is zeroed because only the plain WAVEFORMATEX is kept.
    core_->primaryFormat = *format;
    core_->primaryFormat.cbSize = 0;
    return DS_OK;
  }

  HRESULT STDMETHODCALLTYPE SetVolume(LONG volume) override {
    if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> guard(core_->mixer.Lock());
    voice_.volume = volume;
    ApplyGains();
    return DS_OK;
  }

  HRESULT STDMETHODCALLTYPE SetPan(LONG pan) override {
    if (!(flags_ & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> guard(core_->mixer.Lock());
    voice_.pan = pan;
    ApplyGains();
    return DS_OK;
  }

  HRESULT STDMETHODCALLTYPE SetFrequency(DWORD frequency) override {
    if (IsPrimary() || !(flags_ & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
    DWORD minRate = 0, maxRate = 0;
    SoundDeviceRates(&minRate, &maxRate);
    // DSBFREQUENCY_ORIGINAL skips the range check. A stored 0 makes GetFrequency, the cursor lead
    // and the mixer all use the format's own rate.
    if (frequency != DSBFREQUENCY_ORIGINAL && (frequency < minRate || frequency > maxRate)) {
      return DSERR_INVALIDPARAM;
    }
    std::lock_guard<std::mutex> guard(core_->mixer.Lock());
    voice_.frequency = frequency;
    return DS_OK;
  }

  HRESULT STDMETHODCALLTYPE Stop() override {
    std::lock_guard<std::mutex> guard(core_->mixer.Lock());
    if (IsPrimary()) {
      primaryPlaying_ = false;
    } else {
      // Stopping keeps the position, and GetCurrentPosition then reports the write cursor equal to
      // the play cursor.
      voice_.playing = false;
    }
    return DS_OK;
  }

  HRESULT STDMETHODCALLTYPE Unlock(LPVOID part1, DWORD bytes1, LPVOID part2, DWORD bytes2) override {
    if (IsPrimary()) return DSERR_INVALIDCALL;
    // Unlock copies nothing, since the application wrote straight into voice memory. It only
    // checks that each part lies inside this buffer's bytes.
    const uint8_t* base = voice_.data->data();
    auto inside = [&](LPVOID p, DWORD n) {
      auto* b = static_cast<const uint8_t*>(p);
      return b >= base && static_cast<size_t>(b - base) + n <= bytes_;
    };
    if (part1 == nullptr || !inside(part1, bytes1)) return DSERR_INVALIDPARAM;
    if (part2 != nullptr && !inside(part2, bytes2)) return DSERR_INVALIDPARAM;
    return DS_OK;
  }

  HRESULT STDMETHODCALLTYPE Restore() override { return DS_OK; }

 private:
  // Called with the mixer's lock held.
  void ApplyGains() {
    float left = 1.0f, right = 1.0f;
    // For example, volume 0 with pan 1000 gives a left gain of 10^-0.5, about 0.316, and a right
    // gain of 1.0.
    VoiceGains(voice_.volume, voice_.pan, &left, &right);
    if (IsPrimary()) {
      core_->mixer.SetMasterGains(left, right);
    } else {
      voice_.gainLeft = left;
      voice_.gainRight = right;
    }
  }

  // Shared ownership keeps the core and its mixer alive for as long as any buffer remains.
  std::shared_ptr<SoundDeviceCore> core_;
  DWORD flags_;
  DWORD bytes_;
  SoundVoice voice_;  // the primary keeps only its volume and pan here
  // Only the primary buffer uses this flag; secondary buffers use voice_.playing, which the mixer
  // clears at the end of a one-shot voice.
  bool primaryPlaying_ = false;
};

HRESULT CreateSoundBufferObject(const std::shared_ptr<SoundDeviceCore>& core, LPCDSBUFFERDESC desc,
                                LPDIRECTSOUNDBUFFER* buffer) {
  if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
    // The primary buffer takes neither a size nor a format from the caller; its format is set
    // later through SetFormat.
    if (desc->dwBufferBytes != 0 || desc->lpwfxFormat != nullptr) return DSERR_INVALIDPARAM;
    if (desc->dwFlags & (DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_CTRLFX)) {
      return DSERR_INVALIDPARAM;
    }
    std::lock_guard<std::mutex> guard(core->mixer.Lock());
    // There is one primary buffer: asking again hands out the same one.
    if (core->primary != nullptr) {
      // The existing object is returned with an extra reference, because core->primary is not an
      // owning pointer.
      core->primary->AddRef();
      *buffer = core->primary;
      return DS_OK;
    }
    auto* primary = new (std::nothrow) DirectSoundBufferObject(core, desc->dwFlags, kAudioOutputRate / 10 * 4);
    if (primary == nullptr) return DSERR_OUTOFMEMORY;
    core->primary = primary;
    *buffer = primary;
    return DS_OK;
  }
  if (desc->lpwfxFormat == nullptr) return DSERR_INVALIDPARAM;
  if (desc->dwFlags & (DSBCAPS_CTRL3D | DSBCAPS_CTRLFX | DSBCAPS_CTRLPOSITIONNOTIFY)) return DSERR_UNSUPPORTED;
  if (!ValidSecondaryFormat(*desc->lpwfxFormat)) return DSERR_BADFORMAT;
  DWORD bytes = desc->dwBufferBytes;
  if (bytes < DSBSIZE_MIN || bytes > DSBSIZE_MAX || bytes < desc->lpwfxFormat->nBlockAlign) {
    return DSERR_INVALIDPARAM;
  }
  auto* object = new (std::nothrow) DirectSoundBufferObject(core, desc->dwFlags, bytes);
  if (object == nullptr) return DSERR_OUTOFMEMORY;
  SoundVoice& v = object->Voice();
  try {
    // Fresh buffers are silent: 8-bit samples are unsigned around 128.
    v.data = std::make_shared<std::vector<uint8_t>>(bytes, desc->lpwfxFormat->wBitsPerSample == 8 ? 128 : 0);
  } catch (const std::bad_alloc&) {
    // The voice is not in the mixer yet; RemoveVoice in the destructor erases nothing when the
    // voice is not in the list.
    object->Release();
    return DSERR_OUTOFMEMORY;
  }
  v.format = *desc->lpwfxFormat;
  v.format.cbSize = 0;
  // A trailing partial frame is never played. For example, 1001 bytes with 4-byte frames gives 250
  // frames.
  v.frames = bytes / v.format.nBlockAlign;
  {
    std::lock_guard<std::mutex> guard(core->mixer.Lock());
    // The voice is added only after data, format and frames are set, so Render never sees a
    // half-built voice.
    core->mixer.AddVoice(&v);
  }
  *buffer = object;
  return DS_OK;
}

HRESULT DuplicateSoundBufferObject(const std::shared_ptr<SoundDeviceCore>& core, IDirectSoundBuffer* original,
                                   LPDIRECTSOUNDBUFFER* duplicate) {
  auto* source = static_cast<DirectSoundBufferObject*>(original);
  // Only secondary buffers of the same device can be duplicated.
  if (source->IsPrimary() || source->Core() != core) return DSERR_INVALIDCALL;
  auto* object = new (std::nothrow) DirectSoundBufferObject(core, source->Flags(), source->Bytes());
  if (object == nullptr) return DSERR_OUTOFMEMORY;
  std::lock_guard<std::mutex> guard(core->mixer.Lock());
  // The copy runs under the lock so the source's settings are read consistently. The new voice
  // keeps position 0 and playing false from its defaults.
  SoundVoice& v = object->Voice();
  const SoundVoice& s = source->Voice();
  // Same memory and settings; its own position, stopped.
  v.data = s.data;
  v.format = s.format;
  v.frames = s.frames;
  v.volume = s.volume;
  v.pan = s.pan;
  v.frequency = s.frequency;
  v.gainLeft = s.gainLeft;
  v.gainRight = s.gainRight;
  // Both voices now point at one vector; the shared_ptr keeps it alive until the last of them is
  // destroyed.
  core->mixer.AddVoice(&v);
  *duplicate = object;
  return DS_OK;
}
