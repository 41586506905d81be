// DirectMusic 8, as far as MIDI music needs it: the loader makes segments
// from MIDI files in memory, the performance plays them on a General MIDI
// synthesiser (midi_synth.h) and creates the DirectSound device for the
// caller, and the DirectMusic object lists its one output port.
//
// Segments come only from memory (DMUS_OBJ_MEMORY) and only of class
// CLSID_DirectMusicSegment; what is not a well-formed MIDI file is refused.
// The performance plays one segment at a time. Identifiers are the layer's
// own values.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/dsound/dsound.h"

// These are the class identifiers the three kClass entries in dmusic.cpp register.
// CLSID_DirectMusicSegment is instead the class that GetObject requires in a descriptor.
inline constexpr GUID CLSID_DirectMusic = {0xFECC6F87, 0xED0B, 0x4754, {0xB3, 0x5B, 0xD6, 0x73, 0xB2, 0xF1, 0xD7, 0xD7}};
inline constexpr GUID CLSID_DirectMusicLoader = {0x7A5E9711, 0xAAA3, 0x4372, {0x97, 0xBD, 0xD3, 0x2F, 0xD0, 0xC5, 0x71, 0x2C}};
inline constexpr GUID CLSID_DirectMusicPerformance = {0xB81A89FC, 0x3876, 0x4E18, {0x98, 0xF3, 0x16, 0x8F, 0xC2, 0x7B, 0x51, 0x91}};
inline constexpr GUID CLSID_DirectMusicSegment = {0x6A6BAD1A, 0xFD75, 0x4EC3, {0xB1, 0x89, 0x7B, 0x9A, 0x0E, 0xFD, 0x08, 0x44}};
// These are the interface identifiers the objects' QueryInterface methods offer. IDirectMusic and
// IDirectMusic8 both lead to the same object.
inline constexpr GUID IID_IDirectMusic = {0xFDCFDFB3, 0xEF6C, 0x4433, {0xBA, 0x9D, 0x98, 0x19, 0x1C, 0x51, 0x9F, 0x0C}};
inline constexpr GUID IID_IDirectMusic8 = {0x0A1C3807, 0x4090, 0x4D3B, {0x82, 0x0A, 0xF8, 0xBF, 0x46, 0x67, 0xAD, 0xB1}};
inline constexpr GUID IID_IDirectMusicLoader8 = {0x79ECEAA8, 0x9448, 0x4255, {0xA8, 0x19, 0x85, 0xF9, 0x5E, 0xE1, 0x34, 0x05}};
inline constexpr GUID IID_IDirectMusicPerformance8 = {0xBD0EC74E, 0xFB3C, 0x4E81, {0x8F, 0x46, 0xDF, 0x29, 0x8A, 0x1C, 0xE5, 0xF1}};
inline constexpr GUID IID_IDirectMusicSegment8 = {0xA963DFCC, 0x3675, 0x4835, {0x82, 0x7A, 0xD2, 0xFA, 0xF0, 0x9A, 0x27, 0x91}};
// The only type GetGlobalParam and SetGlobalParam accept; any other type returns E_INVALIDARG.
inline constexpr GUID GUID_PerfMasterVolume = {0xEE45272C, 0x64B6, 0x455C, {0x8F, 0x3B, 0xEC, 0x50, 0x1B, 0xA6, 0xDD, 0x3C}};
// The only type Segment::SetParam accepts; it is acknowledged and changes nothing.
inline constexpr GUID GUID_StandardMIDIFile = {0xC5B4848D, 0x2630, 0x43A2, {0x93, 0x9E, 0x4C, 0xAE, 0x5C, 0x8C, 0x62, 0x4B}};
inline constexpr GUID GUID_DirectMusicAllTypes = {0x8242801D, 0x90F6, 0x42B1, {0xA1, 0xFD, 0xE6, 0xB6, 0x3C, 0xB8, 0x64, 0x1A}};

using MUSIC_TIME = LONG;
using REFERENCE_TIME = LONGLONG;

