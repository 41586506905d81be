// CAnime plays a frame animation cut from one sprite sheet; CEffect plays
// the same timed sequences with one whole picture. Both are filled from a
// definition file (anime_definition.h) and draw a line of diagnostics below
// their picture; the developer viewers play them.
//
// Timing: up to kAnimeSequenceCount sequences of kAnimeEntryCount entries;
// an entry shows its cell for duration + 1 frames, a negative cell (or the
// end of the sequence) goes back to the first entry, where a sequence played
// once stops.
#pragma once

#include <cstdio>

#include "application/framework/anime_definition.h"
#include "application/framework/object.h"

// Play modes. Paused advances nothing, as stopped does, but keeps its mode
// for the viewers' pause key.
constexpr int kAnimeStopped = 0;
constexpr int kAnimePlayOnce = 1;
constexpr int kAnimeRepeat = 2;
constexpr int kAnimePaused = 3;

class CAnime : public CObject {
 public:
  CAnime();

  void Reset() override;
  void Update() override;
  // The current entry's cell at (x, y) (top-left), then the diagnostics.
  void Draw() override;
  void DrawHighlight() override {}
  // One cell of the sheet with its top-left at (x, y); nothing for a cell
  // outside the sheet's grid arithmetic or without a sheet.
  virtual void DrawFrame(int cell, int x, int y);

  // Reads a definition file opened for reading and closes it. The owner
  // resets the object first. A refused file loads nothing (the object stays
  // as it was); a good file whose picture does not load keeps its entries
  // with no sheet. 0 when all of it loaded, else -1 with loadError and
  // loadErrorLine set.
  int LoadDefinition(std::FILE* file);

  // Plays the sequence (held to 0..kAnimeSequenceCount - 1) from its first
  // entry.
  void Restart(int sequenceNumber);
  const AnimeEntry& CurrentEntry() const;

  int cellWidth = 0;
  int cellsAcross = 0;
  int cellHeight = 0;
  int cellsDown = 0;  // shown only
  int tick = 0;       // frames spent in the current entry
  int sequence = 0;
  int position = 0;
  int sheet = -1;  // the picture's graphic handle
  int spare = 0;
  AnimeEntry entries[kAnimeSequenceCount][kAnimeEntryCount];
  int playMode = kAnimeStopped;
  AnimeLoadError loadError = AnimeLoadError::kNone;
  int loadErrorLine = 0;

 protected:
  virtual AnimeDefinitionKind Kind() const { return AnimeDefinitionKind::kAnime; }
  // Diagnostics of the timing, shared by both kinds.
  void DrawTiming() const;
};

// The whole picture centred on (x, y) while the current entry's cell is 0 or
// above. Reset, Update and the timing are the animation's; the grid fields
// are not used.
class CEffect : public CAnime {
 public:
  void Draw() override;

 protected:
  AnimeDefinitionKind Kind() const override { return AnimeDefinitionKind::kEffect; }
};
