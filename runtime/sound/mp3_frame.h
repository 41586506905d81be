// MPEG audio frames: the four-byte frame header, the ID3 tags around the
// audio, and the walk over the frames that finds where the audio starts and
// ends and how many samples it holds.
#pragma once

#include <cstdint>

struct SOUNDCONV;

constexpr int kMp3HeaderInvalid = -1;
constexpr int kMp3HeaderNone = -2;
constexpr int kId3v2HeaderSize = 10;
constexpr int kId3v1TagSize = 128;

struct MP3FRAMEINFO {
  int mpeg1;       // 1 MPEG-1, 0 MPEG-2
  int layer;       // 1, 2 or 3
  int bitRate;     // kbit/s (0 for the free format)
  int sampleRate;  // Hz
  int padding;     // 0 or 1
  int channels;    // 1 or 2
  int frameBytes;
  int samplesPerFrame;
};

// 0 and the frame's facts; kMp3HeaderNone when the bytes are no frame
// header (no sync); kMp3HeaderInvalid for a reserved layer, bit rate or rate.
int ParseMp3FrameHeader(const uint8_t header[4], MP3FRAMEINFO* info);

struct MP3AUDIORANGE {
  int64_t firstFrame;  // position of the first frame header
  int64_t audioEnd;    // where the audio ends
  int64_t totalSamples;
  MP3FRAMEINFO first;
};

// Walks the conversion's stream: ID3v2 at the start and ID3v1 at the end are
// left out, the frames between are counted. -1 when no frame is found or a
// synchronised header is invalid.
int WalkMp3Frames(SOUNDCONV* conv, MP3AUDIORANGE* range);
