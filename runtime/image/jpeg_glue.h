// The JPEG loader's source manager over the stream functions and its error
// exit.
#pragma once

#include <cstdio>
// jpeglib.h needs stdio first.
#include <jpeglib.h>

#include <csetjmp>
#include <cstdint>

struct STREAMDATA;

constexpr size_t kJpegInputBufferSize = 4096;

// libjpeg's source manager followed by what the runtime's reader needs.
struct JPEGSTREAMSOURCE {
  jpeg_source_mgr pub;
  JOCTET* buffer;
  boolean startOfFile;
  STREAMDATA* stream;
  int64_t end;
};

// The standard error manager with the jump target of the running load.
struct JPEGERRORMANAGER {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

void SetJpegStreamSource(j_decompress_ptr cinfo, STREAMDATA* stream);
void JpegInitSource(j_decompress_ptr cinfo);
boolean JpegFillInputBuffer(j_decompress_ptr cinfo);
void JpegSkipInputData(j_decompress_ptr cinfo, long count);
void JpegTermSource(j_decompress_ptr cinfo);
[[noreturn]] void JpegErrorExit(j_common_ptr cinfo);
