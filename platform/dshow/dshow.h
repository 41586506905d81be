// DirectShow: the interfaces, media types and result codes of filter graphs,
// as the runtime's MP3 decoding graph and its movie graph use them.
//
// The graph manager (CLSID_FilterGraph), the null renderer
// (CLSID_NullRenderer), an audio renderer that plays PCM through the sound
// output (CLSID_AudioRenderer), an MPEG audio decoder filter
// (CLSID_Mp3DecoderFilter, over libmpg123) and a movie file source
// (CLSID_MediaFileSource, over FFmpeg: demuxing and decoding to video frames
// and PCM) come from
// CoCreateInstance; the base classes that filters of the caller's own are
// built on, renderers among them, are in base_classes.h. Identifiers are
// the layer's own values, except the four-character video subtypes, which
// carry their code in the usual pattern.
#pragma once

#include "platform/base/wave_format.h"
#include "platform/base/wintypes.h"
#include "platform/gdi/dib.h"

using REFERENCE_TIME = LONGLONG;

// Packs four characters into a DWORD with the first in the lowest byte, so 'Y','V','1','2' gives
// 0x32315659. Each char passes through uint8_t first, so a char with its top bit set cannot
// sign-extend into the higher bytes.
constexpr DWORD MAKEFOURCC_DSHOW(char a, char b, char c, char d) {
  return static_cast<DWORD>(static_cast<uint8_t>(a)) | (static_cast<DWORD>(static_cast<uint8_t>(b)) << 8) |
         (static_cast<DWORD>(static_cast<uint8_t>(c)) << 16) | (static_cast<DWORD>(static_cast<uint8_t>(d)) << 24);
}
using OAEVENT = LONG_PTR;
using OAFilterState = LONG;

inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
// Major types, subtypes and format types are plain GUID values for the majortype, subtype and
// formattype fields of AM_MEDIA_TYPE, and are compared by value.
inline constexpr GUID MEDIATYPE_Stream = {0x1CD90DD1, 0xAD0A, 0x4C00, {0xA0, 0x4C, 0xFF, 0x23, 0x02, 0x84, 0x13, 0xCB}};
inline constexpr GUID MEDIATYPE_Audio = {0x823FA722, 0x0138, 0x4CD4, {0x86, 0x96, 0x52, 0x65, 0x5B, 0x96, 0xF7, 0x3C}};
inline constexpr GUID MEDIASUBTYPE_MPEG1Audio = {0x67F0E03F, 0x1DA8, 0x44FA, {0xBD, 0x44, 0x5B, 0xD5, 0xD4, 0x41, 0x95, 0x59}};
inline constexpr GUID MEDIASUBTYPE_MP3 = {0x38159234, 0xF321, 0x4ABE, {0xB6, 0x62, 0xB3, 0x03, 0xED, 0x8E, 0x5E, 0x48}};
inline constexpr GUID MEDIASUBTYPE_PCM = {0x52AEF4B1, 0x94B4, 0x451E, {0x89, 0x84, 0xA7, 0x86, 0xA4, 0x4B, 0x83, 0x0E}};
// Names a format block holding a WAVEFORMATEX from wave_format.h, as FORMAT_VideoInfo names a
// VIDEOINFOHEADER.
inline constexpr GUID FORMAT_WaveFormatEx = {0x5141AFA1, 0x2DF6, 0x4CDE, {0xBD, 0x42, 0x2E, 0x3D, 0x4C, 0xA6, 0x35, 0xE2}};
inline constexpr GUID MEDIATYPE_Video = {0x46F7C9EA, 0xB38C, 0xF45A, {0x7A, 0xD9, 0x8A, 0x70, 0xA6, 0x03, 0xE9, 0xE1}};
inline constexpr GUID FORMAT_VideoInfo = {0x12EE52D2, 0x3247, 0x7961, {0x49, 0x35, 0xB6, 0x75, 0xF5, 0x01, 0x08, 0x41}};
inline constexpr GUID MEDIASUBTYPE_RGB24 = {0x8A20D9BF, 0xD302, 0x88E7, {0x41, 0x20, 0xAC, 0x15, 0x10, 0xBC, 0x09, 0xC5}};
inline constexpr GUID MEDIASUBTYPE_RGB32 = {0xD58AF959, 0x5F53, 0xF301, {0x40, 0xBE, 0xE3, 0x85, 0x55, 0x43, 0xDB, 0x2B}};
// A video subtype named by its four-character code.
constexpr GUID FourCCSubtype(char a, char b, char c, char d) {
  // Only Data1 varies, and it holds the code from MAKEFOURCC_DSHOW. The other fields are fixed, so
  // two four-character subtypes are equal exactly when their codes are. Being constexpr, the
  // constants below are built at compile time.
  return GUID{MAKEFOURCC_DSHOW(a, b, c, d), 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}
inline constexpr GUID MEDIASUBTYPE_YV12 = FourCCSubtype('Y', 'V', '1', '2');
inline constexpr GUID MEDIASUBTYPE_NV12 = FourCCSubtype('N', 'V', '1', '2');
inline constexpr GUID MEDIASUBTYPE_NV11 = FourCCSubtype('N', 'V', '1', '1');
inline constexpr GUID MEDIASUBTYPE_YUY2 = FourCCSubtype('Y', 'U', 'Y', '2');
inline constexpr GUID MEDIASUBTYPE_UYVY = FourCCSubtype('U', 'Y', 'V', 'Y');
inline constexpr GUID MEDIASUBTYPE_YVYU = FourCCSubtype('Y', 'V', 'Y', 'U');
// Positions in this format are 100-ns units, the units IMediaSeeking and REFERENCE_TIME use.
inline constexpr GUID TIME_FORMAT_MEDIA_TIME = {0xA3377235, 0xEAF5, 0xC04F, {0xBA, 0xD0, 0x23, 0x41, 0x12, 0x43, 0x27, 0xD2}};
inline constexpr GUID CLSID_MediaFileSource = {0x9C5D1EDB, 0x1427, 0xC9D4, {0xA7, 0x7B, 0xF5, 0x31, 0x92, 0xB0, 0x07, 0xDA}};
inline constexpr GUID IID_IMediaSeeking = {0x3F725D53, 0x2EEF, 0x070E, {0x67, 0x24, 0x90, 0xE5, 0xD0, 0x9B, 0x0B, 0xF1}};
inline constexpr GUID IID_IBasicAudio = {0xD2437577, 0x7DBD, 0x48A3, {0x3D, 0x65, 0x7B, 0x91, 0xE8, 0xE0, 0xE2, 0x37}};
inline constexpr GUID FORMAT_None = {0x15C77D3F, 0x5FEE, 0x424F, {0xA4, 0x6E, 0x66, 0x0E, 0xE7, 0xF9, 0x73, 0x87}};
inline constexpr GUID CLSID_FilterGraph = {0xBFCBE48B, 0xA204, 0x4319, {0xAB, 0x73, 0xCE, 0x73, 0xEF, 0xA9, 0x8C, 0xDF}};
inline constexpr GUID CLSID_AudioRenderer = {0x3B1E7C52, 0x8D4A, 0x4F61, {0x9E, 0x27, 0xC5, 0x0B, 0x71, 0xA4, 0x3D, 0x88}};
inline constexpr GUID CLSID_NullRenderer = {0xD42300A8, 0xDA6A, 0x4FE4, {0x84, 0x4C, 0xD8, 0x79, 0x5C, 0xB7, 0xFC, 0xE6}};
inline constexpr GUID CLSID_MemoryAllocator = {0xD53271B2, 0x9454, 0x490F, {0xB0, 0xC4, 0x77, 0xB4, 0x1E, 0x3C, 0x17, 0xDC}};
inline constexpr GUID CLSID_Mp3DecoderFilter = {0xAFF28135, 0x6E8F, 0x4E72, {0x9D, 0x7C, 0xFE, 0x92, 0x01, 0x7C, 0x6E, 0x75}};
// Interface identifiers are passed to QueryInterface to ask an object for the matching interface
// declared below.
inline constexpr GUID IID_IPersist = {0xC924DDB6, 0x8F3F, 0x4442, {0xBA, 0x44, 0x87, 0x4D, 0x42, 0x16, 0x6E, 0x10}};
inline constexpr GUID IID_IMediaFilter = {0xEF794DCA, 0xEA58, 0x473D, {0x8D, 0xB6, 0x42, 0x71, 0x89, 0x5C, 0xE9, 0x0A}};
inline constexpr GUID IID_IBaseFilter = {0x502B5100, 0xA5DA, 0x4E3A, {0x90, 0x0B, 0x52, 0x83, 0xB5, 0x46, 0x8A, 0x5F}};
inline constexpr GUID IID_IPin = {0x78838A6E, 0x693B, 0x472E, {0xA8, 0x62, 0xD4, 0xE9, 0xEE, 0xE8, 0x55, 0xE8}};
inline constexpr GUID IID_IEnumPins = {0xA2C817A6, 0xBF6A, 0x4876, {0xA7, 0xE3, 0x14, 0x73, 0x0F, 0xBE, 0x4A, 0x02}};
inline constexpr GUID IID_IEnumMediaTypes = {0xFC9F3893, 0x22C3, 0x4ADB, {0x9D, 0xD2, 0xA6, 0x09, 0x54, 0x7F, 0x08, 0x76}};
inline constexpr GUID IID_IEnumFilters = {0xB0E1D92C, 0x7F4F, 0x4F79, {0x8D, 0x96, 0xE6, 0x81, 0x76, 0x27, 0x84, 0x3C}};
inline constexpr GUID IID_IMemAllocator = {0xE39E7814, 0x7371, 0x477D, {0xAB, 0xA3, 0xAD, 0xC5, 0xB3, 0x21, 0xF8, 0xFD}};
inline constexpr GUID IID_IMediaSample = {0x1DE3780B, 0xB353, 0x43DC, {0xBE, 0x29, 0x30, 0xB8, 0xAB, 0xC3, 0x5B, 0x66}};
inline constexpr GUID IID_IMemInputPin = {0x5CB95191, 0xBE23, 0x4B66, {0xA7, 0x26, 0x84, 0x8F, 0xCB, 0xA4, 0xBE, 0x2D}};
inline constexpr GUID IID_IAsyncReader = {0x2440DFFB, 0xF596, 0x452A, {0xAA, 0x0B, 0x9C, 0xF4, 0x89, 0x74, 0x97, 0xA5}};
inline constexpr GUID IID_IFilterGraph = {0xD53C14E8, 0x1AAA, 0x477F, {0xB6, 0x5E, 0x1D, 0x0F, 0x96, 0x0B, 0xA8, 0xA4}};
inline constexpr GUID IID_IGraphBuilder = {0xFCA12248, 0x6F31, 0x4EB3, {0xA3, 0xCA, 0x17, 0xDE, 0x25, 0x3E, 0x2E, 0x45}};
inline constexpr GUID IID_IMediaControl = {0x8B143A00, 0xEE92, 0x4925, {0x9E, 0x8D, 0xEC, 0x56, 0xE3, 0x08, 0x52, 0xE3}};
inline constexpr GUID IID_IMediaEvent = {0xBB2FF80B, 0x01E4, 0x428F, {0xA1, 0x4B, 0xCC, 0x00, 0x7E, 0xAB, 0xD9, 0x2E}};
inline constexpr GUID IID_IMediaEventSink = {0x0808F4C3, 0x157E, 0x4FA2, {0xBB, 0xD5, 0x5D, 0x29, 0x7D, 0x74, 0x1B, 0x13}};
inline constexpr GUID IID_IReferenceClock = {0x8245226D, 0xFE42, 0x4DF6, {0x8A, 0x5E, 0x66, 0xC0, 0x56, 0xA6, 0x96, 0xE7}};

// Result codes.
constexpr HRESULT VFW_S_NO_MORE_ITEMS = 0x00040103;
// Like VFW_S_NO_MORE_ITEMS, these have the severity bit clear, so SUCCEEDED counts them as
// success. Code that needs the plain result compares with S_OK, as the renderer's input pin does
// before rendering. VFW_S_STATE_INTERMEDIATE is a GetState answer when the state change has not
// finished.
constexpr HRESULT VFW_S_STATE_INTERMEDIATE = 0x00040237;
constexpr HRESULT VFW_S_DUPLICATE_NAME = 0x0004022D;
// Failure codes are written unsigned with the top bit set and cast to HRESULT, so as signed values
// they are negative, which is what FAILED tests.
constexpr HRESULT VFW_E_INVALIDMEDIATYPE = static_cast<HRESULT>(0x80040200u);
constexpr HRESULT VFW_E_ENUM_OUT_OF_SYNC = static_cast<HRESULT>(0x80040203u);
constexpr HRESULT VFW_E_ALREADY_CONNECTED = static_cast<HRESULT>(0x80040204u);
constexpr HRESULT VFW_E_NO_ACCEPTABLE_TYPES = static_cast<HRESULT>(0x80040207u);
constexpr HRESULT VFW_E_INVALID_DIRECTION = static_cast<HRESULT>(0x80040208u);
constexpr HRESULT VFW_E_NOT_CONNECTED = static_cast<HRESULT>(0x80040209u);
constexpr HRESULT VFW_E_NO_ALLOCATOR = static_cast<HRESULT>(0x8004020Au);
constexpr HRESULT VFW_E_BUFFER_OVERFLOW = static_cast<HRESULT>(0x8004020Du);
constexpr HRESULT VFW_E_BADALIGN = static_cast<HRESULT>(0x8004020Eu);
constexpr HRESULT VFW_E_ALREADY_COMMITTED = static_cast<HRESULT>(0x8004020Fu);
constexpr HRESULT VFW_E_BUFFERS_OUTSTANDING = static_cast<HRESULT>(0x80040210u);
constexpr HRESULT VFW_E_NOT_COMMITTED = static_cast<HRESULT>(0x80040211u);
constexpr HRESULT VFW_E_SIZENOTSET = static_cast<HRESULT>(0x80040212u);
constexpr HRESULT VFW_E_NOT_FOUND = static_cast<HRESULT>(0x80040216u);
constexpr HRESULT VFW_E_CANNOT_CONNECT = static_cast<HRESULT>(0x80040217u);
constexpr HRESULT VFW_E_CANNOT_RENDER = static_cast<HRESULT>(0x80040218u);
constexpr HRESULT VFW_E_NO_TRANSPORT = static_cast<HRESULT>(0x80040220u);
constexpr HRESULT VFW_E_NOT_STOPPED = static_cast<HRESULT>(0x80040224u);
constexpr HRESULT VFW_E_WRONG_STATE = static_cast<HRESULT>(0x80040227u);
constexpr HRESULT VFW_E_TYPE_NOT_ACCEPTED = static_cast<HRESULT>(0x8004022Au);
constexpr HRESULT VFW_E_TIMEOUT = static_cast<HRESULT>(0x8004022Eu);
// The renderer treats any failed GetTime, this code included, as a sample without times and draws
// it at once.
constexpr HRESULT VFW_E_SAMPLE_TIME_NOT_SET = static_cast<HRESULT>(0x80040249u);
constexpr HRESULT VFW_E_INVALID_FILE_FORMAT = static_cast<HRESULT>(0x8004022Fu);
constexpr HRESULT VFW_E_NO_AUDIO_HARDWARE = static_cast<HRESULT>(0x80040256u);

// Graph events.
constexpr LONG EC_COMPLETE = 0x01;
// Like EC_COMPLETE, these are event codes for IMediaEventSink::Notify. The renderer raises
// EC_COMPLETE with S_OK and 0 once its stream has ended while running.
constexpr LONG EC_USERABORT = 0x02;
constexpr LONG EC_ERRORABORT = 0x03;

enum PIN_DIRECTION { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 };
// The renderer mirrors these states in its own waiting state and compares them only for equality.
enum FILTER_STATE { State_Stopped = 0, State_Paused = 1, State_Running = 2 };

// Lengths in WCHARs of the name arrays in PIN_INFO and FILTER_INFO. The terminating zero is
// included, so a name holds at most 127 characters.
constexpr int MAX_PIN_NAME = 128;
constexpr int MAX_FILTER_NAME = 128;

// Assigning one AM_MEDIA_TYPE to another copies the pbFormat pointer, not the block. Only one of
// the two copies may then free it.
struct AM_MEDIA_TYPE {
  GUID majortype;
  GUID subtype;
  // When samples have a fixed size, lSampleSize gives that size in bytes.
  BOOL bFixedSizeSamples;
  BOOL bTemporalCompression;
  ULONG lSampleSize;
  // formattype chooses the layout of the block at pbFormat, and cbFormat must cover that whole
  // structure.
  GUID formattype;
  IUnknown* pUnk;
  ULONG cbFormat;
  BYTE* pbFormat;  // CoTaskMemAlloc'ed, cbFormat bytes
};

// The format block of FORMAT_VideoInfo.
struct VIDEOINFOHEADER {
  RECT rcSource;
  RECT rcTarget;
  DWORD dwBitRate;
  DWORD dwBitErrorRate;
  // Frame duration in 100-ns units; 25 frames per second gives 10,000,000 / 25 = 400,000.
  REFERENCE_TIME AvgTimePerFrame;
  BITMAPINFOHEADER bmiHeader;  // a negative height: rows top-down
};

struct ALLOCATOR_PROPERTIES {
  // cBuffers buffers of cbBuffer bytes each, aligned to cbAlign, with cbPrefix bytes reserved
  // before each buffer's data.
  LONG cBuffers;
  LONG cbBuffer;
  LONG cbAlign;
  LONG cbPrefix;
};

struct IBaseFilter;
struct IFilterGraph;

// A graph's clock. Graphs here run without one unless a caller sets it, and
// the layer's filters never wait on it.
struct IReferenceClock : IUnknown {
  // Returns time in 100-ns units. The renderer compares it with the run start plus a sample's
  // start and rereads it at most every 10 ms while it waits.
  virtual HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME* time) = 0;

 protected:
  // The protected destructor keeps callers from deleting an object through an interface pointer;
  // objects end through Release.
  ~IReferenceClock() = default;
};

