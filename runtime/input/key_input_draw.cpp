// Drawing key-input strings: the line from its display start, its selection
// on a band, the cursor as a bar while the string is being typed, and the
// input method's composition at the cursor, underlined, while one is under
// way. Measuring goes through the font's own advances, so the band, the bar
// and the text agree.
#include <cstring>

#include "runtime/core/char_set.h"
#include "runtime/core/debug_alloc.h"
#include "runtime/font/font_api.h"
#include "runtime/font/font_handle.h"
#include "runtime/graphics/graphics_api.h"
#include "runtime/input/char_input.h"

namespace {

struct KEYINPUTCOLORS {
  int set;  // 0: the defaults, taken at drawing time for the screen's depth
  uint32_t text;
  uint32_t cursor;
  uint32_t selectionBack;
  uint32_t selectionText;
  uint32_t composition;
};

KEYINPUTCOLORS gColors = {};

KEYINPUTCOLORS ColorsNow() {
  if (gColors.set) return gColors;
  KEYINPUTCOLORS colors = {};
  colors.text = GetColor(255, 255, 255);
  colors.cursor = GetColor(255, 255, 255);
  colors.selectionBack = GetColor(0, 80, 200);
  colors.selectionText = GetColor(255, 255, 255);
  colors.composition = GetColor(255, 255, 0);
  return colors;
}

// Draws bytes [from, to) of the text at x and returns the x after them.
int DrawSpan(int x, int y, const char* text, int from, int to, uint32_t color, int font, char* scratch) {
  if (to <= from) return x;
  std::memcpy(scratch, text + from, static_cast<size_t>(to - from));
  scratch[to - from] = '\0';
  DrawStringToHandle(x, y, scratch, color, font);
  int width = GetDrawStringWidthToHandle(scratch, to - from, font);
  return x + (width > 0 ? width : 0);
}

int Clamp(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }

}  // namespace

int SetKeyInputStringColor(uint32_t text, uint32_t cursor, uint32_t selectionBack, uint32_t selectionText,
                           uint32_t composition) {
  gColors = {1, text, cursor, selectionBack, selectionText, composition};
  return 0;
}

int DrawKeyInputString(int x, int y, int handle, int fontHandle) {
  const KEYINPUTDATA* input = FindKeyInputString(handle);
  if (input == nullptr) return -1;
  if (fontHandle == -1) {
    RefreshDefaultFont();
    fontHandle = GetDefaultFontHandle();
  }
  const FONTHANDLEDATA* font = GetFontRecord(fontHandle);
  if (font == nullptr) return -1;
  const KEYINPUTCOLORS colors = ColorsNow();
  const int height = font->cellHeight > 0 ? font->cellHeight : font->size;
  const bool typing = CharInput.activeKeyInput == handle && !input->ended;
  const bool composing = typing && CharInput.composing && CharInput.composition[0] != '\0';

  const int start = Clamp(input->displayStart, 0, input->length);
  const int cursor = Clamp(input->cursor, start, input->length);
  const int compositionLength = composing ? static_cast<int>(std::strlen(CharInput.composition)) : 0;
  const int longest = input->length > compositionLength ? input->length : compositionLength;
  auto* scratch = static_cast<char*>(MemAlloc(static_cast<size_t>(longest) + 1));
  if (scratch == nullptr) return -1;

  const char* text = input->text;
  int at = x;
  if (composing) {
    // The composition stands at the cursor; the selection waits until the
    // composed text replaces it.
    at = DrawSpan(at, y, text, start, cursor, colors.text, fontHandle, scratch);
    const int compositionX = at;
    at = DrawSpan(at, y, CharInput.composition, 0, compositionLength, colors.composition, fontHandle, scratch);
    DrawLine(compositionX, y + height, at, y + height, colors.composition);
    // The composition cursor counts characters; find its byte offset.
    int bytes = 0;
    for (int chars = 0; chars < CharInput.compositionCursor && bytes < compositionLength; ++chars) {
      const bool lead = IsLeadByte(static_cast<unsigned char>(CharInput.composition[bytes]), GetCharSet()) != 0;
      bytes += lead && bytes + 1 < compositionLength ? 2 : 1;
    }
    const int barX =
        compositionX + (bytes > 0 ? GetDrawStringWidthToHandle(CharInput.composition, bytes, fontHandle) : 0);
    DrawBox(barX, y, barX + 1, y + height, colors.cursor, 1);
    DrawSpan(at, y, text, cursor, input->length, colors.text, fontHandle, scratch);
  } else {
    int selectFrom = input->length;
    int selectTo = input->length;
    if (input->selectStart != -1 && input->selectStart != input->selectEnd) {
      selectFrom = Clamp(input->selectStart < input->selectEnd ? input->selectStart : input->selectEnd, start,
                         input->length);
      selectTo = Clamp(input->selectStart < input->selectEnd ? input->selectEnd : input->selectStart, start,
                       input->length);
    }
    at = DrawSpan(at, y, text, start, selectFrom, colors.text, fontHandle, scratch);
    if (selectTo > selectFrom) {
      const int width = GetDrawStringWidthToHandle(text + selectFrom, selectTo - selectFrom, fontHandle);
      DrawBox(at, y, at + width, y + height, colors.selectionBack, 1);
      at = DrawSpan(at, y, text, selectFrom, selectTo, colors.selectionText, fontHandle, scratch);
    }
    DrawSpan(at, y, text, selectTo, input->length, colors.text, fontHandle, scratch);
    if (typing) {
      const int barX = x + (cursor > start ? GetDrawStringWidthToHandle(text + start, cursor - start, fontHandle) : 0);
      DrawBox(barX, y, barX + 1, y + height, colors.cursor, 1);
    }
  }
  MemFree(scratch);
  return 0;
}
