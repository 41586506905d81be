// Movies made in the tests themselves: Ogg Theora (with or without an Ogg
// Vorbis stream beside it) through the reference encoders, and other
// containers through FFmpeg's libraries. Every frame is a flat picture whose
// brightness names its frame, so a frame read back can be told by a pixel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MovieSpec {
  int width = 32;
  int height = 32;
  int fpsNumerator = 30;
  int fpsDenominator = 1;
  int frames = 8;
  int keyInterval = 64;      // frames between forced key frames
  int chroma = 0;            // 0 = 4:2:0, 2 = 4:2:2, 3 = 4:4:4
  int audioSeconds100 = 0;   // hundredths of a second of 440 Hz tone; 0 = no sound
  bool textured = false;     // Theora only: moving gradients with noise instead of flat frames
};

// The luma of frame i (studio range, steps wide enough to survive the codec).
int MovieFrameLuma(int frame);
// The grey that luma shows as after BT.601 conversion.
int MovieFrameGrey(int frame);
// Which frame a grey shows (the nearest).
int MovieFrameOfGrey(int grey, int frames);

std::vector<uint8_t> EncodeTheoraMovie(const MovieSpec& spec);

// A movie in another container through FFmpeg: "matroska" with lossless
// FFV1 frames in 4:2:0 (odd sizes turn 4:4:4), or "avi" with raw BGR24
// frames (bottom-up rows); written to path. Empty string on success, else
// what failed.
std::string EncodeFfmpegMovie(const MovieSpec& spec, const std::string& container, const std::string& path);
