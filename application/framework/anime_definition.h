// Definition files of sprite animations and effects (text, one item a line).
//
// Header, lines 1-20: line 2 is the path of the picture; an animation also
// gives its cell grid on lines 4 (cell width), 6 (cells across), 8 (cell
// height) and 10 (cells down); every other header line is a free label.
// Body, from line 21: a line opening with "[" starts the next sequence (the
// entries before the first one are sequence 0); any other line is one entry
// of up to four integers split at ":" (cell, duration, two spares), read
// like atoi. A negative cell ends its sequence.
//
// The files come from outside, so everything is bounded where it enters:
// lines shorter than kAnimeLineMax characters (a line feed, or a carriage
// return and line feed, ends them), at most kAnimeSequenceCount sequences of
// kAnimeEntryCount entries, four integers an entry, no empty body line, no
// NUL byte, grid values within their ranges. A file that breaks any rule is
// refused whole, with the rule and the line it broke.
#pragma once

#include <cstddef>

constexpr int kAnimeSequenceCount = 11;
constexpr int kAnimeEntryCount = 30;
constexpr int kAnimeEntryFields = 4;
constexpr int kAnimeHeaderLines = 20;
constexpr int kAnimePictureLine = 2;
// Lines are read into a 256-byte buffer with their line feed and end mark:
// the characters of a line stay below this.
constexpr int kAnimeLineMax = 255;
constexpr int kAnimeSpareDefault = 100;
// Cell sides and grid counts a header may give.
constexpr int kAnimeMaxCellSide = 4096;
constexpr int kAnimeMaxGridCount = 4096;
// The longest good file: the header, a "[" line before each sequence after
// the first, every entry, each line at its longest with a carriage return
// and a line feed.
constexpr int kAnimeMaxLines =
    kAnimeHeaderLines + (kAnimeSequenceCount - 1) + kAnimeSequenceCount * kAnimeEntryCount;
constexpr size_t kAnimeMaxFileBytes = static_cast<size_t>(kAnimeMaxLines) * (kAnimeLineMax + 1);

// One timed entry: `cell` shown for `duration` + 1 frames. The two spares
// are stored and drawn by nobody.
struct AnimeEntry {
  int cell = -1;
  int duration = 0;
  int spare[2] = {kAnimeSpareDefault, kAnimeSpareDefault};
};

enum class AnimeDefinitionKind {
  kAnime,   // a sheet of cells; the grid lines are read
  kEffect,  // one whole picture; the grid lines are labels
};

enum class AnimeLoadError {
  kNone,
  kCannotRead,        // the file could not be read
  kFileTooLarge,      // longer than any good file can be
  kNotText,           // a NUL byte
  kLineTooLong,       // kAnimeLineMax characters or more
  kHeaderTooShort,    // the file ends within the header
  kBadCellGrid,       // a grid value out of its range
  kEmptyLine,         // an empty body line
  kTooManySequences,  // a "[" line after the last sequence
  kTooManyEntries,    // an entry after a sequence's last
  kTooManyFields,     // more than four integers on a line
  kMissingPicture,    // the file is good; its picture did not load
};

struct AnimeDefinition {
  char picturePath[kAnimeLineMax] = {};
  int cellWidth = 0;
  int cellsAcross = 0;
  int cellHeight = 0;
  int cellsDown = 0;
  AnimeEntry entries[kAnimeSequenceCount][kAnimeEntryCount];
};

struct AnimeParseResult {
  AnimeLoadError error = AnimeLoadError::kNone;
  int line = 0;  // the line (from 1) that broke a rule; 0 for the whole file
};

// Reads a definition from the file's bytes into `out` (which is left as it
// was when the file is refused).
AnimeParseResult ParseAnimeDefinition(const char* data, size_t size, AnimeDefinitionKind kind, AnimeDefinition* out);

// Decimal integer as atoi reads it (blanks, a sign, the digits that follow;
// 0 when there are none), held to the range of int.
int ParseLeadingInt(const char* text, size_t length);

// A short Shift-JIS description of an error, for the developer screens.
const char* AnimeLoadErrorText(AnimeLoadError error);
