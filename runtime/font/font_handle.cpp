#include "runtime/font/font_handle.h"

// No font can be made until fonts are built here: every handle is invalid.
void GetFontCacheSettings(FONTCREATESETTINGS* settings) {
  settings->keepInSystemMemory = 0;
  settings->cacheGlyphCount = 0;
}

int CreateFontToHandle(const FONTCREATESETTINGS*, const char*, int, int, int, int, int, int, int, int) {
  return -1;
}

int DeleteFontToHandle(int) { return -1; }

int SetFontLostFlag(int, int*) { return -1; }
