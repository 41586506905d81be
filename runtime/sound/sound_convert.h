// Sound data conversion: the bytes of a sound file, reached through a stream,
// turned into interleaved little-endian PCM. The formats are tried in a fixed
// order (WAVE read directly, WAVE through the ACM, Ogg Vorbis, MP3 through
// the ACM, MP3 through a DirectShow graph); the first that accepts the file
// serves it block by block, seeks to a sample, reports the total PCM size and
// converts the whole sound at once.
//
// Every size that comes from the file is checked against what the stream
// really holds before anything is allocated or read: a data chunk larger than
// the rest of the file is cut to it, format records must hold the bytes they
// claim, and an output format must describe a real stream (1 to 8 channels,
// a rate of at most kMaxSoundSampleRate, whole frames). The caller's stream is
// never closed here.
#pragma once

#include <cstdint>

#include "platform/base/wave_format.h"
#include "runtime/file/file_api.h"

struct HACMSTREAM__;

// Methods of an open conversion.
constexpr int kSoundConvMethodWave = 0;
constexpr int kSoundConvMethodAcm = 1;
constexpr int kSoundConvMethodOgg = 2;
constexpr int kSoundConvMethodMemory = 3;

// Bits of the skip mask: each set bit skips one try.
constexpr int kSoundConvSkipWave = 0x01;
constexpr int kSoundConvSkipWaveAcm = 0x02;
constexpr int kSoundConvSkipOgg = 0x04;
constexpr int kSoundConvSkipMp3Acm = 0x08;
constexpr int kSoundConvSkipMp3DirectShow = 0x10;

constexpr int kMaxSoundChannels = 8;
constexpr int kMaxSoundSampleRate = 384000;
// The smallest "fmt " chunk: a WAVEFORMATEX without its extra size.
constexpr int kMinFormatChunkSize = 16;
// The largest "fmt " chunk: 18 bytes and the largest extra size a WORD holds.
constexpr int kMaxFormatChunkSize = 18 + 0xFFFF;
// One ACM fill converts at most this much source data.
constexpr int kAcmSourceChunkSize = 2048;
constexpr int kOggBlockSize = 4096;
// Positions within this many bytes of the current one need no seek.
constexpr int kSoundConvSeekSlack = 16;

struct SOUNDCONV_WAVE {
  WAVEFORMATEX* SourceFormat;  // the "fmt " body, at least 18 bytes
  int SourceFormatSize;
  void* FloatStaging;  // one second of float source data
  int FloatStagingSize;
  int SampleRate;
};

struct SOUNDCONV_ACM {
  WAVEFORMATEX* SourceFormat;  // allocated, 18 + cbSize bytes at least
  HACMSTREAM__* Stream;        // the playing stream
  HACMSTREAM__* SpareStream;   // fresh, for a restart from the beginning
  uint8_t* SourceData;         // the whole compressed data
  int SourceDataSize;
  int SourceReadOffset;  // of the playing stream
  int SpareReadOffset;
  int SpareConvertedBytes;
  int TotalSamples;  // the sum over MP3 frames, -1 when not counted
};

struct SOUNDCONV_OGG {
  int OpenFlag;
  void* VorbisFile;  // an OggVorbis_File, allocated
  int WordSize;
};

struct SOUNDCONV_MEMORY {
  uint8_t* PcmBuffer;
  int64_t PcmCapacity;
  int64_t PcmSize;
};

struct SOUNDCONV {
  int InitializeFlag;
  int EndFlag;
  int MethodType;
  STREAMFUNCTIONS Stream;
  STREAMHANDLE StreamHandle;
  int FormatChunkPosition;
  int FormatChunkSize;
  int DataPosition;
  int DataSize;
  WAVEFORMATEX OutFormat;
  SOUNDCONV_WAVE Wave;
  SOUNDCONV_ACM Acm;
  SOUNDCONV_OGG Ogg;
  SOUNDCONV_MEMORY Memory;
  uint8_t* DestData;  // the block buffer
  int DestDataSize;
  int DestDataValidNum;    // bytes of the block not yet handed out
  int DestDataReadOffset;  // next byte of the block
  int DestDataPosition;    // bytes handed out since the start
  int OggVorbisBitDepth;   // option 1: bytes per Ogg output sample, 1 or 2
  int OggVorbisReader;     // option 2: which vorbisfile reader (both are called alike)
  int64_t StreamLength;    // the stream's size, taken when the conversion opens
};

// 0, or -1 when no try accepts the stream.
int SetupSoundConvert(SOUNDCONV* conv, const STREAMFUNCTIONS* stream, STREAMHANDLE streamHandle, int skipMask,
                      int option1, int option2);
int TermSoundConversion(SOUNDCONV* conv);
// Bytes written; -1 when not open, 0 at the end (until a seek).
int ConvertSoundBlock(SOUNDCONV* conv, void* buffer, int bytes);
int SetSoundConvertPos(SOUNDCONV* conv, int sample);
// Total PCM bytes, -1 when unknown.
int GetSoundConvertDestSize(SOUNDCONV* conv);
int GetSoundConvertFormat(SOUNDCONV* conv, WAVEFORMATEX* format);
// Converts the whole sound into a new block of runtime memory that the caller
// frees; *size is the number of bytes obtained.
int ConvertSoundAll(SOUNDCONV* conv, WAVEFORMATEX* format, void** buffer, int* size);

// The tries, in the driver's order. Each releases what it made on failure.
int SetupWaveConvert(SOUNDCONV* conv);
int SetupWaveAcmConvert(SOUNDCONV* conv);
int SetupOggConvert(SOUNDCONV* conv);
int SetupMp3AcmConvert(SOUNDCONV* conv);
int SetupMp3DirectShowConvert(SOUNDCONV* conv);

// Walks a RIFF WAVE from its start to the first data byte: records the
// "fmt " and "data" chunks and hands out the format record (at least 18
// bytes, runtime memory), whose size is *formatSize. -1 when it is no WAVE.
int ParseWaveChunks(SOUNDCONV* conv, WAVEFORMATEX** format, int* formatSize);

// Per-method fills (-1 at the end), seeks and ends.
int FillWaveBlock(SOUNDCONV* conv);
int FillAcmBlock(SOUNDCONV* conv);
int FillOggBlock(SOUNDCONV* conv);
int SeekWaveConvert(SOUNDCONV* conv, int sample);
int SeekAcmConvert(SOUNDCONV* conv, int sample);
int SeekOggConvert(SOUNDCONV* conv, int sample);
int GetWaveDestSize(SOUNDCONV* conv);
int GetAcmDestSize(SOUNDCONV* conv);
int GetOggDestSize(SOUNDCONV* conv);
void TermWaveConvert(SOUNDCONV* conv);
void TermAcmConvert(SOUNDCONV* conv);
void TermOggConvert(SOUNDCONV* conv);

// Reads exactly `bytes` bytes from the conversion's stream; false when the
// stream ends first.
bool ReadConvStream(SOUNDCONV* conv, void* buffer, int64_t bytes);
int64_t ConvStreamTell(SOUNDCONV* conv);
int ConvStreamSeek(SOUNDCONV* conv, int64_t offset, int origin);

// Whether `format` is an output PCM format the conversion can hand out, and
// its average bytes per second made to agree with its rate and frames.
bool NormalizePcmFormat(WAVEFORMATEX* format);
