/*
 * Inverts a rectangle by drawing a white box in blend mode 3 at full brightness, and puts the
 * current brightness and blend parameter back around that draw. This is the inverting step of the
 * subtraction emulation, and the two entry points differ only in the blend mode they leave set.
 */
#include "runtime/graphics/sub_blend.h"

#include "runtime/graphics/blend_states.h"
#include "runtime/graphics/draw_settings.h"
#include "runtime/graphics/graphics_wait.h"
#include "runtime/graphics/screen_mode.h"
#include "runtime/graphics/vertex_batch.h"
#include "runtime/softrender/memimg_state.h"

namespace {

constexpr uint32_t kFullBright = 0xFFFFFF;

// Packs the three brightness channels as 0xRRGGBB.
uint32_t Bright() {
  return (static_cast<uint32_t>(DrawSettings.brightRed) << 16) | (static_cast<uint32_t>(DrawSettings.brightGreen) << 8) |
         DrawSettings.brightBlue;
}

// Splits a 0xRRGGBB brightness into its three channels and passes it to the software renderer; in
// hardware mode the diffuse colour is recomputed from the new values.
void StoreBright(uint32_t bright) {
  DrawSettings.brightRed = static_cast<uint8_t>((bright >> 16) & 0xFF);
  DrawSettings.brightGreen = static_cast<uint8_t>((bright >> 8) & 0xFF);
  DrawSettings.brightBlue = static_cast<uint8_t>(bright & 0xFF);
  SetMemImgDrawBright(bright);
  if (IsHardwareMode()) DrawSettings.diffuseColor = GetDrawDiffuseColor();
}

// Inverts the rectangle: a white box in mode 3 on a device without native
// subtraction is destination ZERO, source INVDESTCOLOR.
void InvertRect(int left, int top, int right, int bottom, int leaveMode) {
  const uint32_t white = GetColor(255, 255, 255);
  const uint32_t bright = Bright() & kFullBright;
  const int param = DrawSettings.blendParam;
  if (bright != kFullBright) StoreBright(kFullBright);
  // The mode is switched, and the window wait run, only when the runtime isn't already in mode 3
  // with parameter 255.
  if (!(DrawSettings.blendMode == kBlendModeSubtract && DrawSettings.blendParam == 255)) {
    GraphicsWaitWindowActive();
    DrawSettings.blendMode = kBlendModeSubtract;
    DrawSettings.blendParam = 255;
    SetMemImgBlendMode(kBlendModeSubtract, 255);
    if (IsHardwareMode()) DrawSettings.diffuseColor = GetDrawDiffuseColor();
  }
  DrawFillBoxHardware(left, top, right, bottom, white);
  // Restores the saved brightness only if it was raised to full above.
  if (Bright() != bright) StoreBright(bright);
  // The mode left set is leaveMode, not the mode in force before the call; only the parameter is
  // the caller's own.
  SetDrawBlendMode(leaveMode, param);
}

}  // namespace

void SubBlendEmulationBegin(int left, int top, int right, int bottom) {
  InvertRect(left, top, right, bottom, kBlendModeAddForSubtract);
}

void SubBlendEmulationEnd(int left, int top, int right, int bottom) {
  InvertRect(left, top, right, bottom, kBlendModeSubtract);
}
