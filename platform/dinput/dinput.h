// DirectInput 7 and 8: the keyboard, the mouse and joypads with rumble, as
// COM objects made by CoCreateInstance (CLSID_DirectInput, CLSID_DirectInput8).
//
// Carried on SDL2: keys and mouse buttons follow the SDL2 events that the
// window service hands to its listeners on the main thread; joypads are SDL2
// joysticks, read when polled, with SDL2 rumble behind the force-feedback
// effects. A device reads the state only while acquired; a foreground device
// is acquired only while its window has the focus and is lost when the focus
// goes. No joypad, or no display, is a normal state: enumeration finds
// nothing, and the keyboard and mouse simply stay still.
//
// Keys are indexed by DIK_ codes, the positions of the PC keyboard (scan code
// set 1; 0x80 added for the extended keys).
#pragma once

#include "platform/base/wintypes.h"

// Result codes.
constexpr HRESULT DI_OK = S_OK;
// These three names share S_FALSE, so SUCCEEDED is true for all of them. They can be told apart
// only by which method returned the value.
constexpr HRESULT DI_NOEFFECT = S_FALSE;
constexpr HRESULT DI_NOTATTACHED = S_FALSE;
constexpr HRESULT DI_PROPNOEFFECT = S_FALSE;
// This is a positive value, so SUCCEEDED treats it as success just like DI_OK.
constexpr HRESULT DI_POLLEDDEVICE = 2;
// Initialize returns this when the requested version is below the lowest the object accepts. It
// returns the next code when the version is above the highest.
constexpr HRESULT DIERR_OLDDIRECTINPUTVERSION = static_cast<HRESULT>(0x8007047Eu);
constexpr HRESULT DIERR_BETADIRECTINPUTVERSION = static_cast<HRESULT>(0x80070481u);
constexpr HRESULT DIERR_INVALIDPARAM = E_INVALIDARG;
constexpr HRESULT DIERR_NOINTERFACE = E_NOINTERFACE;
constexpr HRESULT DIERR_UNSUPPORTED = E_NOTIMPL;
constexpr HRESULT DIERR_OUTOFMEMORY = E_OUTOFMEMORY;
// Device creation returns this for a GUID that names no joypad, and for a joypad that fails to
// open.
constexpr HRESULT DIERR_DEVICENOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT DIERR_OBJECTNOTFOUND = static_cast<HRESULT>(0x80070002u);
constexpr HRESULT DIERR_OTHERAPPHASPRIO = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT DIERR_NOTACQUIRED = static_cast<HRESULT>(0x8007000Cu);
// EnumDevices, GetDeviceStatus and device creation return this until Initialize has succeeded.
constexpr HRESULT DIERR_NOTINITIALIZED = static_cast<HRESULT>(0x80070015u);
constexpr HRESULT DIERR_INPUTLOST = static_cast<HRESULT>(0x8007001Eu);
constexpr HRESULT DIERR_ACQUIRED = static_cast<HRESULT>(0x800700AAu);
constexpr HRESULT DIERR_NOTEXCLUSIVEACQUIRED = static_cast<HRESULT>(0x80040205u);

