// The DirectInput objects of versions 7 and 8: they start the input service
// (the SDL2 listener, the joysticks), list the devices and make them.
#include <atomic>
#include <cstring>

#include "platform/com/com_object.h"
#include "platform/dinput/input_device.h"

namespace {

// Subtypes go in the second byte of dwDevType. GET_DIDEVICE_TYPE drops that byte when EnumDevices
// classifies a listing.
constexpr DWORD kKeyboardSubtype = 4;  // enhanced PC keyboard
constexpr DWORD kMouseSubtype = 2;

// Keeps the rumble flag beside the public record so EnumDevices can apply DIEDFL_FORCEFEEDBACK.
struct DeviceListing {
  DIDEVICEINSTANCEA instance;
  bool forceFeedback;
};

// Everything attached now, in the platform's order: mouse, keyboard, pads.
std::vector<DeviceListing> ListDevices(bool version8) {
  std::vector<DeviceListing> list;
  auto add = [&](REFGUID instance, REFGUID product, DWORD type, const std::string& name, bool ff) {
    // The listing is zeroed first, so unset fields stay zero, and both name fields get the same
    // string.
    DeviceListing d = {};
    d.instance.dwSize = sizeof(DIDEVICEINSTANCEA);
    d.instance.guidInstance = instance;
    d.instance.guidProduct = product;
    d.instance.dwDevType = type;
    CopyDeviceName(d.instance.tszInstanceName, MAX_PATH, name);
    CopyDeviceName(d.instance.tszProductName, MAX_PATH, name);
    d.forceFeedback = ff;
    list.push_back(d);
  };
  add(GUID_SysMouse, GUID_SysMouse,
      (version8 ? DI8DEVTYPE_MOUSE : DIDEVTYPE_MOUSE) | (kMouseSubtype << 8), "Mouse", false);
  add(GUID_SysKeyboard, GUID_SysKeyboard,
      (version8 ? DI8DEVTYPE_KEYBOARD : DIDEVTYPE_KEYBOARD) | (kKeyboardSubtype << 8), "Keyboard", false);
  // The joypad list is read on each call, so pads added or removed between enumerations appear or
  // vanish. Keyboard and mouse are always listed.
  for (const JoypadInfo& pad : ListJoypads()) {
    // Version 8 gives 0x15 | 0x100 | 0x10000 = 0x10115, and version 7 gives 4 | (4 << 8) | 0x10000
    // = 0x10404. Each keeps its type in the low byte.
    DWORD type = version8 ? DI8DEVTYPE_GAMEPAD | (1 << 8) : DIDEVTYPE_JOYSTICK | (DIDEVTYPEJOYSTICK_GAMEPAD << 8);
    add(pad.instanceGuid, pad.productGuid, type | DIDEVTYPE_HID, pad.name, pad.rumble);
  }
  return list;
}

// The device class (version 8) or type (version 7) a listing belongs to;
// both number the kinds alike: 2 pointer, 3 keyboard, 4 game controller.
DWORD ClassOf(const DIDEVICEINSTANCEA& instance, bool version8) {
  DWORD type = GET_DIDEVICE_TYPE(instance.dwDevType);
  if (!version8) return type;
  // In version 8, every type other than mouse or keyboard counts as a game controller, so a
  // gamepad's 0x15 lands in class 4.
  switch (type) {
    case DI8DEVTYPE_MOUSE: return DI8DEVCLASS_POINTER;
    case DI8DEVTYPE_KEYBOARD: return DI8DEVCLASS_KEYBOARD;
    default: return DI8DEVCLASS_GAMECTRL;
  }
}

// What both versions share.
class DirectInputCore {
 public:
  explicit DirectInputCore(bool version8) : version8_(version8) {}

  HRESULT Initialize(HINSTANCE instance, DWORD version) {
    if (instance == nullptr) return DIERR_INVALIDPARAM;
    // Version 8 accepts exactly 0x0800. Version 7 accepts 0x0300 through 0x0700, so 0x0500
    // succeeds and 0x0800 gets DIERR_BETADIRECTINPUTVERSION. A rejected call does not set
    // initialized_.
    DWORD lowest = version8_ ? 0x0800 : 0x0300;
    DWORD highest = version8_ ? 0x0800 : 0x0700;
    if (version < lowest) return DIERR_OLDDIRECTINPUTVERSION;
    if (version > highest) return DIERR_BETADIRECTINPUTVERSION;
    StartInputListening();
    StartJoysticks();  // no joystick support is no joypads, not a failure
    initialized_ = true;
    return DI_OK;
  }

  HRESULT EnumDevices(DWORD kind, LPDIENUMDEVICESCALLBACKA callback, LPVOID context, DWORD flags) {
    if (!initialized_) return DIERR_NOTINITIALIZED;
    // In version 7, type 1 matches no listing, because listings carry types 2 to 4. The callback
    // is then never called, and DI_OK is still returned.
    if (callback == nullptr || kind > DI8DEVCLASS_GAMECTRL) return DIERR_INVALIDPARAM;
    for (const DeviceListing& d : ListDevices(version8_)) {
      if (kind != 0 && ClassOf(d.instance, version8_) != kind) continue;
      if ((flags & DIEDFL_FORCEFEEDBACK) && !d.forceFeedback) continue;
      // The record passed to the callback lives in a list built for this call, so the callback
      // must copy whatever it keeps.
      if (callback(&d.instance, context) == DIENUM_STOP) break;
    }
    return DI_OK;
  }

