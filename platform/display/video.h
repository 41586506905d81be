// The display under the drawing services: SDL2's video started once for the
// process, and the SDL2 window that Direct3D and GDI presentation put pixels
// into for an HWND (window_link.h).
//
// The window service (platform/user), the Direct3D service (platform/d3d9)
// and GDI (platform/gdi) all stand on this folder and it on none of them:
// windows belong to the window service, which hands this folder's link the
// lookup of its windows the first time it finds video up.
#pragma once

// Makes sure SDL2's video subsystem is up (idempotent); false when no display
// is available. Services that need SDL2 video call this before using it.
bool PlatformEnsureSdlVideo();