struct PIN_INFO {
  IBaseFilter* pFilter;  // with a reference
  PIN_DIRECTION dir;
  WCHAR achName[MAX_PIN_NAME];
};

struct FILTER_INFO {
  WCHAR achName[MAX_FILTER_NAME];
  IFilterGraph* pGraph;  // with a reference
};

// Media type helpers: the format block is task memory.
void FreeMediaType(AM_MEDIA_TYPE& type);
void DeleteMediaType(AM_MEDIA_TYPE* type);
HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source);
AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* source);

struct IEnumMediaTypes : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) = 0;
  virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
  virtual HRESULT STDMETHODCALLTYPE Clone(IEnumMediaTypes** clone) = 0;

 protected:
  ~IEnumMediaTypes() = default;
};

struct IPin : IUnknown {
  // Connect is called on the output pin, which hands the connection to receivePin through
  // ReceiveConnection.
  virtual HRESULT STDMETHODCALLTYPE Connect(IPin* receivePin, const AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT STDMETHODCALLTYPE Disconnect() = 0;
  virtual HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** pin) = 0;
  virtual HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO* info) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* direction) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryId(LPWSTR* id) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes** types) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin** pins, ULONG* count) = 0;
  // On a renderer's input pin these reach CBaseRenderer. EndOfStream reports or defers the end,
  // and BeginFlush wakes a Receive that is blocked waiting for its sample's time.
  virtual HRESULT STDMETHODCALLTYPE EndOfStream() = 0;
  virtual HRESULT STDMETHODCALLTYPE BeginFlush() = 0;
  virtual HRESULT STDMETHODCALLTYPE EndFlush() = 0;
  // start and stop are in 100-ns units, and rate scales playback speed.
  virtual HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) = 0;

 protected:
  ~IPin() = default;
};