// GetObject returns this when ParseMidiFile rejects the bytes.
constexpr HRESULT DMUS_E_UNSUPPORTED_STREAM = static_cast<HRESULT>(0x88781181u);
// GetObject returns this when the descriptor lacks DMUS_OBJ_MEMORY.
constexpr HRESULT DMUS_E_LOADER_FAILEDOPEN = static_cast<HRESULT>(0x88782002u);
// The performance's play, stop, status and time methods return this while there is no synthesiser,
// that is, before InitAudio or after CloseDown.
constexpr HRESULT DMUS_E_NOT_INIT = static_cast<HRESULT>(0x88781160u);
// A second InitAudio with no CloseDown in between returns this.
constexpr HRESULT DMUS_E_ALREADY_INITED = static_cast<HRESULT>(0x88781157u);
// InitAudio returns this when the synthesiser cannot be opened.
constexpr HRESULT DMUS_E_NO_AUDIO = static_cast<HRESULT>(0x88781161u);
// GetObject returns this for any class other than a segment, and SetParam returns it for any type
// but GUID_StandardMIDIFile.
constexpr HRESULT DMUS_E_TYPE_UNSUPPORTED = static_cast<HRESULT>(0x88781179u);

// From dwValidData, GetObject reads only DMUS_OBJ_CLASS and DMUS_OBJ_MEMORY and needs both; the
// other bits are ignored.
constexpr DWORD DMUS_OBJ_OBJECT = 0x1;
constexpr DWORD DMUS_OBJ_CLASS = 0x2;
constexpr DWORD DMUS_OBJ_NAME = 0x4;
constexpr DWORD DMUS_OBJ_FILENAME = 0x10;
constexpr DWORD DMUS_OBJ_MEMORY = 0x400;
constexpr DWORD DMUS_OBJ_STREAM = 0x800;

// InitAudio ignores its path type, channel and flag arguments, and everything in DMUS_AUDIOPARAMS
// except dwSize, so these values change nothing.
constexpr DWORD DMUS_APATH_SHARED_STEREOPLUSREVERB = 1;
constexpr DWORD DMUS_AUDIOF_ALL = 0x3F;
constexpr DWORD DMUS_AUDIOPARAMS_FEATURES = 0x1;
constexpr DWORD DMUS_AUDIOPARAMS_VOICES = 0x2;
constexpr DWORD DMUS_AUDIOPARAMS_SAMPLERATE = 0x4;
constexpr DWORD DMUS_AUDIOPARAMS_DEFAULTSYNTH = 0x8;

// PlaySegmentEx ignores its flags, so this value has no effect there.
constexpr DWORD DMUS_SEGF_DEFAULT = 0x40;
// The one repeat value PlaySegmentEx does not turn into repeats plus one; it passes -1 to the
// synthesiser instead.
constexpr DWORD DMUS_SEG_REPEAT_INFINITE = 0xFFFFFFFF;
constexpr DWORD DMUS_PC_INPUTCLASS = 0;
// EnumPort reports its single port as output class.
constexpr DWORD DMUS_PC_OUTPUTCLASS = 1;
// SetGlobalParam clamps the master volume to this range, in hundredths of a decibel: -200 dB to
// +20 dB.
constexpr LONG DMUS_VOLUME_MIN = -20000;
constexpr LONG DMUS_VOLUME_MAX = 2000;
// These are the lengths of the WCHAR arrays in the structures below.
constexpr int DMUS_MAX_DESCRIPTION = 128;
constexpr int DMUS_MAX_NAME = 64;
constexpr int DMUS_MAX_CATEGORY = 64;
constexpr int DMUS_MAX_FILENAME = MAX_PATH;

struct DMUS_VERSION {
  DWORD dwVersionMS;
  DWORD dwVersionLS;
};

// Of these fields, GetObject reads dwSize, dwValidData, guidClass, llMemLength and pbMemData.
struct DMUS_OBJECTDESC {
  DWORD dwSize;  // sizeof(DMUS_OBJECTDESC)
  DWORD dwValidData;
  GUID guidObject;
  GUID guidClass;
  FILETIME ftDate;
  DMUS_VERSION vVersion;
  WCHAR wszName[DMUS_MAX_NAME];
  WCHAR wszCategory[DMUS_MAX_CATEGORY];
  WCHAR wszFileName[DMUS_MAX_FILENAME];
  LONGLONG llMemLength;
  LPBYTE pbMemData;
  IUnknown* pStream;
};

// The loader's description of a MIDI file held in memory, as a segment.
inline DMUS_OBJECTDESC PlatformMusicSegmentDesc(void* bytes, size_t size) {
  // Value-initialising zeroes every field the loader does not read. GetObject copies the bytes, so
  // the buffer need only last for that call, and a size of 0 or above kMaxMidiBytes is refused
  // there.
  DMUS_OBJECTDESC desc{};
  desc.dwSize = sizeof(desc);
  desc.dwValidData = DMUS_OBJ_CLASS | DMUS_OBJ_MEMORY;
  desc.guidClass = CLSID_DirectMusicSegment;
  desc.pbMemData = static_cast<LPBYTE>(bytes);
  desc.llMemLength = static_cast<LONGLONG>(size);
  return desc;
}

