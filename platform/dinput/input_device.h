// One DirectInput device: the system keyboard, the system mouse or a joypad.
#pragma once

#include <atomic>
#include <vector>

#include "platform/dinput/input_state.h"

struct _SDL_Joystick;
class ForceEffect;

enum class InputDeviceKind { Keyboard, Mouse, Joypad };

class InputDevice final : public IDirectInputDevice7A {
 public:
  // `version8` selects which device IIDs QueryInterface answers to.
  InputDevice(InputDeviceKind kind, bool version8);
  // Opens the joypad of an SDL2 instance id; false when it is gone.
  bool OpenJoypad(int instanceId);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetCapabilities(LPDIDEVCAPS caps) override;
  HRESULT STDMETHODCALLTYPE GetProperty(REFGUID property, LPDIPROPHEADER header) override;
  HRESULT STDMETHODCALLTYPE SetProperty(REFGUID property, LPCDIPROPHEADER header) override;
  HRESULT STDMETHODCALLTYPE Acquire() override;
  HRESULT STDMETHODCALLTYPE Unacquire() override;
  HRESULT STDMETHODCALLTYPE GetDeviceState(DWORD size, LPVOID data) override;
  HRESULT STDMETHODCALLTYPE SetDataFormat(LPCDIDATAFORMAT format) override;
  HRESULT STDMETHODCALLTYPE SetEventNotification(HANDLE event) override;
  HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND window, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE GetDeviceInfo(LPDIDEVICEINSTANCEA instance) override;
  HRESULT STDMETHODCALLTYPE CreateEffect(REFGUID effect, LPCDIEFFECT parameters, LPDIRECTINPUTEFFECT* created,
                                         LPUNKNOWN outer) override;
  HRESULT STDMETHODCALLTYPE Poll() override;

  // From the SDL2 listener, under the hub lock.
  InputDeviceKind Kind() const { return kind_; }
  void KeyboardChanged();
  void MouseMoved(LONG dx, LONG dy, LONG dz);
  void FocusLost(HWND window);

  // From the effects, under the hub lock.
  bool ExclusivelyAcquired() const;
  void EffectGone(ForceEffect* effect);
  // Sets the pad's motors from the effects now playing.
  void UpdateRumble();
  // Restarts a long rumble before SDL2 lets it run out (under the hub lock).
  void RenewRumble();

 private:
  ~InputDevice();

  struct Axis {
    LONG min = 0;
    LONG max = 0xFFFF;
    DWORD deadZone = 0;      // of 10000
    DWORD saturation = 10000;
  };
  static constexpr int kAxes = 8;  // X, Y, Z, Rx, Ry, Rz and two sliders

  void Signal();
  bool ForegroundAllowed() const;
  // The axes a property names: all of them, or the one at a state offset.
  bool AxesOf(const DIPROPHEADER& header, int* first, int* last) const;
  LONG ScaleAxis(int axis, int raw) const;
  void ReadJoypad(DIJOYSTATE2* state);
  void StopEffects();

  std::atomic<ULONG> refs_{1};
  const InputDeviceKind kind_;
  const bool version8_;
  LPCDIDATAFORMAT format_ = nullptr;
  HWND window_ = nullptr;
  DWORD cooperation_ = DISCL_NONEXCLUSIVE | DISCL_BACKGROUND;
  bool acquired_ = false;
  bool lost_ = false;
  HANDLE event_ = nullptr;
  DWORD bufferSize_ = 0;
  DWORD axisMode_ = DIPROPAXISMODE_REL;
  LONG mouseDx_ = 0, mouseDy_ = 0, mouseDz_ = 0;
  // Joypad.
  _SDL_Joystick* joystick_ = nullptr;
  int instanceId_ = -1;
  GUID instanceGuid_ = {};
  GUID productGuid_ = {};
  std::string name_;
  Axis axes_[kAxes];
  DWORD forceGain_ = DI_FFNOMINALMAX;
  std::vector<ForceEffect*> effects_;
  uint32_t rumbleRenewedAt_ = 0;
  bool rumbling_ = false;
};
