/*
 * Fills the global DeviceCaps after the device is recreated. SetupDeviceCaps creates the device,
 * reads its limits, takes the screen format from the back buffer, picks a depth format, fills each
 * texture-format slot from kSlotRules, logs the results and times two ways of reading the back
 * buffer. Slots are filled in index order because a slot may fall back to the format an earlier
 * slot chose. The format checks need screenFormat to be set before the slots are filled. Colour
 * descriptions for formats and slots are built lazily on first request and kept in file-level
 * arrays.
 */
#include "runtime/graphics/device_caps.h"

#include <cstring>

#include "runtime/core/core_api.h"
#include "runtime/core/log.h"
#include "runtime/core/text_encoding.h"
#include "runtime/graphics/device_layer.h"
#include "runtime/graphics/device_resources.h"
#include "runtime/graphics/device_wrappers.h"
#include "runtime/graphics/programmable_stage.h"
#include "runtime/graphics/screen_mode.h"

GRAPHICSDEVICECAPS DeviceCaps;

namespace {

constexpr int kMaxCandidates = 4;
constexpr int kLockProbeMaxSize = 256;
constexpr int kLockProbePasses = 3;

// Each slot tries its candidates in order; trailing unused entries are zero, which is
// D3DFMT_UNKNOWN, and are never accepted.
struct SlotRule {
  D3DFORMAT candidates[kMaxCandidates];
  // Any value from 0 up names a lower slot whose chosen format is copied. -1 leaves the slot at
  // D3DFMT_UNKNOWN, logging the failure text when there is one.
  int fallbackSlot;      // -1: none; -2: required, set-up fails
  const char* failure;   // UTF-8 message, or null
  const char* purpose;   // UTF-8, how the log names the slot's choice
};

// Slot 1 falls back to slot 0's format, the DXT slots to an alpha slot.
const SlotRule kSlotRules[kTextureFormatSlots] = {
    {{D3DFMT_R5G6B5, D3DFMT_X1R5G5B5}, -2, "使用できる 16bit カラーフォーマットが見つかりませんでした\n", "16bit "},
    {{D3DFMT_X8R8G8B8}, 0, nullptr, "32bit "},
    {{D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8},
     -2,
     "使用できるアルファ付き 16bit カラーフォーマットが見つかりませんでした\n",
     "アルファ付き 16bit "},
    {{D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4},
     -2,
     "使用できるアルファ付き 32bit カラーフォーマットが見つかりませんでした\n",
     "アルファ付き 32bit "},
    {{D3DFMT_A1R5G5B5, D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4},
     -2,
     "使用できるアルファテスト用 16bit カラーフォーマットが見つかりませんでした\n",
     "アルファテスト用 16bit "},
    {{D3DFMT_A8R8G8B8, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4},
     -2,
     "使用できるアルファテスト用 32bit カラーフォーマットが見つかりませんでした\n",
     "アルファテスト用 32bit "},
    {{D3DFMT_DXT1}, 4, nullptr, "DXT1 "},
    {{D3DFMT_DXT2}, 3, nullptr, "DXT2 "},
    {{D3DFMT_DXT3}, 3, nullptr, "DXT3 "},
    {{D3DFMT_DXT4}, 3, nullptr, "DXT4 "},
    {{D3DFMT_DXT5}, 3, nullptr, "DXT5 "},
    {{D3DFMT_UNKNOWN},  // filled at run time
     -1,
     "使用できる描画用 16bit カラーフォーマットがありませんでした\n",
     "描画用 16bit "},
    {{D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5},
     -1,
     "使用できる描画用 32bit カラーフォーマットがありませんでした\n",
     "描画用 32bit "},
    {{D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4},
     -1,
     "使用できる描画用アルファ付き 32bit カラーフォーマットがありませんでした\n",
     "描画用アルファ付き 32bit "},
    {{D3DFMT_A16B16G16R16}, -1, nullptr, "描画用ABGR整数16ビット型"},
    {{D3DFMT_A16B16G16R16F}, -1, nullptr, "描画用ABGR浮動小数点16ビット型"},
    {{D3DFMT_A32B32G32R32F, D3DFMT_A16B16G16R16F}, -1, nullptr, "描画用ABGR浮動小数点32ビット型"},
    {{D3DFMT_L8, D3DFMT_A8L8, D3DFMT_A8R8G8B8}, -1, nullptr, "描画用１チャンネル整数8ビット型"},
    {{D3DFMT_L16, D3DFMT_G16R16, D3DFMT_A16B16G16R16}, -1, nullptr, "描画用１チャンネル整数16ビット型"},
    {{D3DFMT_R16F, D3DFMT_G16R16F, D3DFMT_A16B16G16R16F, D3DFMT_A32B32G32R32F},
     -1,
     nullptr,
     "描画用１チャンネル浮動小数点16ビット型"},
    {{D3DFMT_R32F, D3DFMT_G32R32F, D3DFMT_A32B32G32R32F, D3DFMT_A16B16G16R16F},
     -1,
     nullptr,
     "描画用１チャンネル浮動小数点32ビット型"},
    {{D3DFMT_A8L8, D3DFMT_A8R8G8B8}, -1, nullptr, "描画用２チャンネル整数8ビット型"},
    {{D3DFMT_G16R16, D3DFMT_A16B16G16R16}, -1, nullptr, "描画用２チャンネル整数16ビット型"},
    {{D3DFMT_G16R16F, D3DFMT_A16B16G16R16F, D3DFMT_A32B32G32R32F},
     -1,
     nullptr,
     "描画用２チャンネル浮動小数点16ビット型"},
    {{D3DFMT_G32R32F, D3DFMT_A32B32G32R32F, D3DFMT_A16B16G16R16F},
     -1,
     nullptr,
     "描画用２チャンネル浮動小数点32ビット型"},
};

// Packed formats are described by their masks. Formats with all masks zero are described instead
// by their channel count, the bits per channel and whether the channels are floats.
struct FormatMasks {
  D3DFORMAT format;
  int bits;
  uint32_t red, green, blue, alpha;
  int channelCount, channelBits, floatFlag;
  const char* name;
};

const FormatMasks kFormatTable[] = {
    {D3DFMT_R8G8B8, 24, 0xFF0000, 0xFF00, 0xFF, 0, 0, 0, 0, "D3DFMT_R8G8B8"},
    {D3DFMT_A8R8G8B8, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 0, 0, 0, "D3DFMT_A8R8G8B8"},
    {D3DFMT_X8R8G8B8, 32, 0xFF0000, 0xFF00, 0xFF, 0, 0, 0, 0, "D3DFMT_X8R8G8B8"},
    {D3DFMT_R5G6B5, 16, 0xF800, 0x07E0, 0x001F, 0, 0, 0, 0, "D3DFMT_R5G6B5"},
    {D3DFMT_X1R5G5B5, 16, 0x7C00, 0x03E0, 0x001F, 0, 0, 0, 0, "D3DFMT_X1R5G5B5"},
    {D3DFMT_A1R5G5B5, 16, 0x7C00, 0x03E0, 0x001F, 0x8000, 0, 0, 0, "D3DFMT_A1R5G5B5"},
    {D3DFMT_A4R4G4B4, 16, 0x0F00, 0x00F0, 0x000F, 0xF000, 0, 0, 0, "D3DFMT_A4R4G4B4"},
    {D3DFMT_R3G3B2, 8, 0xE0, 0x1C, 0x03, 0, 0, 0, 0, "D3DFMT_R3G3B2"},
    {D3DFMT_A8R3G3B2, 16, 0xE0, 0x1C, 0x03, 0xFF00, 0, 0, 0, "D3DFMT_A8R3G3B2"},
    {D3DFMT_X4R4G4B4, 16, 0x0F00, 0x00F0, 0x000F, 0, 0, 0, 0, "D3DFMT_X4R4G4B4"},
    {D3DFMT_A2B10G10R10, 32, 0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000, 0, 0, 0, "D3DFMT_A2B10G10R10"},
    {D3DFMT_A8B8G8R8, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, 0, 0, 0, "D3DFMT_A8B8G8R8"},
    {D3DFMT_X8B8G8R8, 32, 0xFF, 0xFF00, 0xFF0000, 0, 0, 0, 0, "D3DFMT_X8B8G8R8"},
    {D3DFMT_G16R16, 32, 0xFFFF, 0xFFFF0000, 0, 0, 0, 0, 0, "D3DFMT_G16R16"},
    {D3DFMT_A2R10G10B10, 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000, 0, 0, 0, "D3DFMT_A2R10G10B10"},
    {D3DFMT_A16B16G16R16, 64, 0, 0, 0, 0, 4, 16, 0, "D3DFMT_A16B16G16R16"},
    {D3DFMT_L8, 8, 0xFF, 0, 0, 0, 1, 8, 0, "D3DFMT_L8"},
    {D3DFMT_V8U8, 16, 0xFF, 0xFF00, 0, 0, 0, 0, 0, "D3DFMT_V8U8"},
    {D3DFMT_L16, 16, 0, 0, 0, 0, 1, 16, 0, "D3DFMT_L16"},
    {D3DFMT_R16F, 16, 0, 0, 0, 0, 1, 16, 1, "D3DFMT_R16F"},
    {D3DFMT_G16R16F, 32, 0, 0, 0, 0, 2, 16, 1, "D3DFMT_G16R16F"},
    {D3DFMT_A16B16G16R16F, 64, 0, 0, 0, 0, 4, 16, 1, "D3DFMT_A16B16G16R16F"},
    {D3DFMT_R32F, 32, 0, 0, 0, 0, 1, 32, 1, "D3DFMT_R32F"},
    {D3DFMT_G32R32F, 64, 0, 0, 0, 0, 2, 32, 1, "D3DFMT_G32R32F"},
    {D3DFMT_A32B32G32R32F, 128, 0, 0, 0, 0, 4, 32, 1, "D3DFMT_A32B32G32R32F"},
};
constexpr int kFormatTableSize = sizeof(kFormatTable) / sizeof(kFormatTable[0]);

// Each entry is built on first lookup; the flags run parallel to kFormatTable.
COLORDATA gFormatColorData[kFormatTableSize];
bool gFormatColorDataBuilt[kFormatTableSize];
COLORDATA gSlotColorData[kTextureFormatSlots];
bool gSlotColorDataBuilt = false;

// These descriptions are fixed for each slot and do not read the formats chosen in
// DeviceCaps.slotFormat.
void BuildSlotColorData() {
  auto argb = [](COLORDATA* c) { CreateColorData(c, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000); };
  auto xrgb = [](COLORDATA* c) { CreateColorData(c, 32, 0xFF0000, 0xFF00, 0xFF, 0); };
  auto rgb565 = [](COLORDATA* c) { CreateColorData(c, 16, 0xF800, 0x07E0, 0x001F, 0); };
  rgb565(&gSlotColorData[0]);
  rgb565(&gSlotColorData[11]);
  xrgb(&gSlotColorData[1]);
  xrgb(&gSlotColorData[12]);
  CreateColorData(&gSlotColorData[2], 16, 0x0F00, 0x00F0, 0x000F, 0xF000);
  argb(&gSlotColorData[3]);
  argb(&gSlotColorData[5]);
  argb(&gSlotColorData[13]);
  CreateColorData(&gSlotColorData[4], 16, 0x7C00, 0x03E0, 0x001F, 0x8000);
  for (int slot = kTexFormatDxt1; slot <= kTexFormatDxt5; ++slot) {
    argb(&gSlotColorData[slot]);
    // The DXT slots set Format to 1 through 5 in slot order, with a bit depth of 4 for DXT1 and 8
    // for the other four.
    gSlotColorData[slot].Format = static_cast<uint8_t>(slot - kTexFormatDxt1 + 1);
    gSlotColorData[slot].ColorBitDepth = slot == kTexFormatDxt1 ? 4 : 8;
  }
  CreateColorData(&gSlotColorData[14], 64, 0, 0, 0, 0, 4, 16, 0);
  CreateColorData(&gSlotColorData[15], 64, 0, 0, 0, 0, 4, 16, 1);
  CreateColorData(&gSlotColorData[16], 128, 0, 0, 0, 0, 4, 32, 1);
  const int bits[4] = {8, 16, 16, 32};
  const int floats[4] = {0, 0, 1, 1};
  // Example i = 2: slot 19 is one 16-bit float channel, and slot 23 is 32 bits made of two 16-bit
  // float channels.
  for (int i = 0; i < 4; ++i) {
    CreateColorData(&gSlotColorData[17 + i], bits[i], 0, 0, 0, 0, 1, bits[i], floats[i]);
    CreateColorData(&gSlotColorData[21 + i], bits[i] * 2, 0, 0, 0, 0, 2, bits[i], floats[i]);
  }
  gSlotColorDataBuilt = true;
}

// A slot's texts in Shift-JIS, converted once each.
const char* SlotText(int slot, bool failure) {
  // The cache holds one converted text per slot and kind, so each text is converted once.
  static const char* converted[kTextureFormatSlots][2] = {};
  const char*& text = converted[slot][failure ? 1 : 0];
  if (text == nullptr) text = ConvertLiteralToSjis(failure ? kSlotRules[slot].failure : kSlotRules[slot].purpose);
  return text;
}

bool FormatSupported(D3DFORMAT format, int slot) {
  if (format == D3DFMT_UNKNOWN) return false;
  // Slots from kTexFormatDrawable16 onward must work as render targets. Every slot is checked
  // against the screen format, so screenFormat must already be set.
  const DWORD usage = slot >= kTexFormatDrawable16 ? D3DUSAGE_RENDERTARGET : 0;
  return SUCCEEDED(Direct3D9_CheckDeviceFormat(GetD3DAdapter(), D3DDEVTYPE_HAL, DeviceCaps.screenFormat, usage,
                                               D3DRTYPE_TEXTURE, format));
}

int FillSlots() {
  for (int slot = 0; slot < kTextureFormatSlots; ++slot) {
    // The rule is copied so that slot 11's candidates can be filled in without touching the
    // constant table.
    SlotRule rule = kSlotRules[slot];
    if (slot == kTexFormatDrawable16) {
      // The screen's own 16-bit format is tried first, then the other 16-bit format, then
      // X8R8G8B8. Example: an X8R8G8B8 screen gives X1R5G5B5, R5G6B5, X8R8G8B8.
      const D3DFORMAT screen16 = DeviceCaps.screenFormat == D3DFMT_R5G6B5 ? D3DFMT_R5G6B5 : D3DFMT_X1R5G5B5;
      rule.candidates[0] = screen16;
      rule.candidates[1] = screen16 == D3DFMT_R5G6B5 ? D3DFMT_X1R5G5B5 : D3DFMT_R5G6B5;
      rule.candidates[2] = D3DFMT_X8R8G8B8;
    }
    D3DFORMAT chosen = D3DFMT_UNKNOWN;
    for (D3DFORMAT candidate : rule.candidates) {
      if (FormatSupported(candidate, slot)) {
        chosen = candidate;
        break;
      }
    }
    if (chosen == D3DFMT_UNKNOWN) {
      // A required slot with no supported candidate logs its message and stops the whole setup
      // with -1.
      if (rule.fallbackSlot == -2) {
        ErrorLogAdd(SlotText(slot, true));
        return -1;
      }
      if (rule.fallbackSlot >= 0) {
        // The fallback reads a lower slot that this loop has already filled.
        chosen = DeviceCaps.slotFormat[rule.fallbackSlot];
      } else if (rule.failure != nullptr) {
        ErrorLogAdd(SlotText(slot, true));
      }
    }
    DeviceCaps.slotFormat[slot] = chosen;
    if (chosen != D3DFMT_UNKNOWN) {
      ErrorLogFmtAdd(SJIS("%sカラーフォーマットは %s です"), SlotText(slot, false),
                     GetD3DFormatName(chosen));
    }
  }
  // The drawable and alpha-test slots used for the screen follow its bit depth: 32 bits selects
  // the 32-bit slots, anything else the 16-bit ones.
  const bool bits32 = GetScreenColorBitDepth() == 32;
  DeviceCaps.screenDrawableSlot = bits32 ? kTexFormatDrawable32 : kTexFormatDrawable16;
  DeviceCaps.screenAlphaTestSlot = bits32 ? kTexFormatAlphaTest32 : kTexFormatAlphaTest16;
  return 0;
}

void ReadCaps() {
  D3DCAPS9 caps = {};
  Direct3DDevice9_GetDeviceCaps(&caps);
  DeviceCaps.simultaneousRenderTargets = static_cast<int>(caps.NumSimultaneousRTs);
  // The count is capped at kMaxSimultaneousRenderTargets.
  if (DeviceCaps.simultaneousRenderTargets > kMaxSimultaneousRenderTargets) {
    DeviceCaps.simultaneousRenderTargets = kMaxSimultaneousRenderTargets;
  }
  DeviceCaps.tempRegister = (caps.PrimitiveMiscCaps & D3DPMISCCAPS_TSSARGTEMP) ? 1 : 0;
  DeviceCaps.nativeSubtract = (caps.PrimitiveMiscCaps & D3DPMISCCAPS_BLENDOP) ? 1 : 0;
  const bool forced = D3DSettings.forceSoftwareVertexProcessing != 0;
  // The low word holds the major and minor version, so 0x0200 is 2.0. Forcing software vertex
  // processing turns off both shader flags.
  DeviceCaps.vertexShader20 = !forced && (caps.VertexShaderVersion & 0xFFFF) >= 0x0200;
  DeviceCaps.pixelShader20 = !forced && (caps.PixelShaderVersion & 0xFFFF) >= 0x0200;
  DeviceCaps.textureCaps = caps.TextureCaps;
  DeviceCaps.nonPow2Conditional = (caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) ? 1 : 0;
  DeviceCaps.pow2Required = (caps.TextureCaps & D3DPTEXTURECAPS_POW2) ? 1 : 0;
  // A reported size of 0 is replaced by kDefaultMaxTextureSize; maxTextureSize is the smaller of
  // width and height.
  DeviceCaps.maxTextureWidth = caps.MaxTextureWidth != 0 ? static_cast<int>(caps.MaxTextureWidth) : kDefaultMaxTextureSize;
  DeviceCaps.maxTextureHeight = caps.MaxTextureHeight != 0 ? static_cast<int>(caps.MaxTextureHeight) : kDefaultMaxTextureSize;
  DeviceCaps.maxTextureSize = DeviceCaps.maxTextureWidth < DeviceCaps.maxTextureHeight ? DeviceCaps.maxTextureWidth
                                                                                       : DeviceCaps.maxTextureHeight;
  DeviceCaps.maxPrimitiveCount = caps.MaxPrimitiveCount;
  DeviceCaps.maxVertexIndex = caps.MaxVertexIndex;
}

void LogCaps() {
  ErrorLogFmtAdd(SJIS("一度に描画できるプリミティブの最大数:%d"), static_cast<int>(DeviceCaps.maxPrimitiveCount));
  ErrorLogFmtAdd(SJIS("対応している最大頂点インデックス:%d"), static_cast<int>(DeviceCaps.maxVertexIndex));
  ErrorLogFmtAdd(SJIS("同時にレンダリングできるバッファの数:%d"), DeviceCaps.simultaneousRenderTargets);
  ErrorLogFmtAdd(SJIS("最大テクスチャサイズ　幅:%d 高さ:%d"), DeviceCaps.maxTextureWidth, DeviceCaps.maxTextureHeight);
  ErrorLogFmtAdd(SJIS("テクスチャステージテンポラリレジスタ：%s"), DeviceCaps.tempRegister ? SJIS("使用可") : SJIS("使用不可"));
  ErrorLogFmtAdd(SJIS("減算合成のハードウェア対応：%s"), DeviceCaps.nativeSubtract ? SJIS("ネイティブ") : SJIS("エミュレート"));
  // The caps are queried again here only to log the raw version codes.
  D3DCAPS9 caps = {};
  Direct3DDevice9_GetDeviceCaps(&caps);
  if (D3DLayer.mixedVertexProcessing) {
    ErrorLogFmtAdd(SJIS("ハードウェア頂点シェーダーバージョンコード：%x"), static_cast<unsigned>(caps.VertexShaderVersion));
  } else {
    ErrorLogFmtAdd(SJIS("エミュレーション頂点シェーダーバージョンコード：%x"), static_cast<unsigned>(caps.VertexShaderVersion));
  }
  ErrorLogFmtAdd(SJIS("ピクセルシェーダーバージョンコード：%x"), static_cast<unsigned>(caps.PixelShaderVersion));
}

// Copies a size x size area of the back buffer into a system-memory surface,
// directly or through a render target; the time in microseconds, -1 when the
// way does not work.
int64_t TimeBackBufferRead(bool direct, int size) {
  IDirect3DSurface9* backBuffer = GetBackBufferSurface();
  IDirect3DSurface9* system = nullptr;
  // Either surface missing gives -1 before any timing starts.
  if (backBuffer == nullptr ||
      FAILED(Direct3DDevice9_CreateOffscreenPlainSurface(size, size, DeviceCaps.screenFormat, D3DPOOL_SYSTEMMEM,
                                                         &system, nullptr))) {
    return -1;
  }
  const RECT area = {0, 0, size, size};
  // The clock starts before the system surface is locked, so the lock is timed too; on the copy
  // path, so is creating the two extra surfaces.
  const int64_t start = GetNowHiPerformanceCount();
  int64_t result = -1;
  D3DLOCKED_RECT target = {};
  if (SUCCEEDED(Direct3DSurface9_LockRect(system, &target, nullptr, 0))) {
    // Bytes per row: 4 per pixel at 32 bits, otherwise 2; a 256-pixel row at 32 bits is 1024
    // bytes.
    const int rowBytes = size * (GetScreenColorBitDepth() == 32 ? 4 : 2);
    if (direct) {
      D3DLOCKED_RECT source = {};
      if (SUCCEEDED(Direct3DSurface9_LockRect(backBuffer, &source, &area, D3DLOCK_READONLY))) {
        for (int y = 0; y < size; ++y) {
          std::memcpy(static_cast<uint8_t*>(target.pBits) + y * target.Pitch,
                      static_cast<const uint8_t*>(source.pBits) + y * source.Pitch, rowBytes);
        }
        Direct3DSurface9_UnlockRect(backBuffer);
        result = GetNowHiPerformanceCount() - start;
      }
    } else {
      IDirect3DSurface9* renderTarget = nullptr;
      IDirect3DSurface9* readBack = nullptr;
      // The && chain stops at the first failure; whatever surfaces were created are released
      // below.
      if (SUCCEEDED(Direct3DDevice9_CreateRenderTarget(size, size, DeviceCaps.screenFormat, D3DMULTISAMPLE_NONE, 0,
                                                       FALSE, &renderTarget, nullptr)) &&
          SUCCEEDED(Direct3DDevice9_CreateOffscreenPlainSurface(size, size, DeviceCaps.screenFormat,
                                                                D3DPOOL_SYSTEMMEM, &readBack, nullptr)) &&
          SUCCEEDED(Direct3DDevice9_StretchRect(backBuffer, &area, renderTarget, nullptr, D3DTEXF_NONE)) &&
          SUCCEEDED(Direct3DDevice9_GetRenderTargetData(renderTarget, readBack))) {
        D3DLOCKED_RECT source = {};
        if (SUCCEEDED(Direct3DSurface9_LockRect(readBack, &source, nullptr, D3DLOCK_READONLY))) {
          for (int y = 0; y < size; ++y) {
            std::memcpy(static_cast<uint8_t*>(target.pBits) + y * target.Pitch,
                        static_cast<const uint8_t*>(source.pBits) + y * source.Pitch, rowBytes);
          }
          Direct3DSurface9_UnlockRect(readBack);
          result = GetNowHiPerformanceCount() - start;
        }
      }
      if (readBack != nullptr) ComRelease(readBack);
      if (renderTarget != nullptr) ComRelease(renderTarget);
    }
    Direct3DSurface9_UnlockRect(system);
  }
  ComRelease(system);
  return result;
}

void ChooseBackBufferLock() {
  int width = 0;
  int height = 0;
  GetScreenSize(&width, &height);
  int size = kLockProbeMaxSize;
  while (size > 1 && (size > width || size > height)) size >>= 1;
  int64_t directTime = -1;
  int64_t copyTime = -1;
  // Each pass overwrites both times, so only the last pass decides.
  for (int pass = 0; pass < kLockProbePasses; ++pass) {
    directTime = TimeBackBufferRead(true, size);
    copyTime = TimeBackBufferRead(false, size);
  }
  if (directTime < 0) {
    ErrorLogAdd(SJIS("バックバッファロックはロックできません\n"));
    DeviceCaps.directBackBufferLock = 0;
    return;
  }
  if (copyTime >= 0) {
    ErrorLogFmtAdd(SJIS("バックバッファロック転送の時間:%dnsec  一時的な描画可能バッファを使用した転送の時間:%dnsec"),
                   static_cast<int>(directTime * 1000), static_cast<int>(copyTime * 1000));
  }
  // The direct lock is chosen when the copy path failed or the direct read was strictly faster; a
  // tie goes to the copy path.
  DeviceCaps.directBackBufferLock = copyTime < 0 || directTime < copyTime ? 1 : 0;
  ErrorLogAdd(DeviceCaps.directBackBufferLock ? SJIS("バックバッファロックを使用します\n")
                                              : SJIS("バックバッファロックを使用しません\n"));
}

}  // namespace