// This may be passed as null; if it is given, dwSize must match exactly or InitAudio fails with
// E_INVALIDARG.
struct DMUS_AUDIOPARAMS {
  DWORD dwSize;  // sizeof(DMUS_AUDIOPARAMS)
  BOOL fInitNow;
  DWORD dwValidData;
  DWORD dwFeatures;
  DWORD dwVoices;
  DWORD dwSampleRate;
  CLSID clsidDefaultSynth;
};

// dwSize must be set before calling EnumPort, which then zeroes and fills in the rest.
struct DMUS_PORTCAPS {
  DWORD dwSize;  // sizeof(DMUS_PORTCAPS)
  DWORD dwFlags;
  GUID guidPort;
  DWORD dwClass;
  DWORD dwType;
  DWORD dwMemorySize;
  DWORD dwMaxChannelGroups;
  DWORD dwMaxVoices;
  DWORD dwMaxAudioChannels;
  DWORD dwEffectFlags;
  WCHAR wszDescription[DMUS_MAX_DESCRIPTION];
};

struct IDirectMusic : IUnknown {
  // Port `index`, S_FALSE past the last one.
  virtual HRESULT STDMETHODCALLTYPE EnumPort(DWORD index, DMUS_PORTCAPS* caps) = 0;

 protected:
  // Protected destructors mean objects cannot be deleted through an interface pointer; they end
  // through Release.
  ~IDirectMusic() = default;
};

struct IDirectMusic8 : IDirectMusic {
 protected:
  ~IDirectMusic8() = default;
};

// Download and Unload send nothing anywhere; they only refuse a null target.
struct IDirectMusicSegment8 : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetRepeats(DWORD repeats) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRepeats(DWORD* repeats) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetLength(MUSIC_TIME* length) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetParam(REFGUID type, DWORD group, DWORD index, MUSIC_TIME time, void* data) = 0;
  virtual HRESULT STDMETHODCALLTYPE Download(IUnknown* target) = 0;
  virtual HRESULT STDMETHODCALLTYPE Unload(IUnknown* target) = 0;

 protected:
  ~IDirectMusicSegment8() = default;
};

// A new segment is made on each GetObject, so ClearCache does nothing and ReleaseObjectByUnknown
// only refuses null.
struct IDirectMusicLoader8 : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetObject(DMUS_OBJECTDESC* desc, REFIID iid, void** object) = 0;
  virtual HRESULT STDMETHODCALLTYPE ClearCache(REFGUID klass) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReleaseObjectByUnknown(IUnknown* object) = 0;

 protected:
  ~IDirectMusicLoader8() = default;
};

struct IDirectMusicPerformance8 : IUnknown {
  // Creates the DirectSound device (handed out through `directSound` when
  // asked) and the synthesiser; `music` receives a DirectMusic object.
  virtual HRESULT STDMETHODCALLTYPE InitAudio(IDirectMusic** music, IDirectSound** directSound, HWND window,
                                              DWORD pathType, DWORD channels, DWORD flags,
                                              DMUS_AUDIOPARAMS* params) = 0;
  // Only source is used, and *state is set to null.
  virtual HRESULT STDMETHODCALLTYPE PlaySegmentEx(IUnknown* source, WCHAR* name, IUnknown* transition, DWORD flags,
                                                  LONGLONG startTime, IUnknown** state, IUnknown* from,
                                                  IUnknown* audioPath) = 0;
  // A null object stops whatever is playing, and the stop time and flags are ignored. Stop
  // forwards here.
  virtual HRESULT STDMETHODCALLTYPE StopEx(IUnknown* object, LONGLONG stopTime, DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE Stop(IDirectMusicSegment8* segment, IUnknown* state, MUSIC_TIME time,
                                         DWORD flags) = 0;
  // S_OK while the segment plays, S_FALSE otherwise.
  virtual HRESULT STDMETHODCALLTYPE IsPlaying(IDirectMusicSegment8* segment, IUnknown* state) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME* now, MUSIC_TIME* musicNow) = 0;
  // GUID_PerfMasterVolume: a LONG in hundredths of a decibel.
  virtual HRESULT STDMETHODCALLTYPE GetGlobalParam(REFGUID type, void* data, DWORD size) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetGlobalParam(REFGUID type, void* data, DWORD size) = 0;
  // Releases the synthesiser, the current segment and the device. It may be called more than once,
  // and the destructor calls it too.
  virtual HRESULT STDMETHODCALLTYPE CloseDown() = 0;

 protected:
  ~IDirectMusicPerformance8() = default;
};
