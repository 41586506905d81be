// DirectMusic's loader, segments, performance and port list.
#include "platform/music/dmusic.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "platform/com/com_object.h"
#include "platform/music/midi_file.h"
#include "platform/music/midi_synth.h"

namespace {

// ---- segment ----------------------------------------------------------------

class Segment final : public ComObject<IDirectMusicSegment8> {
 public:
  // The segment takes ownership of the whole file. Smf() points into this copy at info.smfOffset,
  // so that pointer stays valid as long as the segment lives.
  Segment(std::vector<uint8_t> file, const MIDI_FILE_INFO& info) : file_(std::move(file)), info_(info) {}

  // Only IID_IDirectMusicSegment8 is offered. AsSegment relies on this when it casts the result
  // back to Segment.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    return Offer(iid, {IID_IDirectMusicSegment8}, object);
  }
  // Any value is stored, including DMUS_SEG_REPEAT_INFINITE. It takes effect at the next
  // PlaySegmentEx, which turns it into a loop count.
  HRESULT STDMETHODCALLTYPE SetRepeats(DWORD repeats) override {
    repeats_ = repeats;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetRepeats(DWORD* repeats) override {
    if (repeats == nullptr) return E_POINTER;
    *repeats = repeats_;
    return S_OK;
  }
  // The length is in the file's ticks, capped at 0x7FFFFFFF so that it fits the signed MUSIC_TIME.
  HRESULT STDMETHODCALLTYPE GetLength(MUSIC_TIME* length) override {
    if (length == nullptr) return E_POINTER;
    *length = static_cast<MUSIC_TIME>(std::min<uint64_t>(info_.lengthTicks, 0x7FFFFFFF));
    return S_OK;
  }
  // The one parameter the segment takes is the standard-MIDI-file switch,
  // which is how it plays anyway.
  HRESULT STDMETHODCALLTYPE SetParam(REFGUID type, DWORD, DWORD, MUSIC_TIME, void*) override {
    return type == GUID_StandardMIDIFile ? S_OK : DMUS_E_TYPE_UNSUPPORTED;
  }
  // Nothing is sent to the target, here or in Unload; only a null target is refused.
  HRESULT STDMETHODCALLTYPE Download(IUnknown* target) override { return target != nullptr ? S_OK : E_POINTER; }
  HRESULT STDMETHODCALLTYPE Unload(IUnknown* target) override { return target != nullptr ? S_OK : E_POINTER; }

  const uint8_t* Smf() const { return file_.data() + info_.smfOffset; }
  size_t SmfSize() const { return info_.smfSize; }
  DWORD Repeats() const { return repeats_; }
  uint64_t EndTick() const { return info_.lengthTicks; }

 private:
  std::vector<uint8_t> file_;
  MIDI_FILE_INFO info_;
  DWORD repeats_ = 0;
};

// Our segments are the only objects with this interface.
Segment* AsSegment(IUnknown* object) {
  if (object == nullptr) return nullptr;
  IDirectMusicSegment8* segment = nullptr;
  // A failed query means the object is not one of these segments, so the caller gets null and
  // treats the source as invalid.
  if (FAILED(object->QueryInterface(IID_IDirectMusicSegment8, reinterpret_cast<void**>(&segment)))) return nullptr;
  segment->Release();  // the caller holds the object
  return static_cast<Segment*>(segment);
}

// ---- loader -----------------------------------------------------------------

class Loader final : public ComObject<IDirectMusicLoader8> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    return Offer(iid, {IID_IDirectMusicLoader8}, object);
  }

  // Checks run in this order: output pointer, descriptor size, class, memory source, then byte
  // range. A failure at any of these leaves *object null.
  HRESULT STDMETHODCALLTYPE GetObject(DMUS_OBJECTDESC* desc, REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (desc == nullptr || desc->dwSize != sizeof(DMUS_OBJECTDESC)) return E_INVALIDARG;
    if (!(desc->dwValidData & DMUS_OBJ_CLASS) || !(desc->guidClass == CLSID_DirectMusicSegment)) {
      return DMUS_E_TYPE_UNSUPPORTED;
    }
    // Only segments held in memory: files and streams are not offered.
    if (!(desc->dwValidData & DMUS_OBJ_MEMORY)) return DMUS_E_LOADER_FAILEDOPEN;
    // A length that is not positive, or is above kMaxMidiBytes, is refused before anything is
    // copied, so the size_t conversion below never sees a negative or oversized value.
    if (desc->pbMemData == nullptr || desc->llMemLength <= 0 ||
        static_cast<uint64_t>(desc->llMemLength) > kMaxMidiBytes) {
      return E_INVALIDARG;
    }
    size_t size = static_cast<size_t>(desc->llMemLength);
    MIDI_FILE_INFO info;
    // Bytes that ParseMidiFile rejects never become a segment. On success, info records where the
    // SMF data sits and its length in ticks.
    if (!ParseMidiFile(desc->pbMemData, size, &info)) return DMUS_E_UNSUPPORTED_STREAM;
    // The caller's buffer is copied into the segment, so the caller may free it once GetObject
    // returns.
    auto* segment = new (std::nothrow)
        Segment(std::vector<uint8_t>(desc->pbMemData, desc->pbMemData + size), info);
    if (segment == nullptr) return E_OUTOFMEMORY;
    // Release follows the query, so the reference QueryInterface handed out is the one left
    // holding the segment.
    HRESULT hr = segment->QueryInterface(iid, object);
    segment->Release();
    return hr;
  }

  // Nothing is cached: every GetObject makes a new segment.
  HRESULT STDMETHODCALLTYPE ClearCache(REFGUID) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ReleaseObjectByUnknown(IUnknown* object) override {
    return object != nullptr ? S_OK : E_POINTER;
  }
};

