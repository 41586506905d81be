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
  int audioSeconds100 = 0;   // hundredths of a second of sound (below); 0 = no sound
  bool textured = false;     // Theora only: moving gradients with noise instead of flat frames
};

// The luma of frame i (studio range, steps wide enough to survive the codec).
int MovieFrameLuma(int frame);
// The grey that luma shows as after BT.601 conversion.
int MovieFrameGrey(int frame);
// Which frame a grey shows (the nearest).
int MovieFrameOfGrey(int grey, int frames);

std::vector<uint8_t> EncodeTheoraMovie(const MovieSpec& spec);

// The sound of a Theora movie is a 440 Hz tone in Ogg Vorbis. The sound of an
// FFmpeg movie is 16-bit stereo PCM, flat within each block of 10 ms: block
// b holds MovieAudioLevel(b) on the left and its negative on the right, so a
// sample heard tells the stream time it came from.
constexpr int kMovieAudioRate = 44100;
constexpr int kMovieAudioBlock = 441;
int MovieAudioLevel(int block);

// A movie in another container through FFmpeg: "matroska" with lossless
// FFV1 frames in 4:2:0 (odd sizes turn 4:4:4), or "avi" with raw BGR24
// frames (bottom-up rows), and PCM sound when asked for; no frames makes a
// file of sound only. Written to path; empty string on success, else what
// failed.
std::string EncodeFfmpegMovie(const MovieSpec& spec, const std::string& container, const std::string& path);
