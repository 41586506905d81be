// Picture sheets: the game's pictures packed at load into a few large shared
// graphics, each picture handed out as a graphic of its own rectangle, so
// that drawing one picture after another of the same sheet keeps the
// runtime's batch going. A picture looks and measures exactly as it would
// loaded on its own: the runtime repeats its border pixels around its
// rectangle, and a picture that cannot share a sheet is loaded alone.
#pragma once

#include <string>
#include <vector>

#include "runtime/runtime.h"

// The side of a sheet: within every texture size the game's devices offer.
constexpr int kSheetSide = 4096;
// Pixels of repeated border around each picture.
constexpr int kSheetEdge = 2;

class PictureSheets {
 public:
  PictureSheets() = default;
  PictureSheets(const PictureSheets&) = delete;
  PictureSheets& operator=(const PictureSheets&) = delete;
  // Deletes the sheets' own handles; the pictures keep their sheets.
  ~PictureSheets();

  // Loads groups of picture files, all decoded at once on the runtime's
  // loading workers, and places them group by group (within a group the
  // tallest first, each into the latest sheet of its kind). Returns their
  // handles by group in the order of the paths, -1 for a file that does
  // not load. A path named twice gets one handle.
  std::vector<std::vector<int>> Load(const std::vector<std::vector<std::string>>& groups);

  // Sheets made so far.
  int SheetCount() const { return static_cast<int>(sheets_.size()); }

 private:
  // The skyline of a sheet: runs of columns and the height filled below
  // them; pictures go where their bottom ends highest up, then leftmost.
  struct Run {
    int x, width, height;
  };
  // One decoded picture waiting for its place.
  struct Decoded {
    BASEIMAGE rgb = {};
    BASEIMAGE alpha = {};
    bool hasAlpha = false;
    bool ok = false;
  };
  struct Sheet {
    int graph = -1;
    bool alpha = false;
    std::vector<Run> skyline;
  };
  // Where a w x h rectangle (edge included) goes in the last sheet of the
  // kind, or in a new one; the sheet index, or -1 when none could be made.
  int Place(bool alpha, int w, int h, int* x, int* y);
  static bool PlaceInSheet(Sheet& sheet, int w, int h, int* x, int* y);
  // Puts a decoded picture into its place and releases it; its handle.
  int Put(const std::string& path, Decoded& d);

  std::vector<Sheet> sheets_;
};
