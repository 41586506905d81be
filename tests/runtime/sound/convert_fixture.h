// Opening a sound conversion over bytes in memory, and reading it out.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "runtime/file/file_api.h"
#include "runtime/sound/acm_library.h"
#include "runtime/sound/sound_convert.h"
#include "tests/support/sound_data.h"

namespace sound_test {

// Without the DirectShow try, which the graph tests reach on purpose.
constexpr int kNoGraph = kSoundConvSkipMp3DirectShow;

class OpenConversion {
 public:
  explicit OpenConversion(Bytes file, int skipMask = kNoGraph, int option1 = 2) : file_(std::move(file)) {
    stream_ = MemStreamOpen(file_.data(), file_.size());
    result_ = SetupSoundConvert(&conv_, GetMemStreamFunctions(), reinterpret_cast<STREAMHANDLE>(stream_), skipMask,
                                option1, 0);
  }
  ~OpenConversion() {
    if (result_ == 0) TermSoundConversion(&conv_);
    MemStreamClose(reinterpret_cast<STREAMHANDLE>(stream_));
  }
  OpenConversion(const OpenConversion&) = delete;
  OpenConversion& operator=(const OpenConversion&) = delete;

  int result() const { return result_; }
  SOUNDCONV* conv() { return &conv_; }
  const WAVEFORMATEX& format() const { return conv_.OutFormat; }

  // Everything from the current position on, read in pieces of `piece`.
  Bytes ReadRest(int piece = 1000) {
    Bytes out;
    Bytes buffer(static_cast<size_t>(piece));
    for (;;) {
      int n = ConvertSoundBlock(&conv_, buffer.data(), piece);
      if (n <= 0) break;
      out.insert(out.end(), buffer.begin(), buffer.begin() + n);
      if (n < piece) break;
    }
    return out;
  }

 private:
  Bytes file_;
  MEMSTREAM* stream_ = nullptr;
  SOUNDCONV conv_{};
  int result_ = -1;
};

inline std::vector<int16_t> Samples(const Bytes& bytes) {
  std::vector<int16_t> out(bytes.size() / 2);
  std::memcpy(out.data(), bytes.data(), out.size() * 2);
  return out;
}

// A short ramp of 16-bit samples, different in every frame.
inline std::vector<int16_t> Ramp(int frames, int channels) {
  std::vector<int16_t> out(static_cast<size_t>(frames) * channels);
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<int16_t>(i * 7 - 3000);
  return out;
}

}  // namespace sound_test
