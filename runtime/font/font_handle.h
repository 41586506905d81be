// Font handles. The log console creates its font here.
#pragma once

// The runtime's font-creation settings, copied by callers that create fonts.
struct FONTCREATESETTINGS {
  int keepInSystemMemory;
  int cacheGlyphCount;
};

void GetFontCacheSettings(FONTCREATESETTINGS* settings);
// The new font handle, or -1.
int CreateFontToHandle(const FONTCREATESETTINGS* settings, const char* faceName, int size, int thickness,
                       int fontType, int charSet, int edgeSize, int italic, int requestedHandle, int async);
int DeleteFontToHandle(int handle);
// Stores the pointer and writes 0 through it; the int is set to 1 when the
// handle is deleted. -1 for an invalid handle.
int SetFontLostFlag(int handle, int* lostFlag);
