// The reference count and interface hand-out shared by the layer's COM
// objects. An object derives from ComObject<Interface> (the interface it is
// handed out as), answers QueryInterface through Offer with the identifiers
// it accepts besides IUnknown, and is deleted when its last reference goes.
#pragma once

#include <atomic>
#include <initializer_list>

#include "platform/com/com.h"

template <typename Interface>
class ComObject : public Interface {
 public:
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~ComObject() = default;
  HRESULT Offer(REFIID iid, std::initializer_list<IID> offered, void** object) {
    if (object == nullptr) return E_POINTER;
    for (const IID& candidate : offered) {
      if (iid == candidate || iid == IID_IUnknown) {
        AddRef();
        *object = static_cast<Interface*>(this);
        return S_OK;
      }
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }

 private:
  std::atomic<ULONG> refs_{1};
};
