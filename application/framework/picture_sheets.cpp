#include "application/framework/picture_sheets.h"

#include <algorithm>
#include <map>
#include <numeric>

#include "application/framework/draw_pass.h"
#include "runtime/runtime.h"

PictureSheets::~PictureSheets() {
  for (const Sheet& sheet : sheets_) DeleteGraph(sheet.graph);
}

bool PictureSheets::PlaceInSheet(Sheet& sheet, int w, int h, int* x, int* y) {
  std::vector<Run>& runs = sheet.skyline;
  int best = -1;
  int bestTop = kSheetSide;
  for (size_t i = 0; i < runs.size(); ++i) {
    if (runs[i].x + w > kSheetSide) break;
    // The picture rests on the highest run it spans.
    int top = 0;
    for (size_t k = i, covered = 0; covered < static_cast<size_t>(w); ++k) {
      top = std::max(top, runs[k].height);
      covered = static_cast<size_t>(runs[k].x + runs[k].width - runs[i].x);
    }
    if (top + h <= kSheetSide && top < bestTop) {
      best = static_cast<int>(i);
      bestTop = top;
    }
  }
  if (best < 0) return false;
  const int left = runs[best].x;
  *x = left;
  *y = bestTop;
  // The runs under the picture give way to one run at its bottom edge; a
  // run it covers only in part keeps its remainder.
  std::vector<Run> next(runs.begin(), runs.begin() + best);
  next.push_back(Run{left, w, bestTop + h});
  for (size_t k = static_cast<size_t>(best); k < runs.size(); ++k) {
    const int end = runs[k].x + runs[k].width;
    if (end <= left + w) continue;
    const int from = std::max(runs[k].x, left + w);
    next.push_back(Run{from, end - from, runs[k].height});
  }
  runs.swap(next);
  return true;
}

int PictureSheets::Place(bool alpha, int w, int h, int* x, int* y) {
  if (w > kSheetSide || h > kSheetSide) return -1;
  for (int i = static_cast<int>(sheets_.size()) - 1; i >= 0; --i) {
    if (sheets_[i].alpha != alpha) continue;
    if (PlaceInSheet(sheets_[i], w, h, x, y)) return i;
    break;
  }
  Sheet sheet;
  sheet.graph = MakeSheetGraph(kSheetSide, kSheetSide, alpha ? 1 : 0);
  if (sheet.graph < 0) return -1;
  sheet.alpha = alpha;
  sheet.skyline.push_back(Run{0, kSheetSide, 0});
  sheets_.push_back(sheet);
  PlaceInSheet(sheets_.back(), w, h, x, y);
  return static_cast<int>(sheets_.size()) - 1;
}

