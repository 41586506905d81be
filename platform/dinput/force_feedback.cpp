/*
 * Implements a DirectInput effect whose only output is a motor speed. Configure stores duration,
 * gain and a magnitude taken from the type-specific block. Start, Stop and Unload flip a playing
 * flag, and each change asks the owning device to recompute its rumble through UpdateRumble. The
 * device then calls Contribution, which turns the stored values into a 0..65535 speed and retires
 * the effect once duration times iterations has passed. State changes run under the hub's
 * recursive lock, and once device_ is null most calls report DIERR_NOTINITIALIZED.
 */
#include "platform/dinput/force_feedback.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr uint32_t kEndless = UINT32_MAX;

// Returns the strength before clamping: the absolute constant magnitude, the larger end of a ramp,
// or dwMagnitude for any kind whose block is big enough to read as DIPERIODIC. A missing or too
// small block counts as full strength.
DWORD Magnitude(REFGUID kind, const DIEFFECT& e) {
  if (e.lpvTypeSpecificParams == nullptr) return DI_FFNOMINALMAX;
  if (kind == GUID_ConstantForce && e.cbTypeSpecificParams >= sizeof(DICONSTANTFORCE)) {
    return static_cast<DWORD>(std::abs(static_cast<const DICONSTANTFORCE*>(e.lpvTypeSpecificParams)->lMagnitude));
  }
  if (kind == GUID_RampForce && e.cbTypeSpecificParams >= 2 * sizeof(LONG)) {
    const auto* ramp = static_cast<const LONG*>(e.lpvTypeSpecificParams);
    return static_cast<DWORD>(std::max(std::abs(ramp[0]), std::abs(ramp[1])));
  }
  if (e.cbTypeSpecificParams >= sizeof(DIPERIODIC)) {
    return static_cast<const DIPERIODIC*>(e.lpvTypeSpecificParams)->dwMagnitude;
  }
  return DI_FFNOMINALMAX;
}

}  // namespace

// Holds a device reference for the effect's lifetime; Release drops it unless Detach has cleared
// device_.
ForceEffect::ForceEffect(InputDevice* device, REFGUID kind, Motor motor) : device_(device), kind_(kind), motor_(motor) {
  device_->AddRef();
}

// A null block changes nothing, which keeps the defaults. Gain is checked before any field is
// written, so a rejected call leaves the effect unchanged.
HRESULT ForceEffect::Configure(LPCDIEFFECT e, DWORD flags) {
  if (e == nullptr) return DI_OK;
  if (e->dwSize < sizeof(DIEFFECT)) return DIERR_INVALIDPARAM;
  if ((flags & DIEP_GAIN) && e->dwGain > DI_FFNOMINALMAX) return DIERR_INVALIDPARAM;
  if (flags & DIEP_DURATION) duration_ = e->dwDuration;
  if (flags & DIEP_GAIN) gain_ = e->dwGain;
  if (flags & DIEP_TYPESPECIFICPARAMS) magnitude_ = std::min<DWORD>(Magnitude(kind_, *e), DI_FFNOMINALMAX);
  flags_ = e->dwFlags;
  return DI_OK;
}

