/*
 * Keeps the 3-D lights, the material and the fog settings, and writes them to the device. Lights
 * live in a fixed table of allocated records. Each handle packs a kind, a cycling check number and
 * the slot, so a handle to a freed and reused slot is refused. Creating, deleting and enabling
 * lights only mark the table dirty. ApplyLights, run before a lit draw, then gives the enabled
 * lights device indices and writes those that moved or changed. The material waits for
 * ApplyPendingMaterial. The fog setters reach the state cache at once only in hardware mode;
 * otherwise the values go through ApplyFogStates.
 */
#include "runtime/graphics/lights.h"

#include <cmath>
#include <cstring>

#include "runtime/core/core_api.h"
#include "runtime/core/debug_alloc.h"
#include "runtime/core/text_encoding.h"
#include "runtime/graphics/device_layer.h"
#include "runtime/graphics/device_wrappers.h"
#include "runtime/graphics/draw_settings.h"
#include "runtime/graphics/programmable_stage.h"
#include "runtime/graphics/screen_mode.h"
#include "runtime/graphics/state_cache.h"
#include "runtime/graphics/vertex_batch.h"

LIGHTSTATE Lights = {};
FOGSTATE Fog = {};

namespace {

// A handle keeps its slot in bits 0 to 15 and its check number from bit 16. Check numbers stay
// below 1023, so they fit bits 16 to 25 and never reach the kind bits. Slot 5 with check 3 gives
// 0x2C000000 | 0x30000 | 5 = 0x2C030005.
constexpr int kLightSlotMask = 0xFFFF;
constexpr int kLightCheckShift = 16;
constexpr int kLightKindMask = 0x7C000000;
constexpr float kDefaultAmbient = 0.33f;
constexpr float kDefaultRange = 2000.0f;
constexpr float kDefaultAttenuation = 0.1f;
constexpr float kDefaultAngle = 2.0f;
constexpr float kDefaultFogEnd = 1500.0f;
constexpr int kFogModeLinear = 3;
constexpr float kMaterialDiffuse = 0.8f;
constexpr float kMaterialPower = 20.0f;

// Resolves a handle only when it is non-negative, of the light kind and in range, its slot is
// filled and the stored handle equals it. A stale handle whose slot was reused under another check
// number gets null.
LIGHTDATA* LightOf(int handle) {
  if (handle < 0 || (handle & kLightKindMask) != kLightHandleKind) return nullptr;
  const int slot = handle & kLightSlotMask;
  if (slot >= kMaxLights) return nullptr;
  LIGHTDATA* light = Lights.table[slot];
  if (light == nullptr || light->handle != handle) return nullptr;
  return light;
}

// Indices from 256 up are sent to the device but not mirrored, because the mirror arrays hold 256
// entries. Without a valid device only the mirror is written.
void WriteDeviceLight(int index, const D3DLIGHT9& light) {
  if (index < kMaxDeviceLights) Lights.deviceLights[index] = light;
  if (IsD3DDeviceValid()) Direct3DDevice9_SetLight(static_cast<DWORD>(index), &light);
}

// highestEnabled only grows here; DeleteEveryLight sets it back to 0.
void EnableDeviceLight(int index, int enable) {
  if (index < kMaxDeviceLights) {
    Lights.deviceLightEnabled[index] = enable;
    if (enable && index > Lights.highestEnabled) Lights.highestEnabled = index;
  }
  if (IsD3DDeviceValid()) Direct3DDevice9_LightEnable(static_cast<DWORD>(index), enable ? TRUE : FALSE);
}

}  // namespace

// Linear fog in white from distance 0 to 1500, with density 1.
void ResetFogSettings() {
  Fog.mode = kFogModeLinear;
  Fog.color = 0xFFFFFF;
  Fog.start = 0.0f;
  Fog.end = kDefaultFogEnd;
  Fog.density = 1.0f;
}

// The material is zeroed before its diffuse (0.8 grey, opaque) and ambient (0.8 grey, alpha 0) are
// set, so specular and emissive stay black. materialPending makes ApplyPendingMaterial send it.
void ResetLightSettings() {
  Lights.dirty = 1;
  std::memset(&Lights.material, 0, sizeof(Lights.material));
  Lights.material.Diffuse = D3DCOLORVALUE{kMaterialDiffuse, kMaterialDiffuse, kMaterialDiffuse, 1.0f};
  Lights.material.Ambient = D3DCOLORVALUE{kMaterialDiffuse, kMaterialDiffuse, kMaterialDiffuse, 0.0f};
  Lights.material.Power = kMaterialPower;
  Lights.materialPending = 1;
  // The default light points along (1, -1, 1), stored normalised as about (0.577, -0.577, 0.577).
  Lights.defaultLight = CreateDirectionalLight(1.0f, -1.0f, 1.0f);
}

int SetUseLighting(int flag) {
  // Stored inverted so that the zeroed LIGHTSTATE starts with lighting on.
  Lights.lightingOff = flag ? 0 : 1;
  Lights.dirty = 1;
  return 0;
}

