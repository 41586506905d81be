// The maximum-brightness volume: a 128 x 128 x 128 lookup texture that the
// programmable shaders index with a colour's red, green and blue halved, and
// that gives back the colour of the same hue and saturation at full value.
// It lives in the default pool, so it is made again with every device.
#include <algorithm>

#include "runtime/core/log.h"
#include "runtime/core/text_encoding.h"
#include "runtime/graphics/device_layer.h"
#include "runtime/graphics/device_resources.h"
#include "runtime/graphics/device_wrappers.h"

namespace {

constexpr int kVolumeSide = 128;
// Texels whose colour has every channel below 16 (2 x 8) are white: too dark
// for their hue to mean anything.
constexpr int kDarkSide = 8;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

IDirect3DVolumeTexture9* gVolume = nullptr;

}  // namespace

uint32_t MaxBrightnessColor(int red, int green, int blue) {
  const int high = std::max({red, green, blue});
  const int low = std::min({red, green, blue});
  if (high == low) return kWhite;
  // At full value the largest channel is 255 and the smallest 255 minus the
  // saturation; the middle one keeps its place between them.
  const int saturation = (high - low) * 255 / high;
  auto scale = [&](int c) { return static_cast<uint32_t>(255 - saturation + (c - low) * saturation / (high - low)); };
  return 0xFF000000u | (scale(red) << 16) | (scale(green) << 8) | scale(blue);
}

int CreateMaxBrightnessVolume() {
  ReleaseMaxBrightnessVolume();
  if (FAILED(Direct3DDevice9_CreateVolumeTexture(kVolumeSide, kVolumeSide, kVolumeSide, 1, 0, D3DFMT_X8R8G8B8,
                                                 D3DPOOL_DEFAULT, &gVolume, nullptr))) {
    gVolume = nullptr;
    ErrorLogAdd(SJIS("RGBカラーを輝度を最大にしたRGB値に変換するためのボリュームテクスチャの作成に失敗しました\n"));
    return -1;
  }
  IDirect3DVolumeTexture9* source = nullptr;
  if (FAILED(Direct3DDevice9_CreateVolumeTexture(kVolumeSide, kVolumeSide, kVolumeSide, 1, 0, D3DFMT_X8R8G8B8,
                                                 D3DPOOL_SYSTEMMEM, &source, nullptr))) {
    ErrorLogAdd(
        SJIS("RGBカラーを輝度を最大にしたRGB値に変換するための転送元用ボリュームテクスチャの作成に失敗しました\n"));
    ReleaseMaxBrightnessVolume();
    return -1;
  }
  D3DLOCKED_BOX locked = {};
  if (FAILED(Direct3DVolumeTexture9_LockBox(source, 0, &locked, nullptr, 0))) {
    ErrorLogAdd(
        SJIS("RGBカラーを輝度を最大にしたRGB値に変換するための転送元用ボリュームテクスチャのロックに失敗しました\n"));
    ComRelease(source);
    ReleaseMaxBrightnessVolume();
    return -1;
  }
  for (int z = 0; z < kVolumeSide; ++z) {
    for (int y = 0; y < kVolumeSide; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) +
                                              static_cast<size_t>(z) * locked.SlicePitch +
                                              static_cast<size_t>(y) * locked.RowPitch);
      for (int x = 0; x < kVolumeSide; ++x) {
        const bool dark = x < kDarkSide && y < kDarkSide && z < kDarkSide;
        row[x] = dark ? kWhite : MaxBrightnessColor(2 * x, 2 * y, 2 * z);
      }
    }
  }
  Direct3DVolumeTexture9_UnlockBox(source, 0);
  Direct3DDevice9_UpdateTexture(source, gVolume);
  ComRelease(source);
  return 0;
}

void ReleaseMaxBrightnessVolume() {
  if (gVolume != nullptr) ComRelease(gVolume);
  gVolume = nullptr;
}

IDirect3DVolumeTexture9* GetMaxBrightnessVolume() { return gVolume; }