// Identities. The values are this layer's own; only their identity matters.
constexpr GUID MakeInputGuid(uint32_t n) {
  // Only the first field varies: a fixed base plus n. Distinct values of n therefore give distinct
  // GUIDs.
  return {0x4D4F5200u + n, 0x4449, 0x4E50, {0x80, 0x11, 0x4D, 0x4F, 0x52, 0x56, 0x41, 0x4E}};
}
// The high digit of n groups the identities: 0x0 classes, 0x1 and 0x2 interfaces, 0x3 devices, 0x4
// object kinds, 0x5 effect kinds, 0x6 properties. A new identity needs an n not yet used.
inline constexpr CLSID CLSID_DirectInput = MakeInputGuid(0x01);
inline constexpr CLSID CLSID_DirectInput8 = MakeInputGuid(0x02);
inline constexpr IID IID_IDirectInput7A = MakeInputGuid(0x11);
inline constexpr IID IID_IDirectInput8A = MakeInputGuid(0x12);
inline constexpr IID IID_IDirectInputDeviceA = MakeInputGuid(0x20);
inline constexpr IID IID_IDirectInputDevice2A = MakeInputGuid(0x21);
inline constexpr IID IID_IDirectInputDevice7A = MakeInputGuid(0x22);
inline constexpr IID IID_IDirectInputDevice8A = MakeInputGuid(0x23);
inline constexpr IID IID_IDirectInputEffect = MakeInputGuid(0x24);
// Each of these serves as both the instance GUID and the product GUID in device listings. Device
// creation and GetDeviceStatus compare against them directly, while joypads carry GUIDs from the
// joypad list.
inline constexpr GUID GUID_SysMouse = MakeInputGuid(0x30);
inline constexpr GUID GUID_SysKeyboard = MakeInputGuid(0x31);
inline constexpr GUID GUID_Joystick = MakeInputGuid(0x32);
// These name the kind of control a DIOBJECTDATAFORMAT entry describes, through its pguid.
inline constexpr GUID GUID_XAxis = MakeInputGuid(0x40);
inline constexpr GUID GUID_YAxis = MakeInputGuid(0x41);
inline constexpr GUID GUID_ZAxis = MakeInputGuid(0x42);
inline constexpr GUID GUID_RxAxis = MakeInputGuid(0x43);
inline constexpr GUID GUID_RyAxis = MakeInputGuid(0x44);
inline constexpr GUID GUID_RzAxis = MakeInputGuid(0x45);
inline constexpr GUID GUID_Slider = MakeInputGuid(0x46);
inline constexpr GUID GUID_Button = MakeInputGuid(0x47);
inline constexpr GUID GUID_Key = MakeInputGuid(0x48);
inline constexpr GUID GUID_POV = MakeInputGuid(0x49);
// These are the effect kinds given to CreateEffect. Constant force takes a DICONSTANTFORCE as its
// type-specific parameters, and the periodic shapes take a DIPERIODIC.
inline constexpr GUID GUID_ConstantForce = MakeInputGuid(0x50);
inline constexpr GUID GUID_RampForce = MakeInputGuid(0x51);
inline constexpr GUID GUID_Square = MakeInputGuid(0x52);
inline constexpr GUID GUID_Sine = MakeInputGuid(0x53);
inline constexpr GUID GUID_Triangle = MakeInputGuid(0x54);
inline constexpr GUID GUID_SawtoothUp = MakeInputGuid(0x55);
inline constexpr GUID GUID_SawtoothDown = MakeInputGuid(0x56);
// Properties.
inline constexpr GUID DIPROP_BUFFERSIZE = MakeInputGuid(0x60);
// These are passed to GetProperty and SetProperty together with a header whose dwHow and dwObj
// choose the object.
inline constexpr GUID DIPROP_AXISMODE = MakeInputGuid(0x61);
inline constexpr GUID DIPROP_GRANULARITY = MakeInputGuid(0x62);
inline constexpr GUID DIPROP_RANGE = MakeInputGuid(0x63);
inline constexpr GUID DIPROP_DEADZONE = MakeInputGuid(0x64);
inline constexpr GUID DIPROP_SATURATION = MakeInputGuid(0x65);
inline constexpr GUID DIPROP_FFGAIN = MakeInputGuid(0x66);
inline constexpr GUID DIPROP_AUTOCENTER = MakeInputGuid(0x67);

