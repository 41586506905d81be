// Masks: while masking is on, each drawing call draws into an off-screen
// copy of the screen (the mask screen) and, when the call ends, the drawn
// rectangle is copied back into the draw screen only where the mask (a
// byte per screen pixel) allows: where the byte is 0, or with the reverse
// flag where it is not. Mask handles (kind 0x1c000000, "マスク", at most
// 512) carry mask pictures; nothing here makes one, so the mask buffer
// stays zeroed (everything drawable) unless an application fills it.
#pragma once

#include <cstdint>

#include "runtime/core/handle_manager.h"

constexpr int kMaxMaskHandles = 512;

struct MASKHANDLEDATA {
  HANDLEINFO info;
  int width, height;
  uint8_t* pixels;
};

extern HANDLEMANAGE MaskHandleManage;

int InitMask();
int EndMask();
// flag 0 does nothing; 0.
int CreateMaskScreen(int flag);
int ReleaseMaskScreen();
// -1 when masks are not initialised or no mask buffer exists.
int SetMaskEnable(int flag);
int GetMaskEnable();
int SetMaskReverseEffectFlag(int flag);
// 1 while masking is on and the mask screen exists.
int IsMaskDrawActive();
// 1 while a mask screen exists (the draw screen then binds it).
int IsMaskScreenMade();
// The mask buffer (one byte per pixel, `pitch` bytes a row), or null.
uint8_t* GetMaskBuffer(int* pitch);
// Hardware: sends the mask buffer into the mask image (its bytes as alpha)
// after a caller changed it; 0, -1 without a mask screen.
int SendMaskBufferToImage();
int MaskDrawBegin(int x1, int y1, int x2, int y2);
int MaskDrawEnd(int x1, int y1, int x2, int y2);
// Closes a rectangle left open by the last draw.
int FinishPendingMaskRect();
// After a device reset: the mask screen again, and masking as it was.
int RestoreMask();
// The defaults of a graphics start.
void ResetMaskSettings();

// Hardware: the surface drawing goes to while masking, or null.
struct IDirect3DSurface9;
IDirect3DSurface9* GetMaskScreenSurface();
struct MEMIMG;
MEMIMG* GetMaskScreenImage();
