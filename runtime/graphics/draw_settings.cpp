/*
 * Holds the one global DRAWSETTINGS record and the calls that read and change it: blend mode and
 * parameter, brightness, texture transform, transparent colour and the creation snapshot. The
 * blend and brightness setters pass each new value on to the software renderer through the
 * SetMemImg calls, and in hardware mode recompute diffuseColor, so the vertex colour follows
 * blendParam and the three brightness bytes. ResetDrawSettings zeroes the record at a graphics
 * start, carries four switches over, then runs the fog, mask, draw-screen, camera and light
 * resets. GetColor and GetColorRGB convert between 8-bit channels and the screen's colour layout.
 */
#include "runtime/graphics/draw_settings.h"

#include <cstring>

#include "runtime/graphics/camera.h"
#include "runtime/graphics/draw_screen.h"
#include "runtime/graphics/graphics_wait.h"
#include "runtime/graphics/lights.h"
#include "runtime/graphics/mask.h"
#include "runtime/graphics/device_caps.h"
#include "runtime/graphics/screen_mode.h"
#include "runtime/softrender/memimg.h"
#include "runtime/softrender/memimg_state.h"


namespace {

// Starts from all zero, then sets full brightness, opaque white diffuse (alpha 255, RGB 255), no
// blend graphic and no alpha-test override (-1).
DRAWSETTINGS MakeInitialDrawSettings() {
  DRAWSETTINGS s = {};
  s.brightRed = s.brightGreen = s.brightBlue = 255;
  s.diffuseColor = 0xFFFFFFFFu;
  s.blendGraph = -1;
  s.alphaTestFunc = -1;
  return s;
}

// Screen-space vertices sit at this depth unless a caller asks otherwise.
constexpr float kDefaultDrawZ = 0.2f;

// For example, 300 gives 255 and -4 gives 0.
int ClampByte(int value) { return value < 0 ? 0 : (value > 255 ? 255 : value); }

void RecomputeDiffuse() { DrawSettings.diffuseColor = GetDrawDiffuseColor(); }

}  // namespace

// Before the first graphics start: no blend, full brightness, no blend graphic.
DRAWSETTINGS DrawSettings = MakeInitialDrawSettings();


// The four switches are read before the memset wipes the record and written back right after it.
void ResetDrawSettings() {
  const int noRestore = DrawSettings.noRestoreSource;
  const int noManaged = DrawSettings.noManagedTexture;
  const int noDepth = DrawSettings.noDepthBuffer;
  const int deviceSwitch = DrawSettings.deviceCreationSwitch;
  std::memset(&DrawSettings, 0, sizeof(DrawSettings));
  DrawSettings.noRestoreSource = noRestore;
  DrawSettings.noManagedTexture = noManaged;
  DrawSettings.noDepthBuffer = noDepth;
  DrawSettings.deviceCreationSwitch = deviceSwitch;
  // This runs after the switches are restored, because GetDefaultCreateGraphParams reads
  // noManagedTexture and noDepthBuffer from this same record.
  GetDefaultCreateGraphParams(&DrawSettings.create);
  DrawSettings.blendGraph = -1;
  for (int s = 0; s < kDrawSettingSamplers; ++s) {
    DrawSettings.addressU[s] = DrawSettings.addressV[s] = DrawSettings.addressW[s] = D3DTADDRESS_CLAMP;
  }
  DrawSettings.z2d = ZBUFFERSET{0, 0, D3DCMP_LESSEQUAL, 0};
  DrawSettings.z3d = ZBUFFERSET{0, 0, D3DCMP_LESSEQUAL, 0};
  DrawSettings.fillMode = D3DFILL_SOLID;
  DrawSettings.maxAnisotropy = 1;
  DrawSettings.drawZ = kDefaultDrawZ;
  DrawSettings.drawMode = 0;
  DrawSettings.blendMode = 0;
  DrawSettings.alphaTestFunc = -1;
  DrawSettings.brightRed = DrawSettings.brightGreen = DrawSettings.brightBlue = 255;
  // With blendMode 0 and paramInNoBlend zeroed, this yields alpha 255 and full brightness,
  // 0xFFFFFFFF.
  DrawSettings.diffuseColor = GetDrawDiffuseColor();
  SetMemImgBlendMode(0, 0);
  SetMemImgDrawBright(kMemImgFullBright);
  // The other modules' resets run only after the record is filled. The draw-screen reset remembers
  // the back buffer and selects the front buffer.
  ResetFogSettings();
  ResetMaskSettings();
  ResetDrawScreenSetting();
  ResetCameraSettings();
  ResetLightSettings();
}

void GetCreateGraphParams(CREATEGRAPHPARAMS* out) { *out = DrawSettings.create; }

// Managed textures and depth buffers are on unless the matching no-switch is set. colorBits 0
// means the screen's depth.
void GetDefaultCreateGraphParams(CREATEGRAPHPARAMS* out) {
  *out = CREATEGRAPHPARAMS{};
  out->managedTexture = DrawSettings.noManagedTexture ? 0 : 1;
  out->depthBuffer = DrawSettings.noDepthBuffer ? 0 : 1;
  out->alphaTestFormat = 1;
  out->colorBits = 0;
}

