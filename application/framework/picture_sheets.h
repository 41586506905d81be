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

  // Loads groups of picture files, all opened or decoded at once on the
  // runtime's loading workers, and places them group by group (within a
  // group the tallest first, each into the latest sheet of its kind); then
  // fills the places side by side on the workers, the pictures whose rows
  // can be read a band at a time straight from their files. Returns their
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
  // One picture waiting for its place: decoded, or with rows only its header
  // read (no pixels), its rows waiting in the reader.
  struct Decoded {
    BASEIMAGE rgb = {};
    BASEIMAGE alpha = {};
    PICTUREROWS* rows = nullptr;
    bool hasAlpha = false;
    bool ok = false;
  };
  // Graphics whose places wait for their pictures (a reader, or a decoded
  // image), with where their handles go.
  struct Pending {
    std::vector<int> graphs;
    std::vector<BASEIMAGE> images;
    std::vector<PICTUREROWS*> rows;
    std::vector<int*> handles;
    std::vector<const std::string*> paths;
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
  // Takes a picture's place, to be filled with the others (adding it to
  // `pending`, with handleSlot, where its handle goes), or else puts a
  // decoded picture in at once or loads it alone; its handle.
  int Put(const std::string& path, Decoded& d, int* handleSlot, Pending& pending);

  std::vector<Sheet> sheets_;
};