// kFormatTable is searched first, then a few names for formats it does not hold; anything else is
// "UNKNOWN".
const char* GetD3DFormatName(D3DFORMAT format) {
  for (const FormatMasks& entry : kFormatTable) {
    if (entry.format == format) return entry.name;
  }
  switch (format) {
    case D3DFMT_DXT1: return "D3DFMT_DXT1";
    case D3DFMT_DXT2: return "D3DFMT_DXT2";
    case D3DFMT_DXT3: return "D3DFMT_DXT3";
    case D3DFMT_DXT4: return "D3DFMT_DXT4";
    case D3DFMT_DXT5: return "D3DFMT_DXT5";
    case D3DFMT_A8L8: return "D3DFMT_A8L8";
    case D3DFMT_D16: return "D3DFMT_D16";
    case D3DFMT_D24X8: return "D3DFMT_D24X8";
    case D3DFMT_D32: return "D3DFMT_D32";
    default: return "UNKNOWN";
  }
}

const COLORDATA* GetTextureFormatColorData(int slot) {
  // Out-of-range slots give null; the slot descriptions are built together on the first valid
  // call.
  if (slot < 0 || slot >= kTextureFormatSlots) return nullptr;
  if (!gSlotColorDataBuilt) BuildSlotColorData();
  return &gSlotColorData[slot];
}

