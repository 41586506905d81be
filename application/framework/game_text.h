// Text in the game's bitmap fonts: UTF-16 texts measured and drawn from a
// font file (GameFonts) and its glyph page (ImageTable), line by line; the
// glyphs' colour, edge and smoothing are in the page's pixels.
//
// A font file is read whole on its first use through its file handle and
// kept; a handle that reads nothing (a font that did not load) measures as
// an empty line of height 0 and draws nothing.
#pragma once

#include <cstddef>

#include "application/framework/sff_font.h"

// A glyph page graphic with its font file handle.
struct FontPair {
  int page = -1;
  int file = -1;
};

// The font of button labels and messages: the normal font's first page,
// set when the fonts are loaded.
extern FontPair LabelFont;

// The bytes of the font file behind a handle (read on first use).
const SffFont& FontFileOf(int fileHandle);
// Forgets every font file read so far (for a new start of the runtime).
void ForgetFontFiles();

// The widest line and the height of a text.
void GetTextBoxSize(int fontFile, const char16_t* text, int* width, int* height);
// Draws the text with its top-left at (x, y); the widest line's width.
int DrawTextBox(int fontFile, int glyphPage, int x, int y, const char16_t* text);
// Draws the text centred on (x, y): top-left (x - w/2 - 1, y - h/2 - 1).
void DrawTextCentered(const FontPair& font, int x, int y, const char16_t* text);
// The integer in decimal, centred on (x, y), in LabelFont or the font given.
void DrawNumberCentered(int value, int x, int y, const FontPair& font = LabelFont);

// Copies a zero-terminated text into a buffer of `units` (cut to fit, always
// terminated).
void CopyText(char16_t* dest, size_t units, const char16_t* source);
