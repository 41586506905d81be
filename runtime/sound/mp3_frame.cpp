/*
 * Reads MPEG audio frame headers and walks the frames of a conversion stream. ParseMp3FrameHeader
 * takes version, layer, bit rate, sample rate, padding and channel mode from the four header bytes
 * through the tables, then computes the frame length and samples per frame. WalkMp3Frames skips a
 * leading ID3v2 tag and leaves out a trailing ID3v1 tag. It then scans byte by byte for the sync
 * pattern, parses each header, and seeks from frame to frame, summing samples. The stream position
 * moves throughout by ConvStreamSeek.
 */
#include "runtime/sound/mp3_frame.h"

#include <algorithm>
#include <cstring>

#include "runtime/sound/sound_convert.h"

namespace {

// Bit rates in kbit/s by bit-rate index, for MPEG-1 layers I, II, III and
// MPEG-2 layer I and layers II/III.
constexpr int kBitRates[5][15] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
};
// Row 0 is MPEG-2 and row 1 MPEG-1, indexed directly by out.mpeg1.
constexpr int kSampleRates[2][3] = {{22050, 24000, 16000}, {44100, 48000, 32000}};

int BitRateRow(int mpeg1, int layer) {
  if (mpeg1) return layer - 1;
  return layer == 1 ? 3 : 4;
}

}  // namespace

int ParseMp3FrameHeader(const uint8_t header[4], MP3FRAMEINFO* info) {
  if (header[0] != 0xFF || (header[1] & 0xF0) != 0xF0) return kMp3HeaderNone;
  MP3FRAMEINFO out{};
  out.mpeg1 = (header[1] >> 3) & 1;
  int layerBits = (header[1] >> 1) & 3;
  if (layerBits == 0) return kMp3HeaderInvalid;
  // Layer bits 3, 2 and 1 give layers 1, 2 and 3.
  out.layer = 4 - layerBits;
  int bitRateIndex = header[2] >> 4;
  if (bitRateIndex == 15) return kMp3HeaderInvalid;
  // Index 0 gives 0 in every row, the free format.
  out.bitRate = kBitRates[BitRateRow(out.mpeg1, out.layer)][bitRateIndex];
  int rateIndex = (header[2] >> 2) & 3;
  if (rateIndex == 3) return kMp3HeaderInvalid;
  out.sampleRate = kSampleRates[out.mpeg1][rateIndex];
  out.padding = (header[2] >> 1) & 1;
  // Channel mode 3 is mono; every other mode counts as two channels.
  out.channels = (header[3] >> 6) == 3 ? 1 : 2;
  if (out.layer == 1) {
    out.frameBytes = (12000 * out.bitRate / out.sampleRate + out.padding) * 4;
    out.samplesPerFrame = 96;
  } else if (out.mpeg1) {
    // Example: MPEG-1 layer III at 128 kbit/s and 44100 Hz gives 144000 * 128 / 44100 = 417 bytes,
    // plus padding.
    out.frameBytes = 144000 * out.bitRate / out.sampleRate + out.padding;
    out.samplesPerFrame = 1152;
  } else {
    out.frameBytes = 72000 * out.bitRate / out.sampleRate + out.padding;
    out.samplesPerFrame = 576;
  }
  *info = out;
  return 0;
}

int WalkMp3Frames(SOUNDCONV* conv, MP3AUDIORANGE* range) {
  int64_t size = conv->StreamLength;
  int64_t audioStart = 0;
  uint8_t tag[kId3v2HeaderSize];
  ConvStreamSeek(conv, 0, kSeekSet);
  if (ReadConvStream(conv, tag, 3) && std::memcmp(tag, "ID3", 3) == 0 && ReadConvStream(conv, tag + 3, 7)) {
    int major = tag[3];
    int flags = tag[5];
    // Each size byte carries 7 bits: bytes 00 00 02 01 give 2 << 7 | 1 = 257, so the audio starts
    // at 267.
    int64_t tagSize = int64_t{tag[6] & 0x7F} << 21 | int64_t{tag[7] & 0x7F} << 14 | int64_t{tag[8] & 0x7F} << 7 |
                      int64_t{tag[9] & 0x7F};
    audioStart = kId3v2HeaderSize + tagSize;
    // Version 4 with the footer flag has a 10-byte footer after the tag.
    if (major == 4 && (flags & 0x10)) audioStart += kId3v2HeaderSize;
  }
  int64_t audioEnd = size;
  // An ID3v1 tag is the last 128 bytes, starting with "TAG".
  if (size > kId3v1TagSize) {
    ConvStreamSeek(conv, size - kId3v1TagSize, kSeekSet);
    if (ReadConvStream(conv, tag, 3) && std::memcmp(tag, "TAG", 3) == 0) audioEnd = size - kId3v1TagSize;
  }
  if (audioStart >= size) return -1;

  ConvStreamSeek(conv, audioStart, kSeekSet);
  bool found = false;
  int64_t totalSamples = 0;
  for (;;) {
    uint8_t header[4];
    // header[1] is primed, then the inner loop shifts one byte at a time, so a sync pair is found
    // at any offset.
    if (!ReadConvStream(conv, &header[1], 1)) break;
    bool synced = false;
    for (;;) {
      header[0] = header[1];
      if (!ReadConvStream(conv, &header[1], 1)) break;
      if (header[0] == 0xFF && (header[1] & 0xF0) == 0xF0) {
        synced = true;
        break;
      }
    }
    if (!synced || !ReadConvStream(conv, &header[2], 2)) break;
    MP3FRAMEINFO info;
    // A zero frame length would never advance, as with the free format without padding, so it
    // fails the walk like an invalid header.
    if (ParseMp3FrameHeader(header, &info) != 0 || info.frameBytes == 0) return -1;
    // The header has just been read, so the frame began 4 bytes back.
    int64_t frameStart = ConvStreamTell(conv) - 4;
    if (!found) {
      found = true;
      range->firstFrame = frameStart;
      range->first = info;
    }
    totalSamples += info.samplesPerFrame;
    int64_t frameEnd = frameStart + info.frameBytes;
    // A frame ending before the audio end leads to the next frame; otherwise this is the last one.
    if (frameEnd < audioEnd) {
      ConvStreamSeek(conv, frameEnd, kSeekSet);
      continue;
    }
    // The last frame is counted whole; audioEnd moves in to its end when it ends earlier.
    audioEnd = std::min(frameEnd, audioEnd);
    break;
  }
  if (!found || audioEnd <= range->firstFrame) return -1;
  range->audioEnd = audioEnd;
  range->totalSamples = totalSamples;
  return 0;
}