struct IEnumPins : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, IPin** pins, ULONG* fetched) = 0;
  virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
  virtual HRESULT STDMETHODCALLTYPE Clone(IEnumPins** clone) = 0;

 protected:
  ~IEnumPins() = default;
};

struct IPersist : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) = 0;

 protected:
  ~IPersist() = default;
};

struct IMediaFilter : IPersist {
  virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
  virtual HRESULT STDMETHODCALLTYPE Pause() = 0;
  // start is the clock time at which stream time zero falls. The renderer adds it to each sample's
  // start time to get the moment the sample is due.
  virtual HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME start) = 0;
  // Waits up to timeoutMs for a state change to finish before answering.
  virtual HRESULT STDMETHODCALLTYPE GetState(DWORD timeoutMs, FILTER_STATE* state) = 0;
  // With no clock set, the renderer draws each sample as soon as it is received, because the
  // missing clock reads as a negative time.
  virtual HRESULT STDMETHODCALLTYPE SetSyncSource(IReferenceClock* clock) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSyncSource(IReferenceClock** clock) = 0;

 protected:
  ~IMediaFilter() = default;
};

struct IBaseFilter : IMediaFilter {
  virtual HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins** pins) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR id, IPin** pin) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO* info) = 0;
  virtual HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR* info) = 0;

 protected:
  ~IBaseFilter() = default;
};