// Device kinds: version 7 types, version 8 classes and types.
constexpr DWORD DIDEVTYPE_DEVICE = 1;
// Version 7 types sit in the low byte of dwDevType. Listings put a subtype in the second byte and
// DIDEVTYPE_HID above both.
constexpr DWORD DIDEVTYPE_MOUSE = 2;
constexpr DWORD DIDEVTYPE_KEYBOARD = 3;
constexpr DWORD DIDEVTYPE_JOYSTICK = 4;
// This flag lies outside the byte GET_DIDEVICE_TYPE keeps. Joypad listings set it in both
// versions.
constexpr DWORD DIDEVTYPE_HID = 0x00010000;
// This is a version 7 subtype, shifted into the second byte. It has the same value as
// DIDEVTYPE_JOYSTICK but a different meaning there.
constexpr DWORD DIDEVTYPEJOYSTICK_GAMEPAD = 4;
// Class 0 turns off the class filter in EnumDevices. Classes 2 to 4 carry the same numbers as the
// version 7 types, which lets ClassOf return a version 7 type unchanged.
constexpr DWORD DI8DEVCLASS_ALL = 0;
constexpr DWORD DI8DEVCLASS_DEVICE = 1;
constexpr DWORD DI8DEVCLASS_POINTER = 2;
constexpr DWORD DI8DEVCLASS_KEYBOARD = 3;
constexpr DWORD DI8DEVCLASS_GAMECTRL = 4;
// Version 8 types also occupy the low byte but use other numbers, so reading dwDevType requires
// knowing which version made the listing.
constexpr DWORD DI8DEVTYPE_MOUSE = 0x12;
constexpr DWORD DI8DEVTYPE_KEYBOARD = 0x13;
constexpr DWORD DI8DEVTYPE_JOYSTICK = 0x14;
constexpr DWORD DI8DEVTYPE_GAMEPAD = 0x15;
// Masks off the subtype and flags. For the version 8 gamepad listing 0x15 | (1 << 8) | 0x10000 it
// gives 0x15.
constexpr DWORD GET_DIDEVICE_TYPE(DWORD devType) { return devType & 0xFF; }

// EnumDevices tests only DIEDFL_FORCEFEEDBACK. Its list holds only attached devices, so
// DIEDFL_ATTACHEDONLY and DIEDFL_ALLDEVICES give the same result.
constexpr DWORD DIEDFL_ALLDEVICES = 0x0;
constexpr DWORD DIEDFL_ATTACHEDONLY = 0x1;
constexpr DWORD DIEDFL_FORCEFEEDBACK = 0x100;

// EnumDevices stops at the first callback that returns DIENUM_STOP. Any other value keeps it
// going, not only DIENUM_CONTINUE.
constexpr BOOL DIENUM_STOP = 0;
constexpr BOOL DIENUM_CONTINUE = 1;

// These are bit flags for SetCooperativeLevel, combined with OR: one of exclusive or nonexclusive,
// plus one of foreground or background.
constexpr DWORD DISCL_EXCLUSIVE = 0x1;
constexpr DWORD DISCL_NONEXCLUSIVE = 0x2;
constexpr DWORD DISCL_FOREGROUND = 0x4;
constexpr DWORD DISCL_BACKGROUND = 0x8;
constexpr DWORD DISCL_NOWINKEY = 0x10;

// These are bits of DIDEVCAPS::dwFlags as filled by GetCapabilities.
constexpr DWORD DIDC_ATTACHED = 0x1;
constexpr DWORD DIDC_POLLEDDEVICE = 0x2;
constexpr DWORD DIDC_FORCEFEEDBACK = 0x100;

// Listings set the size, both GUIDs, the type, and both names from one string copied with the
// MAX_PATH limit. guidFFDriver and the usage fields stay zero.
struct DIDEVICEINSTANCEA {
  DWORD dwSize;
  GUID guidInstance;
  GUID guidProduct;
  DWORD dwDevType;
  CHAR tszInstanceName[MAX_PATH];
  CHAR tszProductName[MAX_PATH];
  GUID guidFFDriver;
  WORD wUsagePage;
  WORD wUsage;
};
using LPDIDEVICEINSTANCEA = DIDEVICEINSTANCEA*;
using LPCDIDEVICEINSTANCEA = const DIDEVICEINSTANCEA*;
using LPDIENUMDEVICESCALLBACKA = BOOL(CALLBACK*)(LPCDIDEVICEINSTANCEA instance, LPVOID context);

struct DIDEVCAPS {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwDevType;
  DWORD dwAxes;
  DWORD dwButtons;
  DWORD dwPOVs;
  DWORD dwFFSamplePeriod;
  DWORD dwFFMinTimeResolution;
  DWORD dwFirmwareRevision;
  DWORD dwHardwareRevision;
  DWORD dwFFDriverVersion;
};
using LPDIDEVCAPS = DIDEVCAPS*;