// ---- the DirectMusic object: its port list ----------------------------------

class DirectMusicObject final : public ComObject<IDirectMusic8> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    return Offer(iid, {IID_IDirectMusic, IID_IDirectMusic8}, object);
  }

  // The size check comes before the index check, so a wrong dwSize fails even past the end. Index
  // 0 is the one output port; any higher index gives S_FALSE, which ends an enumeration loop.
  HRESULT STDMETHODCALLTYPE EnumPort(DWORD index, DMUS_PORTCAPS* caps) override {
    if (caps == nullptr) return E_POINTER;
    if (caps->dwSize != sizeof(DMUS_PORTCAPS)) return E_INVALIDARG;
    if (index > 0) return S_FALSE;
    // Zeroing first leaves every field not set below, such as dwFlags and guidPort, at zero.
    std::memset(caps, 0, sizeof(*caps));
    caps->dwSize = sizeof(*caps);
    caps->dwClass = DMUS_PC_OUTPUTCLASS;
    caps->dwMaxChannelGroups = 1;
    caps->dwMaxVoices = 256;
    caps->dwMaxAudioChannels = 2;
    const char16_t name[] = u"Software Synthesizer (FluidSynth)";
    // sizeof(name) includes the terminating zero, 34 UTF-16 units in all, which fits well inside
    // the 128 of wszDescription.
    std::memcpy(caps->wszDescription, name, sizeof(name));
    return S_OK;
  }
};

// ---- performance ------------------------------------------------------------

class Performance final : public ComObject<IDirectMusicPerformance8> {
 public:
  ~Performance() override { CloseDown(); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    return Offer(iid, {IID_IDirectMusicPerformance8}, object);
  }