struct IEnumFilters : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, IBaseFilter** filters, ULONG* fetched) = 0;
  virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
  virtual HRESULT STDMETHODCALLTYPE Clone(IEnumFilters** clone) = 0;

 protected:
  ~IEnumFilters() = default;
};

struct IMediaSample : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetPointer(BYTE** buffer) = 0;
  // GetSize is the buffer's capacity, while GetActualDataLength is how many bytes of it hold valid
  // data.
  virtual LONG STDMETHODCALLTYPE GetSize() = 0;
  // Times are stream times in 100-ns units. If this call fails, the renderer treats the sample as
  // untimed.
  virtual HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsSyncPoint() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSyncPoint(BOOL sync) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsPreroll() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPreroll(BOOL preroll) = 0;
  virtual LONG STDMETHODCALLTYPE GetActualDataLength() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetActualDataLength(LONG length) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMediaType(AM_MEDIA_TYPE** type) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetMediaType(AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsDiscontinuity() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDiscontinuity(BOOL discontinuity) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMediaTime(LONGLONG* start, LONGLONG* end) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetMediaTime(LONGLONG* start, LONGLONG* end) = 0;

 protected:
  ~IMediaSample() = default;
};

// GetBuffer flags.
constexpr DWORD AM_GBF_PREVFRAMESKIPPED = 1;
constexpr DWORD AM_GBF_NOTASYNCPOINT = 2;
constexpr DWORD AM_GBF_NOWAIT = 4;