const COLORDATA* GetScreenColorData() {
  const bool bits32 = GetScreenColorBitDepth() == 32;
  if (IsHardwareMode()) return GetD3DFormatColorData(bits32 ? D3DFMT_X8R8G8B8 : D3DFMT_R5G6B5);
  return GetMemImgColorData(bits32 ? 1 : 0, 0, 0);
}

// Each byte is shifted right to the field width and then into place, and UnusedMask is ORed in.
// For example, in R5G6B5, (255, 128, 0) gives red 31<<11 = 0xF800 and green 32<<5 = 0x400, so the
// result is 0xFC00 plus UnusedMask.
uint32_t GetColor(int red, int green, int blue) {
  const COLORDATA* c = GetScreenColorData();
  // Narrowing keeps the top bits of each byte.
  return ((static_cast<uint32_t>(blue & 0xFF) >> (8 - c->BlueWidth)) << c->BlueShift) |
         ((static_cast<uint32_t>(green & 0xFF) >> (8 - c->GreenWidth)) << c->GreenShift) |
         ((static_cast<uint32_t>(red & 0xFF) >> (8 - c->RedWidth)) << c->RedShift) | c->UnusedMask;
}

int GetColorRGB(uint32_t color, int* red, int* green, int* blue) {
  const COLORDATA* c = GetScreenColorData();
  auto channel = [color](uint32_t mask, int shift, int width) {
    // Scales the field so its maximum maps to 255. For example, a 5-bit field of 16 gives
    // 16*255/31 = 131.
    return static_cast<int>(((color & mask) >> shift) * 255 / ((1u << width) - 1));
  };
  *red = channel(c->RedMask, c->RedShift, c->RedWidth);
  *green = channel(c->GreenMask, c->GreenShift, c->GreenWidth);
  *blue = channel(c->BlueMask, c->BlueShift, c->BlueWidth);
  return 0;
}

int SetDrawBlendMode(int mode, int param) {
  // The early return skips the wait and the renderer update when nothing changes. Only the raw
  // arguments are compared with the stored ones.
  if (mode == DrawSettings.blendMode && param == DrawSettings.blendParam) return 0;
  GraphicsWaitWindowActive();
  DrawSettings.blendMode = mode;
  // Clamped to 0..255: 300 is stored as 255 and -1 as 0.
  DrawSettings.blendParam = param >= 256 ? 255 : (param < 0 ? 0 : param);
  SetMemImgBlendMode(DrawSettings.blendMode, DrawSettings.blendParam);
  if (IsHardwareMode()) RecomputeDiffuse();
  return 0;
}

int GetDrawBlendMode(int* mode, int* param) {
  if (mode != nullptr) *mode = DrawSettings.blendMode;
  if (param != nullptr) *param = DrawSettings.blendParam;
  return 0;
}

int SetDrawBright(int red, int green, int blue) {
  if (red == DrawSettings.brightRed && green == DrawSettings.brightGreen && blue == DrawSettings.brightBlue) return 0;
  DrawSettings.brightRed = static_cast<uint8_t>(ClampByte(red));
  DrawSettings.brightGreen = static_cast<uint8_t>(ClampByte(green));
  DrawSettings.brightBlue = static_cast<uint8_t>(ClampByte(blue));
  // Packed as 0xRRGGBB for the software renderer. For example, (255, 128, 0) gives 0xFF8000.
  SetMemImgDrawBright((static_cast<uint32_t>(DrawSettings.brightRed) << 16) |
                      (static_cast<uint32_t>(DrawSettings.brightGreen) << 8) | DrawSettings.brightBlue);
  if (IsHardwareMode()) RecomputeDiffuse();
  return 0;
}

int SetDrawTextureTransform(const D3DMATRIX* matrix) {
  DrawSettings.textureTransformOn = matrix != nullptr ? 1 : 0;
  if (matrix != nullptr) DrawSettings.textureTransform = *matrix;
  // Set for null too, so that the next draw switches the transform off. A null argument leaves the
  // stored matrix as it was.
  DrawSettings.textureTransformPending = 1;
  return 0;
}

uint32_t GetDrawDiffuseColor() {
  uint32_t alpha = 255;
  // Alpha is 255 unless a blend mode is set or paramInNoBlend is on. For example, blendParam 128
  // at full brightness gives 0x80FFFFFF.
  if (DrawSettings.blendMode != 0 || DrawSettings.paramInNoBlend) alpha = static_cast<uint32_t>(DrawSettings.blendParam);
  return (alpha << 24) | (static_cast<uint32_t>(DrawSettings.brightRed) << 16) |
         (static_cast<uint32_t>(DrawSettings.brightGreen) << 8) | DrawSettings.brightBlue;
}

int SetTransColor(int red, int green, int blue) {
  // Ignored on 8-bit screens.
  if (GetScreenColorBitDepth() == 8) return 0;
  // Stored as 0xRRGGBB from the low byte of each argument. For example, (255, 0, 255) gives
  // 0xFF00FF.
  DrawSettings.create.transColor =
      ((static_cast<uint32_t>(red & 0xFF) * 256) + static_cast<uint32_t>(green & 0xFF)) * 256 +
      static_cast<uint32_t>(blue & 0xFF);
  return 0;
}

float* MakeFloat4(float* out, float a, float b, float c, float d) {
  out[0] = a;
  out[1] = b;
  out[2] = c;
  out[3] = d;
  // Returns out, so the call can be used directly as an argument.
  return out;
}