// Data formats. Devices take the standard formats below, chosen by address.
struct DIOBJECTDATAFORMAT {
  // dwOfs is the byte offset of this control in the state struct, for example a DIJOFS_ value.
  const GUID* pguid;
  DWORD dwOfs;
  DWORD dwType;
  DWORD dwFlags;
};
// dwDataSize is the size of the state struct GetDeviceState fills, and rgodf points to dwNumObjs
// entries.
struct DIDATAFORMAT {
  DWORD dwSize;
  DWORD dwObjSize;
  DWORD dwFlags;
  DWORD dwDataSize;
  DWORD dwNumObjs;
  const DIOBJECTDATAFORMAT* rgodf;
};
using LPCDIDATAFORMAT = const DIDATAFORMAT*;
extern const DIDATAFORMAT c_dfDIKeyboard;
extern const DIDATAFORMAT c_dfDIMouse;
extern const DIDATAFORMAT c_dfDIMouse2;
extern const DIDATAFORMAT c_dfDIJoystick;
extern const DIDATAFORMAT c_dfDIJoystick2;

// Three 4-byte axes and four button bytes make 16 bytes.
struct DIMOUSESTATE {
  LONG lX;
  LONG lY;
  LONG lZ;
  BYTE rgbButtons[4];
};
// Same as DIMOUSESTATE with four more button bytes, giving the 20 bytes asserted below.
struct DIMOUSESTATE2 {
  LONG lX;
  LONG lY;
  LONG lZ;
  BYTE rgbButtons[8];
};

struct DIJOYSTATE {
  LONG lX;
  LONG lY;
  LONG lZ;
  LONG lRx;
  LONG lRy;
  LONG lRz;
  LONG rglSlider[2];
  DWORD rgdwPOV[4];
  BYTE rgbButtons[32];
};
// It starts with the same 48 bytes as DIJOYSTATE, so the DIJOFS offsets hold for both. The extra
// buttons bring it to 176 bytes, and the velocity, acceleration and force groups of eight LONGs
// each add 32, giving 176 + 3 * 32 = 272.
struct DIJOYSTATE2 {
  LONG lX;
  LONG lY;
  LONG lZ;
  LONG lRx;
  LONG lRy;
  LONG lRz;
  LONG rglSlider[2];
  DWORD rgdwPOV[4];
  BYTE rgbButtons[128];
  LONG lVX, lVY, lVZ, lVRx, lVRy, lVRz;
  LONG rglVSlider[2];
  LONG lAX, lAY, lAZ, lARx, lARy, lARz;
  LONG rglASlider[2];
  LONG lFX, lFY, lFZ, lFRx, lFRy, lFRz;
  LONG rglFSlider[2];
};
// The assert fails on any padding that would move the offsets below or change the sizes callers
// pass to GetDeviceState.
static_assert(sizeof(DIMOUSESTATE2) == 20 && sizeof(DIJOYSTATE) == 80 && sizeof(DIJOYSTATE2) == 272);

// Offsets of the joystick state, for properties addressed DIPH_BYOFFSET.
constexpr DWORD DIJOFS_X = 0;
constexpr DWORD DIJOFS_Y = 4;
constexpr DWORD DIJOFS_Z = 8;
constexpr DWORD DIJOFS_RX = 12;
constexpr DWORD DIJOFS_RY = 16;
constexpr DWORD DIJOFS_RZ = 20;
// For example, DIJOFS_SLIDER(1) = 28, DIJOFS_POV(2) = 40, and DIJOFS_BUTTON(5) = 53, which is the
// byte of rgbButtons[5].
constexpr DWORD DIJOFS_SLIDER(int n) { return 24 + 4 * static_cast<DWORD>(n); }
constexpr DWORD DIJOFS_POV(int n) { return 32 + 4 * static_cast<DWORD>(n); }
constexpr DWORD DIJOFS_BUTTON(int n) { return 48 + static_cast<DWORD>(n); }