// Properties are set before Commit, and GetBuffer hands out samples only while the allocator is
// committed.
struct IMemAllocator : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetProperties(ALLOCATOR_PROPERTIES* properties) = 0;
  virtual HRESULT STDMETHODCALLTYPE Commit() = 0;
  virtual HRESULT STDMETHODCALLTYPE Decommit() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* end,
                                              DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReleaseBuffer(IMediaSample* sample) = 0;

 protected:
  ~IMemAllocator() = default;
};

struct IMemInputPin : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator** allocator) = 0;
  virtual HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetAllocatorRequirements(ALLOCATOR_PROPERTIES* properties) = 0;
  // A renderer answers S_FALSE when it is stopped or flushing, and the sample is then not drawn.
  virtual HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) = 0;
  // A renderer's Receive blocks until the sample's presentation time, or until a stop or flush
  // wakes it.
  virtual HRESULT STDMETHODCALLTYPE ReceiveCanBlock() = 0;

 protected:
  ~IMemInputPin() = default;
};

// The pull interface of a source's output pin: the downstream pin reads
// byte ranges, either queued (Request / WaitForNext) or at once (SyncRead).
struct IAsyncReader : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE RequestAllocator(IMemAllocator* preferred, ALLOCATOR_PROPERTIES* properties,
                                                     IMemAllocator** actual) = 0;
  // user travels with the request and comes back from WaitForNext, so the caller can match each
  // finished sample to its request.
  virtual HRESULT STDMETHODCALLTYPE Request(IMediaSample* sample, DWORD_PTR user) = 0;
  virtual HRESULT STDMETHODCALLTYPE WaitForNext(DWORD timeoutMs, IMediaSample** sample, DWORD_PTR* user) = 0;
  virtual HRESULT STDMETHODCALLTYPE SyncReadAligned(IMediaSample* sample) = 0;
  virtual HRESULT STDMETHODCALLTYPE SyncRead(LONGLONG position, LONG length, BYTE* buffer) = 0;
  // total is the stream's full length in bytes, and available is how much of it can be read now.
  virtual HRESULT STDMETHODCALLTYPE Length(LONGLONG* total, LONGLONG* available) = 0;
  virtual HRESULT STDMETHODCALLTYPE BeginFlush() = 0;
  virtual HRESULT STDMETHODCALLTYPE EndFlush() = 0;

 protected:
  ~IAsyncReader() = default;
};

struct IFilterGraph : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE AddFilter(IBaseFilter* filter, LPCWSTR name) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveFilter(IBaseFilter* filter) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumFilters(IEnumFilters** filters) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindFilterByName(LPCWSTR name, IBaseFilter** filter) = 0;
  // Connects only the two given pins, with no filters inserted between them, unlike
  // IGraphBuilder::Connect.
  virtual HRESULT STDMETHODCALLTYPE ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reconnect(IPin* pin) = 0;
  virtual HRESULT STDMETHODCALLTYPE Disconnect(IPin* pin) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDefaultSyncSource() = 0;

 protected:
  ~IFilterGraph() = default;
};

