// MP3 data made in the tests themselves (through the LAME encoder), so that
// decoding is checked without any downloaded file.
#pragma once

#include <cstdint>
#include <vector>

// A sine tone of `hz` at 0.3 of full scale, interleaved over `channels`.
std::vector<int16_t> SineTone(int rate, int channels, int hz, int frames);

// Encodes interleaved 16-bit PCM at a constant bit rate without an info
// frame, so that the stream is nothing but audio frames.
std::vector<uint8_t> EncodeMp3(const std::vector<int16_t>& pcm, int rate, int channels, int kbps);

// The frequency of the strongest sine in `samples` (one channel, taken from
// interleaved data), measured by counting rising crossings of the loud part.
double ZeroCrossingFrequency(const std::vector<int16_t>& samples, int channels, int channel, int rate);