const COLORDATA* GetD3DFormatColorData(D3DFORMAT format) {
  for (int i = 0; i < kFormatTableSize; ++i) {
    const FormatMasks& entry = kFormatTable[i];
    if (entry.format != format) continue;
    if (!gFormatColorDataBuilt[i]) {
      CreateColorData(&gFormatColorData[i], entry.bits, entry.red, entry.green, entry.blue, entry.alpha,
                      entry.channelCount, entry.channelBits, entry.floatFlag);
      gFormatColorDataBuilt[i] = true;
    }
    return &gFormatColorData[i];
  }
  // A format outside kFormatTable gives null.
  return nullptr;
}

int GetShaderLevel() {
  // A valid device without the programmable stage in use reports 0. Otherwise the adapter's caps
  // decide; with no Direct3D object the caps stay zeroed and give 0.
  if (IsD3DDeviceValid() && !RuntimeProgrammableStage().inUse()) return 0;
  D3DCAPS9 caps = {};
  if (IsD3D9ObjectValid()) Direct3D9_GetDeviceCaps(GetD3DAdapter(), D3DDEVTYPE_HAL, &caps);
  const DWORD vs = caps.VertexShaderVersion & 0xFFFF;
  const DWORD ps = caps.PixelShaderVersion & 0xFFFF;
  // Examples: vertex 0x0300 with pixel 0x0200 gives 200; both below 0x0200 give 0; both at least
  // 0x0300 give 300.
  if (vs < 0x0200 && ps < 0x0200) return 0;
  if (vs < 0x0300 || ps < 0x0300) return 200;
  return 300;
}