struct IGraphBuilder : IFilterGraph {
  // Connects the two pins, through decoder filters of the layer when they
  // do not connect directly.
  virtual HRESULT STDMETHODCALLTYPE Connect(IPin* out, IPin* in) = 0;
  // Completes the graph downstream of an output pin: first with unconnected
  // inputs of filters already in the graph, then with the layer's filters
  // (decoders, then a renderer).
  virtual HRESULT STDMETHODCALLTYPE Render(IPin* out) = 0;
  virtual HRESULT STDMETHODCALLTYPE RenderFile(LPCWSTR file, LPCWSTR playList) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddSourceFilter(LPCWSTR file, LPCWSTR name, IBaseFilter** filter) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetLogFile(DWORD_PTR file) = 0;
  virtual HRESULT STDMETHODCALLTYPE Abort() = 0;
  virtual HRESULT STDMETHODCALLTYPE ShouldOperationContinue() = 0;

 protected:
  ~IGraphBuilder() = default;
};

struct IMediaControl : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Run() = 0;
  virtual HRESULT STDMETHODCALLTYPE Pause() = 0;
  virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
  // Waits up to timeoutMs for the graph's state change to finish; an unfinished change yields
  // VFW_S_STATE_INTERMEDIATE.
  virtual HRESULT STDMETHODCALLTYPE GetState(LONG timeoutMs, OAFilterState* state) = 0;
  virtual HRESULT STDMETHODCALLTYPE StopWhenReady() = 0;

 protected:
  ~IMediaControl() = default;
};

struct IMediaEvent : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetEventHandle(OAEVENT* event) = 0;
  // Takes the next event within timeoutMs. Its parameters are handed back through FreeEventParams
  // once they have been used.
  virtual HRESULT STDMETHODCALLTYPE GetEvent(LONG* code, LONG_PTR* param1, LONG_PTR* param2, LONG timeoutMs) = 0;
  // Waits until the graph has completed (every connected renderer reached
  // the end of its stream), or aborted; E_ABORT when the time ran out.
  virtual HRESULT STDMETHODCALLTYPE WaitForCompletion(LONG timeoutMs, LONG* code) = 0;
  virtual HRESULT STDMETHODCALLTYPE CancelDefaultHandling(LONG code) = 0;
  virtual HRESULT STDMETHODCALLTYPE RestoreDefaultHandling(LONG code) = 0;
  virtual HRESULT STDMETHODCALLTYPE FreeEventParams(LONG code, LONG_PTR param1, LONG_PTR param2) = 0;

 protected:
  ~IMediaEvent() = default;
};

// What a filter in a graph reports its events through.
struct IMediaEventSink : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Notify(LONG code, LONG_PTR param1, LONG_PTR param2) = 0;

 protected:
  ~IMediaEventSink() = default;
};

// Seeking flags of SetPositions.
constexpr DWORD AM_SEEKING_NoPositioning = 0;
constexpr DWORD AM_SEEKING_AbsolutePositioning = 1;
constexpr DWORD AM_SEEKING_RelativePositioning = 2;
constexpr DWORD AM_SEEKING_PositioningBitsMask = 3;

// Positions in 100-ns units of media time. A graph answers with the stream
// time it has played; a source answers with its duration and seeks.
struct IMediaSeeking : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetCapabilities(DWORD* capabilities) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDuration(LONGLONG* duration) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetStopPosition(LONGLONG* stop) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurrentPosition(LONGLONG* current) = 0;
  // Each position has its own flags. With AM_SEEKING_NoPositioning, that position is left as it
  // is.
  virtual HRESULT STDMETHODCALLTYPE SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                                                 DWORD stopFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPositions(LONGLONG* current, LONGLONG* stop) = 0;

 protected:
  ~IMediaSeeking() = default;
};

// Volume (hundredths of a decibel, 0 loudest) and balance of a graph's
// sound.
struct IBasicAudio : IUnknown {
  // volume -1000 is 10 dB below the loudest level, and larger negative values are quieter.
  virtual HRESULT STDMETHODCALLTYPE put_Volume(LONG volume) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Volume(LONG* volume) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Balance(LONG balance) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Balance(LONG* balance) = 0;

 protected:
  ~IBasicAudio() = default;
};