// Properties.
constexpr DWORD DIPH_DEVICE = 0;
// dwHow says how dwObj is read: DIPH_DEVICE means the whole device with dwObj 0, and DIPH_BYOFFSET
// takes a DIJOFS value.
constexpr DWORD DIPH_BYOFFSET = 1;
constexpr DWORD DIPH_BYID = 2;
// dwSize is the size of the whole property struct and dwHeaderSize is sizeof(DIPROPHEADER), so the
// callee can tell which struct it was given.
struct DIPROPHEADER {
  DWORD dwSize;
  DWORD dwHeaderSize;
  DWORD dwObj;
  DWORD dwHow;
};
using LPDIPROPHEADER = DIPROPHEADER*;
using LPCDIPROPHEADER = const DIPROPHEADER*;
struct DIPROPDWORD {
  DIPROPHEADER diph;
  DWORD dwData;
};
// For DIPROP_RANGE, an absolute axis reports values from lMin through lMax.
struct DIPROPRANGE {
  DIPROPHEADER diph;
  LONG lMin;
  LONG lMax;
};
// These are the values a DIPROPDWORD carries for DIPROP_AXISMODE.
constexpr DWORD DIPROPAXISMODE_ABS = 0;
constexpr DWORD DIPROPAXISMODE_REL = 1;

// Force feedback.
constexpr DWORD DI_FFNOMINALMAX = 10000;
// Durations and times are in microseconds, so 1.5 seconds is 3 * DI_SECONDS / 2 = 1500000.
constexpr DWORD DI_SECONDS = 1000000;
// Setting every bit of dwTriggerButton means no button triggers the effect; only Start does.
constexpr DWORD DIEB_NOTRIGGER = 0xFFFFFFFF;
// One of the first pair says whether rgdwAxes holds object IDs or DIJOFS offsets. One of the last
// three says how rglDirection is read.
constexpr DWORD DIEFF_OBJECTIDS = 0x01;
constexpr DWORD DIEFF_OBJECTOFFSETS = 0x02;
constexpr DWORD DIEFF_CARTESIAN = 0x10;
constexpr DWORD DIEFF_POLAR = 0x20;
constexpr DWORD DIEFF_SPHERICAL = 0x40;
// These bits tell SetParameters and GetParameters which DIEFFECT members to use.
constexpr DWORD DIEP_DURATION = 0x01;
constexpr DWORD DIEP_SAMPLEPERIOD = 0x02;
constexpr DWORD DIEP_GAIN = 0x04;
constexpr DWORD DIEP_TRIGGERBUTTON = 0x08;
constexpr DWORD DIEP_TRIGGERREPEATINTERVAL = 0x10;
constexpr DWORD DIEP_AXES = 0x20;
constexpr DWORD DIEP_DIRECTION = 0x40;
constexpr DWORD DIEP_ENVELOPE = 0x80;
constexpr DWORD DIEP_TYPESPECIFICPARAMS = 0x100;
// Asks SetParameters to start the effect once the parameters are applied.
constexpr DWORD DIEP_START = 0x20000000;
// These are flags for Start. DIES_SOLO stops the device's other effects first.
constexpr DWORD DIES_SOLO = 0x1;
constexpr DWORD DIES_NODOWNLOAD = 0x80000000;
// This bit is reported by GetEffectStatus while the effect plays.
constexpr DWORD DIEGES_PLAYING = 0x1;

struct DIENVELOPE {
  DWORD dwSize;
  DWORD dwAttackLevel;
  DWORD dwAttackTime;
  DWORD dwFadeLevel;
  DWORD dwFadeTime;
};
struct DICONSTANTFORCE {
  // Ranges over plus and minus DI_FFNOMINALMAX (10000), so half strength is 5000.
  LONG lMagnitude;
};
struct DIPERIODIC {
  DWORD dwMagnitude;
  LONG lOffset;
  DWORD dwPhase;
  DWORD dwPeriod;
};
// cAxes counts the entries of both rgdwAxes and rglDirection. cbTypeSpecificParams is the byte
// size of the struct at lpvTypeSpecificParams.
struct DIEFFECT {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwDuration;  // microseconds, INFINITE for endless
  DWORD dwSamplePeriod;
  DWORD dwGain;  // 0..10000
  DWORD dwTriggerButton;
  DWORD dwTriggerRepeatInterval;
  DWORD cAxes;
  LPDWORD rgdwAxes;
  LPLONG rglDirection;
  DIENVELOPE* lpEnvelope;
  DWORD cbTypeSpecificParams;
  LPVOID lpvTypeSpecificParams;
  DWORD dwStartDelay;
};
using LPDIEFFECT = DIEFFECT*;
using LPCDIEFFECT = const DIEFFECT*;

