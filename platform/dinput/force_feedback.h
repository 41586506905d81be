// Force-feedback effects, played on the pad's rumble motors: constant and
// ramp forces drive the strong (low-frequency) motor, periodic ones the weak
// (high-frequency) motor, each at its magnitude times its gain. Envelopes,
// directions and trigger buttons are kept but do not shape the rumble.
#pragma once

#include <atomic>

#include "platform/dinput/input_device.h"

class ForceEffect final : public IDirectInputEffect {
 public:
  enum class Motor { Strong, Weak };

  ForceEffect(InputDevice* device, REFGUID kind, Motor motor);
  // Takes the parameters named by `flags` (DIEP_*).
  HRESULT Configure(LPCDIEFFECT parameters, DWORD flags);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetEffectGuid(LPGUID guid) override;
  HRESULT STDMETHODCALLTYPE GetParameters(LPDIEFFECT effect, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE SetParameters(LPCDIEFFECT effect, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE Start(DWORD iterations, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE Stop() override;
  HRESULT STDMETHODCALLTYPE GetEffectStatus(LPDWORD flags) override;
  HRESULT STDMETHODCALLTYPE Download() override;
  HRESULT STDMETHODCALLTYPE Unload() override;

  // Under the hub lock. The motor speed (0..65535) this effect asks for now,
  // and how many more milliseconds it plays (UINT32_MAX: endless); false when
  // it is not playing.
  bool Contribution(uint32_t now, Motor* motor, uint32_t* speed, uint32_t* remainingMs);
  // The device was unacquired or released: the effect stops.
  void Halt() { playing_ = false; }
  void Detach() { device_ = nullptr; }

 private:
  ~ForceEffect() = default;

  std::atomic<ULONG> refs_{1};
  InputDevice* device_;
  const GUID kind_;
  const Motor motor_;
  DWORD duration_ = INFINITE;  // microseconds
  DWORD gain_ = DI_FFNOMINALMAX;
  DWORD magnitude_ = DI_FFNOMINALMAX;
  DWORD flags_ = 0;
  bool playing_ = false;
  uint32_t startedAt_ = 0;
  DWORD iterations_ = 1;
};