int SetupDeviceCaps() {
  if (!IsD3D9ObjectValid()) return -1;
  // The device is released first, so GetShaderLevel below sees no valid device and reads the
  // adapter's caps.
  ReleaseDirect3DDevice();
  D3DLayer.sceneBegun = 0;
  if (GetShaderLevel() < 200) {
    // Below shader level 200, multisampling is switched off before the device is created.
    D3DSettings.multiSampleType = 0;
    D3DSettings.multiSampleQuality = 0;
  }
  const int created = CreateDirect3DDevice();
  if (created < 0) return created;
  MeasureRefreshPeriod();
  ClearD3DDeviceCallCount();
  AcquireBackBufferSurface();
  ErrorLogAdd(SJIS("成功\n"));
  ReadCaps();
  D3DADAPTER_IDENTIFIER9 identifier = {};
  Direct3D9_GetAdapterIdentifier(GetD3DAdapter(), 0, &identifier);
  ErrorLogFmtAdd("Driver:%s  Description:%s", identifier.Driver, identifier.Description);
  D3DSURFACE_DESC desc = {};
  if (GetBackBufferSurface() != nullptr) Direct3DSurface9_GetDesc(GetBackBufferSurface(), &desc);
  // Without a back buffer, desc stays zeroed and screenFormat becomes D3DFMT_UNKNOWN.
  DeviceCaps.screenFormat = desc.Format;
  ErrorLogAdd(GetD3DFormatName(desc.Format));
  ErrorLogAdd("\n");
  const D3DFORMAT depthFormats[3] = {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D32};
  DeviceCaps.depthFormat = D3DFMT_UNKNOWN;
  // The first depth format that matches, in the order D16, D24X8, D32, is taken.
  for (D3DFORMAT format : depthFormats) {
    if (SUCCEEDED(Direct3D9_CheckDepthStencilMatch(GetD3DAdapter(), D3DDEVTYPE_HAL, desc.Format, desc.Format, format))) {
      DeviceCaps.depthFormat = format;
      break;
    }
  }
  if (DeviceCaps.depthFormat == D3DFMT_UNKNOWN) {
    ErrorLogAdd(SJIS("使用できる Zバッファフォーマットが見つかりませんでした\n"));
    return -1;
  }
  // FillSlots comes after screenFormat is set because its checks use it, and ChooseBackBufferLock
  // creates its surfaces in that format.
  if (FillSlots() != 0) return -1;
  LogCaps();
  ChooseBackBufferLock();
  return 0;
}
