// An enumerator over a snapshot of interface pointers (a filter's pins, a
// graph's filters). It holds a reference on every item for its own life, so
// what it hands out stays alive while it is walked.
#pragma once

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "platform/com/com_object.h"
#include "platform/dshow/dshow.h"

template <typename Enumerator, typename Item, const GUID& kEnumeratorIid>
class InterfaceEnumerator final : public ComObject<Enumerator> {
 public:
  InterfaceEnumerator(std::vector<Item*> items, size_t position) : items_(std::move(items)), position_(position) {
    for (Item* item : items_) item->AddRef();
  }
  ~InterfaceEnumerator() override {
    for (Item* item : items_) item->Release();
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    return this->Offer(iid, {kEnumeratorIid}, object);
  }
  HRESULT STDMETHODCALLTYPE Next(ULONG count, Item** out, ULONG* fetched) override {
    if (out == nullptr) return E_POINTER;
    if (fetched == nullptr && count > 1) return E_INVALIDARG;
    ULONG n = 0;
    while (n < count && position_ < items_.size()) {
      out[n] = items_[position_++];
      out[n]->AddRef();
      ++n;
    }
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    position_ = std::min(items_.size(), position_ + count);
    return position_ < items_.size() ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    position_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(Enumerator** clone) override {
    if (clone == nullptr) return E_POINTER;
    *clone = new (std::nothrow) InterfaceEnumerator(items_, position_);
    return *clone ? S_OK : E_OUTOFMEMORY;
  }

 private:
  std::vector<Item*> items_;
  size_t position_;
};