// The destructor is protected and non-virtual, so an object cannot be deleted through this
// interface pointer; it ends through Release.
struct IDirectInputEffect : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetEffectGuid(LPGUID guid) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetParameters(LPDIEFFECT effect, DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetParameters(LPCDIEFFECT effect, DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE Start(DWORD iterations, DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetEffectStatus(LPDWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE Download() = 0;
  virtual HRESULT STDMETHODCALLTYPE Unload() = 0;

 protected:
  ~IDirectInputEffect() = default;
};
using LPDIRECTINPUTEFFECT = IDirectInputEffect*;

// One device interface serves both versions; the IIDs tell them apart.
struct IDirectInputDevice7A : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetCapabilities(LPDIDEVCAPS caps) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetProperty(REFGUID property, LPDIPROPHEADER header) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetProperty(REFGUID property, LPCDIPROPHEADER header) = 0;
  virtual HRESULT STDMETHODCALLTYPE Acquire() = 0;
  virtual HRESULT STDMETHODCALLTYPE Unacquire() = 0;
  // size is the byte count of data, such as sizeof(DIJOYSTATE2) = 272 for c_dfDIJoystick2.
  virtual HRESULT STDMETHODCALLTYPE GetDeviceState(DWORD size, LPVOID data) = 0;
  // The format chosen here decides which state struct GetDeviceState fills.
  virtual HRESULT STDMETHODCALLTYPE SetDataFormat(LPCDIDATAFORMAT format) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetEventNotification(HANDLE event) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND window, DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDeviceInfo(LPDIDEVICEINSTANCEA instance) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateEffect(REFGUID effect, LPCDIEFFECT parameters,
                                                 LPDIRECTINPUTEFFECT* created, LPUNKNOWN outer) = 0;
  // Joypads are read when polled, so calling Poll before GetDeviceState gets fresh joypad values.
  virtual HRESULT STDMETHODCALLTYPE Poll() = 0;

 protected:
  // The aliases below give every device version this same method table, so one object can answer
  // all of their IIDs.
  ~IDirectInputDevice7A() = default;
};
using IDirectInputDeviceA = IDirectInputDevice7A;
using IDirectInputDevice8A = IDirectInputDevice7A;
using LPDIRECTINPUTDEVICEA = IDirectInputDevice7A*;
using LPDIRECTINPUTDEVICE7A = IDirectInputDevice7A*;
using LPDIRECTINPUTDEVICE8A = IDirectInputDevice7A*;

struct IDirectInput7A : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CreateDevice(REFGUID device, LPDIRECTINPUTDEVICEA* created, LPUNKNOWN outer) = 0;
  // devType uses the version 7 numbering: 0 for all devices, or a DIDEVTYPE_ value.
  virtual HRESULT STDMETHODCALLTYPE EnumDevices(DWORD devType, LPDIENUMDEVICESCALLBACKA callback, LPVOID context,
                                                DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDeviceStatus(REFGUID device) = 0;
  virtual HRESULT STDMETHODCALLTYPE RunControlPanel(HWND owner, DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE Initialize(HINSTANCE instance, DWORD version) = 0;
  // Exists only in version 7 and returns the device as the interface named by iid.
  virtual HRESULT STDMETHODCALLTYPE CreateDeviceEx(REFGUID device, REFIID iid, LPVOID* created, LPUNKNOWN outer) = 0;

 protected:
  ~IDirectInput7A() = default;
};
using LPDIRECTINPUT7A = IDirectInput7A*;

struct IDirectInput8A : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CreateDevice(REFGUID device, LPDIRECTINPUTDEVICE8A* created,
                                                 LPUNKNOWN outer) = 0;
  // devClass takes a DI8DEVCLASS_ value, where 0 means all.
  virtual HRESULT STDMETHODCALLTYPE EnumDevices(DWORD devClass, LPDIENUMDEVICESCALLBACKA callback, LPVOID context,
                                                DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDeviceStatus(REFGUID device) = 0;
  virtual HRESULT STDMETHODCALLTYPE RunControlPanel(HWND owner, DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE Initialize(HINSTANCE instance, DWORD version) = 0;

 protected:
  ~IDirectInput8A() = default;
};
using LPDIRECTINPUT8A = IDirectInput8A*;

// Key codes.
constexpr BYTE DIK_ESCAPE = 0x01;
// The digits run from DIK_1 at 0x02 to DIK_0 at 0x0B, so DIK_0 comes after DIK_9, not before
// DIK_1.
constexpr BYTE DIK_1 = 0x02;
constexpr BYTE DIK_2 = 0x03;
constexpr BYTE DIK_3 = 0x04;
constexpr BYTE DIK_4 = 0x05;
constexpr BYTE DIK_5 = 0x06;
constexpr BYTE DIK_6 = 0x07;
constexpr BYTE DIK_7 = 0x08;
constexpr BYTE DIK_8 = 0x09;
constexpr BYTE DIK_9 = 0x0A;
constexpr BYTE DIK_0 = 0x0B;
constexpr BYTE DIK_MINUS = 0x0C;
constexpr BYTE DIK_EQUALS = 0x0D;
constexpr BYTE DIK_BACK = 0x0E;
constexpr BYTE DIK_TAB = 0x0F;
// Letters follow the keyboard rows (Q W E R T Y, then A S D, then Z X C), so a letter's code
// cannot be found from its place in the alphabet.
constexpr BYTE DIK_Q = 0x10;
constexpr BYTE DIK_W = 0x11;
constexpr BYTE DIK_E = 0x12;
constexpr BYTE DIK_R = 0x13;
constexpr BYTE DIK_T = 0x14;
constexpr BYTE DIK_Y = 0x15;
constexpr BYTE DIK_U = 0x16;
constexpr BYTE DIK_I = 0x17;
constexpr BYTE DIK_O = 0x18;
constexpr BYTE DIK_P = 0x19;
constexpr BYTE DIK_LBRACKET = 0x1A;
constexpr BYTE DIK_RBRACKET = 0x1B;
constexpr BYTE DIK_RETURN = 0x1C;
constexpr BYTE DIK_LCONTROL = 0x1D;
constexpr BYTE DIK_A = 0x1E;
constexpr BYTE DIK_S = 0x1F;
constexpr BYTE DIK_D = 0x20;
constexpr BYTE DIK_F = 0x21;
constexpr BYTE DIK_G = 0x22;
constexpr BYTE DIK_H = 0x23;
constexpr BYTE DIK_J = 0x24;
constexpr BYTE DIK_K = 0x25;
constexpr BYTE DIK_L = 0x26;
constexpr BYTE DIK_SEMICOLON = 0x27;
constexpr BYTE DIK_APOSTROPHE = 0x28;
constexpr BYTE DIK_GRAVE = 0x29;
constexpr BYTE DIK_LSHIFT = 0x2A;
constexpr BYTE DIK_BACKSLASH = 0x2B;
constexpr BYTE DIK_Z = 0x2C;
constexpr BYTE DIK_X = 0x2D;
constexpr BYTE DIK_C = 0x2E;
constexpr BYTE DIK_V = 0x2F;
constexpr BYTE DIK_B = 0x30;
constexpr BYTE DIK_N = 0x31;
constexpr BYTE DIK_M = 0x32;
constexpr BYTE DIK_COMMA = 0x33;
constexpr BYTE DIK_PERIOD = 0x34;
constexpr BYTE DIK_SLASH = 0x35;
constexpr BYTE DIK_RSHIFT = 0x36;
constexpr BYTE DIK_MULTIPLY = 0x37;
constexpr BYTE DIK_LMENU = 0x38;
constexpr BYTE DIK_SPACE = 0x39;
constexpr BYTE DIK_CAPITAL = 0x3A;
// F1 to F10 are contiguous from 0x3B to 0x44, while F11 and F12 sit apart at 0x57 and 0x58.
constexpr BYTE DIK_F1 = 0x3B;
constexpr BYTE DIK_F2 = 0x3C;
constexpr BYTE DIK_F3 = 0x3D;
constexpr BYTE DIK_F4 = 0x3E;
constexpr BYTE DIK_F5 = 0x3F;
constexpr BYTE DIK_F6 = 0x40;
constexpr BYTE DIK_F7 = 0x41;
constexpr BYTE DIK_F8 = 0x42;
constexpr BYTE DIK_F9 = 0x43;
constexpr BYTE DIK_F10 = 0x44;
constexpr BYTE DIK_NUMLOCK = 0x45;
constexpr BYTE DIK_SCROLL = 0x46;
// The numeric keypad codes follow its layout row by row: 7 8 9, then 4 5 6, then 1 2 3, then 0 and
// the decimal point.
constexpr BYTE DIK_NUMPAD7 = 0x47;
constexpr BYTE DIK_NUMPAD8 = 0x48;
constexpr BYTE DIK_NUMPAD9 = 0x49;
constexpr BYTE DIK_SUBTRACT = 0x4A;
constexpr BYTE DIK_NUMPAD4 = 0x4B;
constexpr BYTE DIK_NUMPAD5 = 0x4C;
constexpr BYTE DIK_NUMPAD6 = 0x4D;
constexpr BYTE DIK_ADD = 0x4E;
constexpr BYTE DIK_NUMPAD1 = 0x4F;
constexpr BYTE DIK_NUMPAD2 = 0x50;
constexpr BYTE DIK_NUMPAD3 = 0x51;
constexpr BYTE DIK_NUMPAD0 = 0x52;
constexpr BYTE DIK_DECIMAL = 0x53;
// No key here uses 0x54 or 0x55.
constexpr BYTE DIK_OEM_102 = 0x56;
constexpr BYTE DIK_F11 = 0x57;
constexpr BYTE DIK_F12 = 0x58;
constexpr BYTE DIK_KANA = 0x70;
constexpr BYTE DIK_ABNT_C1 = 0x73;
constexpr BYTE DIK_CONVERT = 0x79;
constexpr BYTE DIK_NOCONVERT = 0x7B;
constexpr BYTE DIK_YEN = 0x7D;
constexpr BYTE DIK_NUMPADEQUALS = 0x8D;
constexpr BYTE DIK_CIRCUMFLEX = 0x90;
constexpr BYTE DIK_AT = 0x91;
constexpr BYTE DIK_COLON = 0x92;
constexpr BYTE DIK_UNDERLINE = 0x93;
constexpr BYTE DIK_KANJI = 0x94;
// Examples of extended keys: 0x9C is DIK_RETURN + 0x80 and 0x9D is DIK_LCONTROL + 0x80.
constexpr BYTE DIK_NUMPADENTER = 0x9C;
constexpr BYTE DIK_RCONTROL = 0x9D;
constexpr BYTE DIK_NUMPADCOMMA = 0xB3;
// DIK_DIVIDE is DIK_SLASH + 0x80, DIK_SYSRQ is DIK_MULTIPLY + 0x80, and DIK_RMENU is DIK_LMENU +
// 0x80.
constexpr BYTE DIK_DIVIDE = 0xB5;
constexpr BYTE DIK_SYSRQ = 0xB7;
constexpr BYTE DIK_RMENU = 0xB8;
// DIK_PAUSE is DIK_NUMLOCK + 0x80.
constexpr BYTE DIK_PAUSE = 0xC5;
// The navigation keys are the keypad keys plus 0x80: DIK_HOME is DIK_NUMPAD7 + 0x80, DIK_UP is
// DIK_NUMPAD8 + 0x80, and DIK_DELETE is DIK_DECIMAL + 0x80.
constexpr BYTE DIK_HOME = 0xC7;
constexpr BYTE DIK_UP = 0xC8;
constexpr BYTE DIK_PRIOR = 0xC9;
constexpr BYTE DIK_LEFT = 0xCB;
constexpr BYTE DIK_RIGHT = 0xCD;
constexpr BYTE DIK_END = 0xCF;
constexpr BYTE DIK_DOWN = 0xD0;
constexpr BYTE DIK_NEXT = 0xD1;
constexpr BYTE DIK_INSERT = 0xD2;
constexpr BYTE DIK_DELETE = 0xD3;
// No code named here is the unextended partner of these three.
constexpr BYTE DIK_LWIN = 0xDB;
constexpr BYTE DIK_RWIN = 0xDC;
constexpr BYTE DIK_APPS = 0xDD;