HRESULT ForceEffect::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IDirectInputEffect) {
    AddRef();
    *object = static_cast<IDirectInputEffect*>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG ForceEffect::AddRef() { return ++refs_; }

// The effect leaves the device's list before the device reference is dropped and before deletion,
// so the device never keeps a pointer to a freed effect.
ULONG ForceEffect::Release() {
  ULONG left = --refs_;
  if (left == 0) {
    InputDevice* device = nullptr;
    {
      std::lock_guard<std::recursive_mutex> guard(Hub().lock);
      device = device_;
      if (device != nullptr) device->EffectGone(this);
    }
    if (device != nullptr) device->Release();
    delete this;
  }
  return left;
}

HRESULT ForceEffect::GetEffectGuid(LPGUID guid) {
  if (guid == nullptr) return DIERR_INVALIDPARAM;
  *guid = kind_;
  return DI_OK;
}

HRESULT ForceEffect::GetParameters(LPDIEFFECT e, DWORD flags) {
  if (e == nullptr || e->dwSize < sizeof(DIEFFECT)) return DIERR_INVALIDPARAM;
  if (flags & DIEP_DURATION) e->dwDuration = duration_;
  if (flags & DIEP_GAIN) e->dwGain = gain_;
  return DI_OK;
}

HRESULT ForceEffect::SetParameters(LPCDIEFFECT e, DWORD flags) {
  std::lock_guard<std::recursive_mutex> guard(Hub().lock);
  if (device_ == nullptr) return DIERR_NOTINITIALIZED;
  if (e == nullptr) return DIERR_INVALIDPARAM;
  HRESULT hr = Configure(e, flags);
  if (FAILED(hr)) return hr;
  if (flags & DIEP_START) return Start(1, 0);
  if (playing_) device_->UpdateRumble();
  return DI_OK;
}

HRESULT ForceEffect::Start(DWORD iterations, DWORD) {
  std::lock_guard<std::recursive_mutex> guard(Hub().lock);
  if (device_ == nullptr) return DIERR_NOTINITIALIZED;
  // Effects play only while their device is held exclusively, as on the
  // platform.
  if (!device_->ExclusivelyAcquired()) return DIERR_NOTEXCLUSIVEACQUIRED;
  playing_ = true;
  // Zero iterations plays once; INFINITE is kept and makes Contribution treat the effect as
  // endless.
  iterations_ = iterations == 0 ? 1 : iterations;
  startedAt_ = SDL_GetTicks();
  device_->UpdateRumble();
  return DI_OK;
}

HRESULT ForceEffect::Stop() {
  std::lock_guard<std::recursive_mutex> guard(Hub().lock);
  if (device_ == nullptr) return DIERR_NOTINITIALIZED;
  if (!device_->ExclusivelyAcquired()) return DIERR_NOTEXCLUSIVEACQUIRED;
  playing_ = false;
  device_->UpdateRumble();
  return DI_OK;
}

HRESULT ForceEffect::GetEffectStatus(LPDWORD flags) {
  if (flags == nullptr) return DIERR_INVALIDPARAM;
  std::lock_guard<std::recursive_mutex> guard(Hub().lock);
  // Contribution also ends an effect whose time has run out, so a status query can stop it.
  Motor motor;
  uint32_t speed, remaining;
  *flags = Contribution(SDL_GetTicks(), &motor, &speed, &remaining) ? DIEGES_PLAYING : 0;
  return DI_OK;
}

HRESULT ForceEffect::Download() { return device_ != nullptr ? DI_OK : DIERR_NOTINITIALIZED; }

HRESULT ForceEffect::Unload() {
  std::lock_guard<std::recursive_mutex> guard(Hub().lock);
  if (device_ == nullptr) return DIERR_NOTINITIALIZED;
  if (playing_) {
    playing_ = false;
    device_->UpdateRumble();
  }
  return DI_OK;
}

bool ForceEffect::Contribution(uint32_t now, Motor* motor, uint32_t* speed, uint32_t* remainingMs) {
  // Speed is magnitude times gain scaled to 0..65535: magnitude 5000 at gain 10000 gives 5000 *
  // 10000 * 65535 / 10000 / 10000 = 32767.
  if (!playing_) return false;
  uint32_t remaining = kEndless;
  if (duration_ != INFINITE && iterations_ != INFINITE) {
    // Duration is in microseconds: 500000 played twice gives 1000000 / 1000 = 1000 ms.
    uint64_t totalMs = static_cast<uint64_t>(duration_) * iterations_ / 1000;
    // Unsigned subtraction keeps the elapsed time right across a wrap of the tick counter.
    uint32_t elapsed = now - startedAt_;
    if (elapsed >= totalMs) {
      playing_ = false;
      return false;
    }
    // Capped one below kEndless so a finite effect is never reported as endless.
    remaining = static_cast<uint32_t>(std::min<uint64_t>(totalMs - elapsed, kEndless - 1));
  }
  *motor = motor_;
  *speed = static_cast<uint32_t>(static_cast<uint64_t>(magnitude_) * gain_ * 0xFFFF / DI_FFNOMINALMAX / DI_FFNOMINALMAX);
  *remainingMs = remaining;
  return true;
}