  HRESULT GetDeviceStatus(REFGUID device) {
    if (!initialized_) return DIERR_NOTINITIALIZED;
    if (device == GUID_SysKeyboard || device == GUID_SysMouse) return DI_OK;
    // DI_NOTATTACHED is S_FALSE, a success code. Callers must compare the result with DI_OK to
    // learn whether a pad is present.
    return JoypadInstanceFromGuid(device) >= 0 ? DI_OK : DI_NOTATTACHED;
  }

  HRESULT Make(REFGUID device, InputDevice** made) {
    *made = nullptr;
    if (!initialized_) return DIERR_NOTINITIALIZED;
    if (device == GUID_SysKeyboard) {
      *made = new InputDevice(InputDeviceKind::Keyboard, version8_);
    } else if (device == GUID_SysMouse) {
      *made = new InputDevice(InputDeviceKind::Mouse, version8_);
    } else {
      int id = JoypadInstanceFromGuid(device);
      if (id < 0) return DIERR_DEVICENOTREG;
      auto* pad = new InputDevice(InputDeviceKind::Joypad, version8_);
      if (!pad->OpenJoypad(id)) {
        // A pad that fails to open is released rather than handed out.
        pad->Release();
        return DIERR_DEVICENOTREG;
      }
      *made = pad;
    }
    return DI_OK;
  }

 private:
  const bool version8_;
  bool initialized_ = false;
};

class DirectInput7 final : public ComObject<IDirectInput7A> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    return Offer(iid, {IID_IDirectInput7A}, object);
  }
  // Hands Make's reference straight to the caller; on failure the pointer copied out is null.
  HRESULT STDMETHODCALLTYPE CreateDevice(REFGUID device, LPDIRECTINPUTDEVICEA* created, LPUNKNOWN outer) override {
    if (created == nullptr) return DIERR_INVALIDPARAM;
    *created = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    InputDevice* made;
    HRESULT hr = core_.Make(device, &made);
    *created = made;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE EnumDevices(DWORD devType, LPDIENUMDEVICESCALLBACKA callback, LPVOID context,
                                        DWORD flags) override {
    return core_.EnumDevices(devType, callback, context, flags);
  }
  HRESULT STDMETHODCALLTYPE GetDeviceStatus(REFGUID device) override { return core_.GetDeviceStatus(device); }
  // Shows nothing and reports success.
  HRESULT STDMETHODCALLTYPE RunControlPanel(HWND, DWORD) override { return DI_OK; }
  HRESULT STDMETHODCALLTYPE Initialize(HINSTANCE instance, DWORD version) override {
    return core_.Initialize(instance, version);
  }
  HRESULT STDMETHODCALLTYPE CreateDeviceEx(REFGUID device, REFIID iid, LPVOID* created, LPUNKNOWN outer) override {
    if (created == nullptr) return DIERR_INVALIDPARAM;
    *created = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    InputDevice* made;
    HRESULT hr = core_.Make(device, &made);
    if (FAILED(hr)) return hr;
    // The caller gets the reference QueryInterface adds, and the Release drops the one Make
    // created. If iid is not offered, the caller ends up with nothing.
    hr = made->QueryInterface(iid, created);
    made->Release();
    return hr;
  }

 private:
  // The destructor is private, so instances cannot live on the stack or be deleted directly.
  ~DirectInput7() override = default;
  // false selects the version 7 range in Initialize and the version 7 type numbering in listings
  // and EnumDevices.
  DirectInputCore core_{false};
};

class DirectInput8 final : public ComObject<IDirectInput8A> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    return Offer(iid, {IID_IDirectInput8A}, object);
  }
  HRESULT STDMETHODCALLTYPE CreateDevice(REFGUID device, LPDIRECTINPUTDEVICE8A* created, LPUNKNOWN outer) override {
    if (created == nullptr) return DIERR_INVALIDPARAM;
    *created = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    InputDevice* made;
    HRESULT hr = core_.Make(device, &made);
    *created = made;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE EnumDevices(DWORD devClass, LPDIENUMDEVICESCALLBACKA callback, LPVOID context,
                                        DWORD flags) override {
    return core_.EnumDevices(devClass, callback, context, flags);
  }
  HRESULT STDMETHODCALLTYPE GetDeviceStatus(REFGUID device) override { return core_.GetDeviceStatus(device); }
  HRESULT STDMETHODCALLTYPE RunControlPanel(HWND, DWORD) override { return DI_OK; }
  HRESULT STDMETHODCALLTYPE Initialize(HINSTANCE instance, DWORD version) override {
    return core_.Initialize(instance, version);
  }

 private:
  ~DirectInput8() override = default;
  DirectInputCore core_{true};
};

template <typename T>
HRESULT CreateObject(REFIID iid, void** object) {
  // The caller keeps only the reference QueryInterface adds. Initialize must still succeed before
  // devices can be listed or made.
  auto* made = new T();
  HRESULT hr = made->QueryInterface(iid, object);
  made->Release();
  return hr;
}

}  // namespace

// CoCreateInstance reaches each object's factory through these entries, matched by CLSID.
extern const PLATFORM_COM_CLASS kClassDirectInput = {&CLSID_DirectInput, "DirectInput", CreateObject<DirectInput7>};
extern const PLATFORM_COM_CLASS kClassDirectInput8 = {&CLSID_DirectInput8, "DirectInput8",
                                                      CreateObject<DirectInput8>};
