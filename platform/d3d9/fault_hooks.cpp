// Test hooks of the Direct3D service: lost devices, failing device, buffer
// and volume-texture creation, the window image and a volume's texels.
#include <atomic>
#include <mutex>
#include <set>

#include "platform/d3d9/device.h"
#include "platform/d3d9/fault_hooks.h"
#include "platform/d3d9/volume_texture.h"

namespace {

// Guards the device set and the four buffer and volume counters; gCreationFaults is atomic and is
// not guarded by it.
std::mutex gLock;
// Built on first use, so registration works whatever the order in which static objects are
// initialised.
std::set<D3d9Device*>& Devices() {
  static std::set<D3d9Device*> devices;
  return devices;
}
// Only a pending count: device creations have no skip count, unlike buffers and volumes.
std::atomic<int> gCreationFaults{0};
// Buffer creations still to succeed before the faults, and the faults;
// the same for volume textures.
int gBufferSkips = 0;
int gBufferFaults = 0;
int gVolumeSkips = 0;
int gVolumeFaults = 0;

// Example: with skips 2 and faults 1, calls 1 and 2 return false (skips reach 0), call 3 returns
// true and call 4 returns false; while faults is 0, skips is left untouched.
bool ConsumeFault(int* skips, int* faults) {
  std::lock_guard<std::mutex> guard(gLock);
  if (*faults == 0) return false;
  if (*skips > 0) {
    --*skips;
    return false;
  }
  --*faults;
  return true;
}

}  // namespace

void RegisterD3d9Device(D3d9Device* device) {
  std::lock_guard<std::mutex> guard(gLock);
  Devices().insert(device);
}

void UnregisterD3d9Device(D3d9Device* device) {
  std::lock_guard<std::mutex> guard(gLock);
  Devices().erase(device);
}

bool ConsumeD3d9DeviceCreationFault() {
  int faults = gCreationFaults.load();
  // compare_exchange_weak reloads faults when it fails, spuriously or not, so concurrent callers
  // each take a distinct fault and the count never drops below zero.
  while (faults > 0) {
    if (gCreationFaults.compare_exchange_weak(faults, faults - 1)) return true;
  }
  return false;
}

bool ConsumeD3d9BufferCreationFault() { return ConsumeFault(&gBufferSkips, &gBufferFaults); }

bool ConsumeD3d9VolumeCreationFault() { return ConsumeFault(&gVolumeSkips, &gVolumeFaults); }

void PlatformD3d9LoseDevices() {
  std::lock_guard<std::mutex> guard(gLock);
  // MarkLost is called under gLock, so no device can unregister while the set is walked.
  for (D3d9Device* device : Devices()) device->MarkLost();
}

// Zero or negative counts mean no failures, since the consume loop runs only while the count is
// above 0.
void PlatformD3d9FailDeviceCreations(int count) { gCreationFaults = count; }

void PlatformD3d9FailBufferCreations(int skip, int count) {
  std::lock_guard<std::mutex> guard(gLock);
  // Negative values are clamped to 0, so a negative skip means the faults start at once.
  gBufferSkips = skip > 0 ? skip : 0;
  gBufferFaults = count > 0 ? count : 0;
}

void PlatformD3d9FailVolumeTextureCreations(int skip, int count) {
  std::lock_guard<std::mutex> guard(gLock);
  gVolumeSkips = skip > 0 ? skip : 0;
  gVolumeFaults = count > 0 ? count : 0;
}

// Devices already marked lost stay lost; only the pending creation faults are cleared.
void PlatformD3d9ResetFaults() {
  gCreationFaults = 0;
  PlatformD3d9FailBufferCreations(0, 0);
  PlatformD3d9FailVolumeTextureCreations(0, 0);
}

bool PlatformD3d9ReadVolumeTexture(IDirect3DVolumeTexture9* volume, std::vector<uint8_t>* texels) {
  if (volume == nullptr || texels == nullptr) return false;
  // The downcast is unchecked, so only volume textures made by this service may be passed.
  return static_cast<D3d9VolumeTexture*>(volume)->ReadTexels(texels);
}

bool PlatformD3d9ReadWindowImage(IDirect3DDevice9* device, std::vector<uint32_t>* pixels, int* width, int* height) {
  if (device == nullptr) return false;
  return static_cast<D3d9Device*>(device)->ReadWindowImage(pixels, width, height);
}

bool PlatformD3d9FrameStatsForTests(IDirect3DDevice9* device, D3D9_FRAME_STATS* stats) {
  if (device == nullptr || stats == nullptr) return false;
  *stats = static_cast<D3d9Device*>(device)->frameStats();
  return true;
}
