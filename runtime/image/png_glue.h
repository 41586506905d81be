// The PNG loader's reader over the stream functions.
#pragma once

#include <png.h>

#include <cstdint>

struct STREAMDATA;

// The stream a PNG is read from and where it ends.
struct PNGREADSOURCE {
  STREAMDATA* stream;
  int64_t end;
};

int SetPngStreamReader(png_structp png, PNGREADSOURCE* source, STREAMDATA* stream);
// Reads exactly `length` bytes or raises "Read Error" through libpng.
void PngStreamRead(png_structp png, png_bytep buffer, size_t length);