  // The whole set-up runs under the lock. A non-null synth_ is what marks the performance as
  // initialised, so a second call fails until CloseDown clears it. pathType, channels and flags
  // are ignored, and of params only dwSize is checked.
  HRESULT STDMETHODCALLTYPE InitAudio(IDirectMusic** music, IDirectSound** directSound, HWND window, DWORD,
                                      DWORD, DWORD, DMUS_AUDIOPARAMS* params) override {
    std::lock_guard<std::mutex> guard(lock_);
    if (synth_) return DMUS_E_ALREADY_INITED;
    if (params != nullptr && params->dwSize != sizeof(DMUS_AUDIOPARAMS)) return E_INVALIDARG;
    IDirectSound8* ds = nullptr;
    // A device the caller passes in gets an extra reference, which CloseDown releases. Otherwise a
    // new device is created and set to priority level on window, and the result of that call is
    // ignored.
    if (directSound != nullptr && *directSound != nullptr) {
      ds = static_cast<IDirectSound8*>(*directSound);
      ds->AddRef();
    } else {
      HRESULT hr = DirectSoundCreate8(nullptr, &ds, nullptr);
      if (FAILED(hr)) return hr;
      ds->SetCooperativeLevel(window, DSSCL_PRIORITY);
    }
    // If the synthesiser cannot be opened, the device reference taken above is dropped and the
    // performance stays uninitialised.
    std::unique_ptr<MidiSynth> synth = MidiSynth::Open();
    if (!synth) {
      ds->Release();
      return DMUS_E_NO_AUDIO;
    }
    if (music != nullptr) {
      auto* object = new (std::nothrow) DirectMusicObject();
      if (object == nullptr) {
        ds->Release();
        return E_OUTOFMEMORY;
      }
      *music = object;
    }
    // A caller whose slot was empty gets its own reference to the new device, while the
    // performance keeps the reference it got at creation.
    if (directSound != nullptr && *directSound == nullptr) {
      ds->AddRef();
      *directSound = ds;
    }
    directSound_ = ds;
    synth_ = std::move(synth);
    // A volume set before InitAudio is applied here, and GetTime then counts from the moment
    // start_ is set.
    synth_->SetGain(GainOf(masterVolume_));
    start_ = std::chrono::steady_clock::now();
    return S_OK;
  }