std::vector<std::vector<int>> PictureSheets::Load(const std::vector<std::vector<std::string>>& groups) {
  // Each file once: later mentions, in any group, take the first one's
  // handle, and a file belongs to the group that names it first.
  std::map<std::string, std::pair<size_t, size_t>> first;
  std::vector<std::vector<size_t>> orders(groups.size());
  std::vector<const char*> names;
  for (size_t g = 0; g < groups.size(); ++g) {
    for (size_t i = 0; i < groups[g].size(); ++i) {
      if (!first.emplace(groups[g][i], std::make_pair(g, i)).second) continue;
      orders[g].push_back(i);
      names.push_back(groups[g][i].c_str());
    }
  }
  // Every file opened (a picture whose rows can be read a band at a time) or
  // decoded at once on the runtime's loading workers.
  std::vector<BASEIMAGE> rgb(names.size());
  std::vector<BASEIMAGE> alpha(names.size());
  std::vector<PICTUREROWS*> rows(names.size(), nullptr);
  std::vector<int> results(names.size(), -1);
  OpenGraphImagesWithAlpha(static_cast<int>(names.size()), names.data(), rgb.data(), alpha.data(), rows.data(),
                           results.data());

  std::vector<std::vector<int>> handles(groups.size());
  Pending pending;
  size_t next = 0;
  for (size_t g = 0; g < groups.size(); ++g) {
    const std::vector<std::string>& paths = groups[g];
    std::vector<size_t>& order = orders[g];
    handles[g].assign(paths.size(), -1);
    std::vector<Decoded> decoded(paths.size());
    for (size_t i : order) {
      Decoded& d = decoded[i];
      d.rgb = rgb[next];
      d.alpha = alpha[next];
      d.rows = rows[next];
      d.ok = results[next] >= 0;
      d.hasAlpha = results[next] == 0;
      ++next;
    }
    // Tallest first keeps the shelves full; equal heights keep the file order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      const int ha = decoded[a].ok ? decoded[a].rgb.Height : 0;
      const int hb = decoded[b].ok ? decoded[b].rgb.Height : 0;
      return ha > hb;
    });
    for (size_t i : order) handles[g][i] = Put(paths[i], decoded[i], &handles[g][i], pending);
  }
  // Every place taken is filled side by side on the workers; a picture that
  // turns out damaged is loaded alone, as it always was.
  std::vector<int> filled(pending.graphs.size(), -1);
  FillGraphsInSheets(static_cast<int>(pending.graphs.size()), pending.graphs.data(), pending.images.data(),
                     pending.rows.data(), kSheetEdge, filled.data());
  for (size_t k = 0; k < filled.size(); ++k) {
    if (filled[k] == 0) continue;
    DeleteGraph(pending.graphs[k]);
    *pending.handles[k] = LoadGraph(pending.paths[k]->c_str(), 0);
  }
  for (size_t g = 0; g < groups.size(); ++g) {
    for (size_t i = 0; i < groups[g].size(); ++i) {
      const auto& [fg, fi] = first[groups[g][i]];
      handles[g][i] = handles[fg][fi];
    }
  }
  return handles;
}

int PictureSheets::Put(const std::string& path, Decoded& d, int* handleSlot, Pending& pending) {
  if (!d.ok) {
    // The runtime's own load reports the missing or unreadable file.
    return LoadGraph(path.c_str(), 0);
  }
  const bool alpha = d.rgb.ColorData.AlphaWidth > 0 || d.hasAlpha;
  int handle = -1;
  int x = 0;
  int y = 0;
  const int sheet = Place(alpha, d.rgb.Width + 2 * kSheetEdge, d.rgb.Height + 2 * kSheetEdge, &x, &y);
  if (sheet >= 0 && !d.hasAlpha) {
    // Only the place now: the picture goes in with the others, on the workers.
    BASEIMAGE header = d.rgb;
    header.Pixels = nullptr;
    handle = CreateGraphInSheet(sheets_[sheet].graph, x + kSheetEdge, y + kSheetEdge, kSheetEdge, &header, nullptr,
                                path.c_str());
    if (handle >= 0) {
      SetGraphSheet(handle, sheet);
      pending.graphs.push_back(handle);
      pending.images.push_back(d.rgb);
      pending.rows.push_back(d.rows);
      pending.handles.push_back(handleSlot);
      pending.paths.push_back(&path);
      return handle;
    }
  }
  if (d.rows != nullptr) {
    // A picture whose rows wait in a reader goes nowhere else.
    ClosePictureRows(d.rows);
  } else {
    if (sheet >= 0) {
      handle = CreateGraphInSheet(sheets_[sheet].graph, x + kSheetEdge, y + kSheetEdge, kSheetEdge, &d.rgb,
                                  d.hasAlpha ? &d.alpha : nullptr, path.c_str());
      SetGraphSheet(handle, sheet);
    }
    ReleaseBaseImage(&d.rgb);
    if (d.hasAlpha) ReleaseBaseImage(&d.alpha);
  }
  // A picture no sheet takes is loaded alone, as it always was.
  if (handle < 0) handle = LoadGraph(path.c_str(), 0);
  return handle;
}