int GetUseLighting() { return Lights.lightingOff ? 0 : 1; }

namespace {

// A new light of the defaults with the type and the fields the creator sets;
// its handle or -1 when every slot is taken.
template <typename Fill>
int NewLight(D3DLIGHTTYPE type, Fill fill) {
  // New lights go at Lights.highest while it is below the limit. Slots freed below it are reused
  // only after the table has grown to 4,096, when the first empty slot is searched for.
  int slot = Lights.highest;
  if (slot >= kMaxLights) {
    for (slot = 0; slot < kMaxLights && Lights.table[slot] != nullptr; ++slot) {
    }
    // Every slot is taken: the table's limit.
    if (slot >= kMaxLights) return -1;
  }
  // The memory comes zeroed, so position, direction and attenuations 1 and 2 stay 0 unless the
  // creator sets them. A failed allocation ends the program.
  auto* light = static_cast<LIGHTDATA*>(MemCalloc(sizeof(LIGHTDATA)));
  if (light == nullptr) ErrorExit(SJIS("ライト用のメモリの確保に失敗しました"));
  light->light.Type = type;
  light->light.Diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
  light->light.Specular = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
  light->light.Ambient = D3DCOLORVALUE{kDefaultAmbient, kDefaultAmbient, kDefaultAmbient, kDefaultAmbient};
  light->light.Range = kDefaultRange;
  light->light.Falloff = 1.0f;
  light->light.Attenuation0 = kDefaultAttenuation;
  light->light.Theta = kDefaultAngle;
  light->light.Phi = kDefaultAngle;
  // Runs after the defaults so that the creator's fields override them.
  fill(&light->light);
  light->deviceIndex = -1;
  // The check number cycles from 0 to 1022: after 1022 the next light gets 0 again.
  light->checkNumber = Lights.nextCheck;
  Lights.nextCheck = Lights.nextCheck + 1 >= kLightCheckLimit ? 0 : Lights.nextCheck + 1;
  light->handle = kLightHandleKind | (light->checkNumber << kLightCheckShift) | slot;
  light->enabled = 1;
  light->changed = 1;
  Lights.table[slot] = light;
  ++Lights.count;
  if (slot + 1 > Lights.highest) Lights.highest = slot + 1;
  Lights.dirty = 1;
  return light->handle;
}

// A zero-length vector gives (0, 0, 1) instead of a division by zero.
D3DVECTOR Normalised(float x, float y, float z) {
  const float length = std::sqrt(x * x + y * y + z * z);
  return length > 0.0f ? D3DVECTOR{x / length, y / length, z / length} : D3DVECTOR{0, 0, 1};
}

}  // namespace

int CreateDirectionalLight(float x, float y, float z) {
  return NewLight(D3DLIGHT_DIRECTIONAL, [&](D3DLIGHT9* l) { l->Direction = Normalised(x, y, z); });
}

int CreatePointLight(float x, float y, float z, float range, float attenuation0, float attenuation1,
                     float attenuation2) {
  return NewLight(D3DLIGHT_POINT, [&](D3DLIGHT9* l) {
    l->Position = D3DVECTOR{x, y, z};
    l->Range = range;
    l->Attenuation0 = attenuation0;
    l->Attenuation1 = attenuation1;
    l->Attenuation2 = attenuation2;
  });
}

int CreateSpotLight(float x, float y, float z, float dx, float dy, float dz, float outAngle, float inAngle,
                    float range, float attenuation0, float attenuation1, float attenuation2) {
  return NewLight(D3DLIGHT_SPOT, [&](D3DLIGHT9* l) {
    l->Position = D3DVECTOR{x, y, z};
    l->Direction = Normalised(dx, dy, dz);
    // The outer angle goes to Phi and the inner one to Theta, the reverse of the argument order.
    l->Phi = outAngle;
    l->Theta = inAngle;
    l->Range = range;
    l->Attenuation0 = attenuation0;
    l->Attenuation1 = attenuation1;
    l->Attenuation2 = attenuation2;
  });
}

// The table is marked dirty so the next ApplyLights packs the device indices again and turns off
// the index this light held.
int DeleteLight(int handle) {
  LIGHTDATA* light = LightOf(handle);
  if (light == nullptr) return -1;
  const int slot = handle & kLightSlotMask;
  if (light->deviceIndex >= 0) Lights.dirty = 1;
  --Lights.count;
  Lights.table[slot] = nullptr;
  // highest shrinks only when the last used slot goes, and then past every empty slot below it.
  // With slots 0 and 3 used and slot 3 deleted, highest becomes 1.
  if (slot + 1 == Lights.highest) {
    while (Lights.highest > 0 && Lights.table[Lights.highest - 1] == nullptr) --Lights.highest;
  }
  MemFree(light);
  Lights.dirty = 1;
  return 0;
}