  // Only the source segment is used; name, transition, flags, start time, from and audio path are
  // ignored. *state is always null.
  HRESULT STDMETHODCALLTYPE PlaySegmentEx(IUnknown* source, WCHAR*, IUnknown*, DWORD, LONGLONG, IUnknown** state,
                                          IUnknown*, IUnknown*) override {
    if (state != nullptr) *state = nullptr;
    Segment* segment = AsSegment(source);
    if (segment == nullptr) return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(lock_);
    if (!synth_) return DMUS_E_NOT_INIT;
    // Repeats become a play count: 0 gives 1, 2 gives 3, and DMUS_SEG_REPEAT_INFINITE gives -1.
    // The cap at 0x7FFFFFFE keeps the +1 within int, so the largest count is 0x7FFFFFFF.
    int loops = segment->Repeats() == DMUS_SEG_REPEAT_INFINITE ? -1 : static_cast<int>(std::min<DWORD>(segment->Repeats(), 0x7FFFFFFE)) + 1;
    if (!synth_->Play(segment->Smf(), segment->SmfSize(), 0, loops, segment->EndTick())) return E_FAIL;
    // If Play has failed, the previous segment stays current. Taking the reference before
    // releasing the old one keeps a segment alive when it is played again.
    segment->AddRef();
    if (current_ != nullptr) current_->Release();
    current_ = segment;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE StopEx(IUnknown* object, LONGLONG, DWORD) override {
    std::lock_guard<std::mutex> guard(lock_);
    if (!synth_) return DMUS_E_NOT_INIT;
    // A null object stops whatever is playing; a segment stops playback only if it is the current
    // one. Stop time and flags are ignored, and current_ is kept after stopping.
    if (object == nullptr || AsSegment(object) == current_) synth_->Stop();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Stop(IDirectMusicSegment8* segment, IUnknown*, MUSIC_TIME, DWORD) override {
    return StopEx(segment, 0, 0);
  }

  // A named segment that is not the current one reports S_FALSE. Otherwise S_OK needs both a
  // current segment and a synthesiser that reports it is playing.
  HRESULT STDMETHODCALLTYPE IsPlaying(IDirectMusicSegment8* segment, IUnknown*) override {
    std::lock_guard<std::mutex> guard(lock_);
    if (!synth_) return DMUS_E_NOT_INIT;
    if (segment != nullptr && AsSegment(segment) != current_) return S_FALSE;
    return current_ != nullptr && synth_->Playing() ? S_OK : S_FALSE;
  }

  // Both values count from InitAudio. After 1.5 s, for example, *now is 15,000,000 and *musicNow
  // is 1500.
  HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME* now, MUSIC_TIME* musicNow) override {
    std::lock_guard<std::mutex> guard(lock_);
    if (!synth_) return DMUS_E_NOT_INIT;
    auto elapsed = std::chrono::steady_clock::now() - start_;
    // Reference time counts 100 ns units; music time, here, milliseconds.
    if (now != nullptr) *now = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count() / 100;
    if (musicNow != nullptr) {
      *musicNow = static_cast<MUSIC_TIME>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    }
    return S_OK;
  }

  // This also works before InitAudio, reporting the stored volume, which is 0 until one is set.
  HRESULT STDMETHODCALLTYPE GetGlobalParam(REFGUID type, void* data, DWORD size) override {
    if (data == nullptr) return E_POINTER;
    if (!(type == GUID_PerfMasterVolume) || size != sizeof(LONG)) return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(lock_);
    std::memcpy(data, &masterVolume_, sizeof(LONG));
    return S_OK;
  }

  // data is copied with memcpy rather than dereferenced, so it need not be aligned for LONG.
  // Out-of-range values are clamped; for example, -30000 is stored as -20000.
  HRESULT STDMETHODCALLTYPE SetGlobalParam(REFGUID type, void* data, DWORD size) override {
    if (data == nullptr) return E_POINTER;
    if (!(type == GUID_PerfMasterVolume) || size != sizeof(LONG)) return E_INVALIDARG;
    LONG volume = 0;
    std::memcpy(&volume, data, sizeof(LONG));
    std::lock_guard<std::mutex> guard(lock_);
    masterVolume_ = std::clamp(volume, DMUS_VOLUME_MIN, DMUS_VOLUME_MAX);
    if (synth_) synth_->SetGain(GainOf(masterVolume_));
    return S_OK;
  }

  // The synthesiser is moved out under the lock and destroyed when this function returns, after
  // the lock is released. Each pointer is nulled after its release, so a second call, as from the
  // destructor, finds nothing left to free.
  HRESULT STDMETHODCALLTYPE CloseDown() override {
    std::unique_ptr<MidiSynth> synth;
    {
      std::lock_guard<std::mutex> guard(lock_);
      synth = std::move(synth_);
      if (current_ != nullptr) current_->Release();
      current_ = nullptr;
      if (directSound_ != nullptr) directSound_->Release();
      directSound_ = nullptr;
    }
    return S_OK;
  }

 private:
  // Converts hundredths of a decibel to a linear factor, 10^(v/2000): 0 gives 1.0, -2000 gives
  // 0.1, 2000 gives 10, and the floor of -20000 gives 1e-10.
  static float GainOf(LONG hundredthsOfDb) { return static_cast<float>(std::pow(10.0, hundredthsOfDb / 2000.0)); }

  std::mutex lock_;
  // This is null before InitAudio and after CloseDown, and the methods that need it then return
  // DMUS_E_NOT_INIT.
  std::unique_ptr<MidiSynth> synth_;
  IDirectSound8* directSound_ = nullptr;
  Segment* current_ = nullptr;  // counted
  LONG masterVolume_ = 0;
  std::chrono::steady_clock::time_point start_;
};

// Factory behind the three class entries below: it creates T, answers the requested interface and
// then drops its own reference.
template <typename T>
HRESULT Create(REFIID iid, void** object) {
  auto* made = new (std::nothrow) T();
  if (made == nullptr) return E_OUTOFMEMORY;
  HRESULT hr = made->QueryInterface(iid, object);
  made->Release();
  return hr;
}

}  // namespace

// Ties each class identifier to a name and to the factory that makes its object.
extern const PLATFORM_COM_CLASS kClassDirectMusic = {&CLSID_DirectMusic, "DirectMusic", &Create<DirectMusicObject>};
extern const PLATFORM_COM_CLASS kClassDirectMusicLoader = {&CLSID_DirectMusicLoader, "DirectMusicLoader",
                                                           &Create<Loader>};
extern const PLATFORM_COM_CLASS kClassDirectMusicPerformance = {&CLSID_DirectMusicPerformance,
                                                                "DirectMusicPerformance", &Create<Performance>};
