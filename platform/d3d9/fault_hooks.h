// Fault hooks and read-back for tests of the Direct3D service: device
// calls made to fail, and what a device shows and ran read back.
//
// A missing "d3d9.dll" is PlatformHideModule("d3d9.dll", true) of the module
// registry; an SDL2 window of the test's own is given to a device through
// PlatformSetTestDrawingWindow (platform/display/window_link.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/d3d9/d3d9.h"

// Every existing device reports itself lost on its next Present or
// TestCooperativeLevel (D3DERR_DEVICELOST, then D3DERR_DEVICENOTRESET until
// it is Reset or released).
void PlatformD3d9LoseDevices();

// The next `count` CreateDevice calls fail with D3DERR_NOTAVAILABLE.
void PlatformD3d9FailDeviceCreations(int count);

// Vertex- and index-buffer creations, counted together: the next `skip`
// succeed, the `count` after them fail with D3DERR_OUTOFVIDEOMEMORY.
void PlatformD3d9FailBufferCreations(int skip, int count);

// Volume-texture creations: the next `skip` succeed, the `count` after
// them fail with D3DERR_OUTOFVIDEOMEMORY.
void PlatformD3d9FailVolumeTextureCreations(int skip, int count);

// Undoes all of the above.
void PlatformD3d9ResetFaults();

// What the device's window shows: the pixels the presents have put there, as
// 0xAARRGGBB (alpha 0xFF), top row first. False without a device window.
bool PlatformD3d9ReadWindowImage(IDirect3DDevice9* device, std::vector<uint32_t>* pixels, int* width, int* height);

// Draws and clears into the back buffer are recorded and run at the present
// where the frame differs from the last one. Off: every operation runs as it
// comes, as in a device without recording (to compare the two).
void PlatformD3d9SetFrameRecordingForTests(bool on);

// Every texel of a volume texture of any pool, slice after slice and row
// after row without padding.
bool PlatformD3d9ReadVolumeTexture(IDirect3DVolumeTexture9* volume, std::vector<uint8_t>* texels);

// What the device's last present ran of its frame.
struct D3D9_FRAME_STATS {
  uint64_t presents = 0;
  size_t operations = 0;      // recorded in the frame
  bool partial = false;       // run masked to where it changed
  std::vector<RECT> changed;  // bounds of the operations without a match
  std::vector<RECT> redrawn;  // the rectangles it was run in (when partial)
};
bool PlatformD3d9FrameStatsForTests(IDirect3DDevice9* device, D3D9_FRAME_STATS* stats);