// The loop bound is read again each round, so it follows highest when a deletion lowers it.
int DeleteAllLights() {
  for (int slot = 0; slot < Lights.highest; ++slot) {
    LIGHTDATA* light = Lights.table[slot];
    if (light != nullptr && light->handle != Lights.defaultLight) DeleteLight(light->handle);
  }
  return 0;
}

void DeleteEveryLight() {
  DeleteAllLights();
  DeleteLight(Lights.defaultLight);
  Lights.defaultLight = -1;
  // With lastDeviceIndex -1, the next ApplyLights turns off no index on the new device.
  Lights.lastDeviceIndex = -1;
  // The device goes with the graphics: the next one starts with no light.
  std::memset(Lights.deviceLightEnabled, 0, sizeof(Lights.deviceLightEnabled));
  Lights.highestEnabled = 0;
}

int SetLightEnable(int handle, int flag) {
  LIGHTDATA* light = LightOf(handle);
  if (light == nullptr) return -1;
  light->enabled = flag ? 1 : 0;
  Lights.dirty = 1;
  return 0;
}

// Device indices are packed from 0 in type order, and within a type in slot order. A point light
// in slot 0 and a directional light in slot 1 get indices 1 and 0.
int ApplyLights() {
  // The lighting switch goes to the state cache on every call, even when no light has changed.
  SetLightingCached(GetUseLighting());
  if (!Lights.dirty && !Lights.force) return 0;
  // Directional lights first, then spots, then points.
  static constexpr D3DLIGHTTYPE kOrder[3] = {D3DLIGHT_DIRECTIONAL, D3DLIGHT_SPOT, D3DLIGHT_POINT};
  int next = 0;
  for (D3DLIGHTTYPE type : kOrder) {
    for (int slot = 0; slot < Lights.highest; ++slot) {
      LIGHTDATA* light = Lights.table[slot];
      if (light == nullptr || light->light.Type != type) continue;
      if (!light->enabled) {
        light->deviceIndex = -1;
        continue;
      }
      const int index = next++;
      // A light is written only when its index moved, it is marked changed, or a rewrite is
      // forced. A disabled light takes no index and holds -1.
      if (index != light->deviceIndex || light->changed || Lights.force) {
        WriteDeviceLight(index, light->light);
        EnableDeviceLight(index, 1);
      }
      light->deviceIndex = index;
      light->changed = 0;
    }
  }
  // Indices left over from the last pass are turned off. With three lights before (last index 2)
  // and one now, indices 1 and 2 are turned off.
  for (int index = next; index <= Lights.lastDeviceIndex; ++index) EnableDeviceLight(index, 0);
  Lights.lastDeviceIndex = next - 1;
  Lights.dirty = 0;
  Lights.force = 0;
  // Told last, once the enabled lights and their indices are settled.
  RuntimeProgrammableStage().updateLightingShaderIndex();
  return 0;
}

void ForceLightsRewrite() { Lights.force = 1; }

// Copies the material; the device gets it only at ApplyPendingMaterial.
int SetMaterial(const D3DMATERIAL9* material) {
  Lights.material = *material;
  Lights.materialPending = 1;
  return 0;
}

// Queued vertices are drawn first so they keep the old material. Without a valid device the
// material stays pending.
void ApplyPendingMaterial() {
  if (!Lights.materialPending || !IsD3DDeviceValid()) return;
  RenderVertexBuffer(0);
  Direct3DDevice9_SetMaterial(&Lights.material);
  Lights.materialPending = 0;
}

// Only stored in the draw settings; the fog mode, colour and distances are set separately.
int SetFogEnable(int flag) {
  DrawSettings.fogEnable = flag ? 1 : 0;
  return 0;
}

int SetFogMode(int mode) {
  Fog.mode = mode;
  // In software mode the fog setters only store the value; ApplyFogStates hands it over later.
  if (IsHardwareMode()) SetFogModeCached(mode);
  return 0;
}

int SetFogColor(int red, int green, int blue) {
  // Each channel keeps its low 8 bits, giving 0x00RRGGBB: a red of 300 becomes 44.
  Fog.color = (static_cast<DWORD>(red & 0xFF) << 16) | (static_cast<DWORD>(green & 0xFF) << 8) |
              static_cast<DWORD>(blue & 0xFF);
  if (IsHardwareMode()) SetFogColorCached(Fog.color);
  return 0;
}

int SetFogStartEnd(float start, float end) {
  Fog.start = start;
  Fog.end = end;
  if (IsHardwareMode()) SetFogStartEndCached(start, end);
  return 0;
}

int SetFogDensity(float density) {
  Fog.density = density;
  if (IsHardwareMode()) SetFogDensityCached(density);
  return 0;
}

// Sends all four fog settings through the state cache, whatever the mode.
void ApplyFogStates() {
  SetFogModeCached(Fog.mode);
  SetFogColorCached(Fog.color);
  SetFogStartEndCached(Fog.start, Fog.end);
  SetFogDensityCached(Fog.density);
}
