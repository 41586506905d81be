// Screen modes and the start and end of the graphics system: the screen size
// (and the logical size drawn to, 320 x 240 in the emulation that shows it on
// a 640 x 480 display), colour depth and refresh rate, whether graphics run
// on the Direct3D device (hardware mode) or on the software renderer, the
// fixed order of start and end, and the screen-state queries.
#pragma once

struct MEMIMG;

constexpr int kDefaultScreenWidth = 640;
constexpr int kDefaultScreenHeight = 480;
constexpr int kDefaultScreenColorBits = 16;
constexpr int kEmulationWidth = 320;
constexpr int kEmulationHeight = 240;
// Version code of the first system on which a full screen through the
// desktop is used (as the system information reports versions).
constexpr int kOsCodeVistaOrLater = 264;

// One mode of the primary display.
struct DISPLAYMODEDATA {
  int width;
  int height;
  int colorBitDepth;
  int refreshRate;
};

struct SCREENMODESTATE {
  int width;  // back buffer; 0 reads as 640 x 480
  int height;
  int logicalWidth;  // drawn to; 0 reads as 640 x 480
  int logicalHeight;
  int colorBits;  // 0 reads as 16
  int refreshRate;
  int userEmulation320x240;
  int autoEmulation320x240;
  int initialized;
  int hardwareMode;
  int noHardwareRequest;
  DISPLAYMODEDATA* modes;
  int modeCount;
  int modesListed;
  int shaderSelfTest;  // the colour self-test passed (read by the image filters)
};

extern SCREENMODESTATE ScreenMode;

// The logical screen size (640 x 480 for unset values); 0.
int GetMainScreenSize(int* width, int* height);
void SetMainScreenSize(int width, int height);
// 16 when unset.
int GetScreenColorBitDepth();
// 320 x 240 when either emulation flag is on, else the screen size; colour
// bits as stored. Each pointer may be null.
int GetScreenState(int* width, int* height, int* colorBits);
// The back buffer's size (640 x 480 when unset).
void GetScreenSize(int* width, int* height);
int IsEmulation320x240();
int GetFullScreenFlag();
// 1 while graphics run on the Direct3D device.
int IsHardwareMode();
int IsGraphicsInitialized();

// 1 unless the application refused hardware acceleration.
int GetUseHardwareFlag();
// Only before runtime start-up: -1 afterwards.
int SetUseHardwareFlag(int flag);
int SetEmulation320x240Flag(int flag);
int GetEmulation320x240Flag();
// 1 while graphics run on the Direct3D device, 0 in software mode.
int GetHardwareModeFlag();
// The 320 x 240 emulation that start-up turns on for a 320 x 240 full-screen request.
int SetAutoEmulation320x240Flag(int flag);
int GetAutoEmulation320x240Flag();

int GetDisplayModeNum();
// All four fields -1 when the index is out of range.
DISPLAYMODEDATA GetDisplayMode(int index);
int CheckDisplayModeAvailable(int width, int height, int colorBits);

// 0 changed (or stored before start-up); -1 refused or failed; -2 fell back
// to the default mode.
int SetGraphMode(int width, int height, int colorBits, int refreshRate);
int ChangeGraphModeCore(int width, int height, int colorBits, int force, int refreshRate);
// 0 or -1 (a negative result makes runtime start-up fail).
int InitGraph();
int TerminateGraphics();
int StartGraphicsSystem();
int EndGraphicsSystem();
int ChangeDisplayMode();

// The software mode's screen images: the primary (the screen itself) and
// two work images of the same size, the second with alpha.
MEMIMG* GetSoftScreenImage();
// Makes the software screen images (again) at the screen size and makes the
// primary the draw target.
void SetupSoftwareScreens();
MEMIMG* GetSoftScreenWorkImage(int index);

// Runs the colour self-test of the graphics start; sets the self-test flag
// when the inverting filter gave back the inverse of every test colour.
int RunColorSelfTest();
