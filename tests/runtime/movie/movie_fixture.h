// A started runtime drawing on a small back buffer, with movie files
// written into its scratch directory and movie graphics read back by the
// grey their frames show.
#pragma once

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/graphics/graph_handle.h"
#include "tests/support/draw_fixture.h"

class MovieFixture : public DrawFixture {
 protected:
  using Clock = std::chrono::steady_clock;

  // Writes the bytes as a file of the scratch directory; its runtime path.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(directory_.path() / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return directory_.DosPath() + "\\" + name;
  }
  int MovieOf(int graph) {
    GRAPHHANDLEDATA* record = GetGraphRecord(graph, 0);
    return record != nullptr ? record->movieHandle : -1;
  }
  // The screen as a PNG file in the working directory.
  void SaveScreen(const char* name) { WriteScreenshotPng(name, Screen(), kScreenW, kScreenH); }
  // Draws the graphic (which brings its movie up to date) and reads the
  // grey at (x, y).
  int DrawnGrey(int graph, int x = 4, int y = 4) {
    ClearDrawScreen(nullptr);
    EXPECT_EQ(0, DrawGraph(0, 0, graph, 0));
    return static_cast<int>((At(Screen(), x, y) >> 8) & 0xFF);
  }
};
