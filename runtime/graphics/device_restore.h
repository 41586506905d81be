// Device loss and restore: the whole Direct3D side (device, Direct3D
// object and every video-memory resource) is ended and started again, every
// handle keeping its number, and each graphic is then refilled from its
// remembered source (the restore callback, by default RestoreGraph). The
// window's activation handling triggers it; a screen-mode change uses the
// same core with new screen values.
#pragma once

using RESTOREGRAPHCALLBACK = void (*)();
using DEVICEHOOK = void (*)(void* data);

// Null installs the default restore (every graphic reloaded from its source); 0.
int SetRestoreGraphCallback(RESTOREGRAPHCALLBACK callback);
// 1 when a restore callback is registered, else 0.
int CheckRestoreGraphCallback();
// Optional hooks around a reset: before the device is released and after
// the graphics are refilled.
int SetDeviceResetHooks(DEVICEHOOK before, void* beforeData, DEVICEHOOK after, void* afterData);
// The holder's int is cleared now and set to 1 when the graphic goes; -1
// for an invalid or loading handle.
int SetGraphLostFlag(int graph, int* lostFlag);

void ReleaseDeviceTextures();
int ResetGraphicsDevice();
// -1 keeps a value; change 1 stores the new mode (a screen-mode change).
int ResetGraphicsDeviceCore(int colorBits, int change, int width, int height, int refreshRate);
int RunRestoreCallbacks();
int ReleaseAllDeviceResources();
// Makes again what ReleaseAllDeviceResources released.
int RestoreDeviceObjects();

struct BASEIMAGE;
// A material texture's pictures: the colour file (without one, white of the
// alpha picture's size), with normalMap a normal map from its red channel
// and the bump scale, both scaled to powers of two (at most half the
// device's largest texture), upside down with flip, and of one size when
// both exist. A file's option is its size in bytes when the file lies in
// memory, 0 when the file is a path; a null file (or an empty path) is none.
// The caller releases the pictures. 0, or -1 with nothing left loaded.
int LoadModelTextureImages(BASEIMAGE* colourImage, BASEIMAGE* alphaImage, const void* colourFile, int colourOption,
                           const void* alphaFile, int alphaOption, int normalMap, float bumpScale, int flip);
