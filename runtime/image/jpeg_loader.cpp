// JPEG pictures through libjpeg, fed from the stream functions: greyscale
// pictures become 8-bit grey palette images, colour pictures blue-green-red
// bytes. Pictures the decoder delivers in four components (CMYK) are refused.
// A truncated picture decodes to its end: the missing data ends at an
// inserted end-of-image code.
//
// libjpeg reports errors through the error exit, which jumps back into the
// loader. The frame that sets the jump target and every frame the jump
// crosses hold no object with a destructor; what must be released afterwards
// lives in one plain record.
#include <jerror.h>

#include <algorithm>
#include <cstring>

#include "runtime/core/debug_alloc.h"
#include "runtime/image/base_image.h"
#include "runtime/image/image_loader.h"
#include "runtime/image/jpeg_glue.h"

namespace {

constexpr int kGreyComponents = 1;
constexpr int kColourComponents = 3;

// Everything one load makes, released on every path.
struct JpegLoad {
  STREAMDATA* stream;
  jpeg_decompress_struct cinfo;
  JPEGERRORMANAGER err;
  bool created;
  uint8_t* pixels;
  BASEIMAGE image;
};

void JpegLoadRelease(JpegLoad* s) {
  if (s->created) jpeg_destroy_decompress(&s->cinfo);
  s->created = false;
  if (s->pixels != nullptr) MemFree(s->pixels);
  s->pixels = nullptr;
}

// The decode proper. Library errors leave it through the error exit; it
// returns -1 itself only for the runtime's own refusals.
int JpegDecode(JpegLoad* s) {
  j_decompress_ptr cinfo = &s->cinfo;
  jpeg_create_decompress(cinfo);
  s->created = true;
  // Progressive pictures keep every coefficient in memory: hold that to the
  // loaders' limit too.
  cinfo->mem->max_memory_to_use = 2 * kMaxImageBytes;
  SetJpegStreamSource(cinfo, s->stream);
  jpeg_read_header(cinfo, TRUE);
  if (!ImageSizeAllowed(cinfo->image_width, cinfo->image_height, kColourComponents)) return -1;
  jpeg_start_decompress(cinfo);
  int components = cinfo->output_components;
  if (components != kGreyComponents && components != kColourComponents) return -1;

  size_t rowSize = static_cast<size_t>(cinfo->output_width) * components;
  JSAMPARRAY sample = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                                  static_cast<JDIMENSION>(rowSize), 1);
  s->pixels = static_cast<uint8_t*>(MemAlloc(rowSize * cinfo->output_height));
  if (s->pixels == nullptr) return -1;
  while (cinfo->output_scanline < cinfo->output_height) {
    uint8_t* dest = s->pixels + rowSize * cinfo->output_scanline;
    if (jpeg_read_scanlines(cinfo, sample, 1) != 1) return -1;
    const JSAMPLE* src = sample[0];
    if (components == kGreyComponents) {
      std::memcpy(dest, src, rowSize);
    } else {
      for (size_t x = 0; x < rowSize; x += 3) {
        dest[x] = src[x + 2];
        dest[x + 1] = src[x + 1];
        dest[x + 2] = src[x];
      }
    }
  }
  jpeg_finish_decompress(cinfo);
  COLORDATA c{};
  if (components == kGreyComponents) {
    CreateGrayPaletteColorData(&c);
  } else {
    CreateRGB8ColorData(&c);
  }
  SetBaseImagePixels(&s->image, c, static_cast<int>(cinfo->output_width), static_cast<int>(cinfo->output_height),
                     static_cast<int>(rowSize), s->pixels);
  return 0;
}

// The jump target. Nothing here is changed between setjmp and a jump but
// through the record, which lives in the caller's frame.
int JpegDecodeGuarded(JpegLoad* s) {
  if (setjmp(s->err.jump) != 0) return -1;
  return JpegDecode(s);
}

JPEGSTREAMSOURCE* SourceOf(j_decompress_ptr cinfo) { return reinterpret_cast<JPEGSTREAMSOURCE*>(cinfo->src); }

}  // namespace

void SetJpegStreamSource(j_decompress_ptr cinfo, STREAMDATA* stream) {
  if (cinfo->src == nullptr) {
    j_common_ptr common = reinterpret_cast<j_common_ptr>(cinfo);
    JPEGSTREAMSOURCE* source = static_cast<JPEGSTREAMSOURCE*>(
        (*cinfo->mem->alloc_small)(common, JPOOL_PERMANENT, sizeof(JPEGSTREAMSOURCE)));
    source->buffer = static_cast<JOCTET*>(
        (*cinfo->mem->alloc_small)(common, JPOOL_PERMANENT, kJpegInputBufferSize * sizeof(JOCTET)));
    cinfo->src = &source->pub;
  }
  JPEGSTREAMSOURCE* source = SourceOf(cinfo);
  source->pub.init_source = JpegInitSource;
  source->pub.fill_input_buffer = JpegFillInputBuffer;
  source->pub.skip_input_data = JpegSkipInputData;
  source->pub.resync_to_restart = jpeg_resync_to_restart;
  source->pub.term_source = JpegTermSource;
  source->stream = stream;
  int64_t position = stream->Functions.Tell(stream->Stream);
  int64_t remaining = StreamRemaining(stream);
  source->end = remaining < 0 ? position : position + remaining;
  source->pub.bytes_in_buffer = 0;
  source->pub.next_input_byte = nullptr;
}

void JpegInitSource(j_decompress_ptr cinfo) { SourceOf(cinfo)->startOfFile = TRUE; }

boolean JpegFillInputBuffer(j_decompress_ptr cinfo) {
  JPEGSTREAMSOURCE* source = SourceOf(cinfo);
  STREAMDATA* stream = source->stream;
  int64_t left = source->end - stream->Functions.Tell(stream->Stream);
  size_t wanted = static_cast<size_t>(std::clamp<int64_t>(left, 0, kJpegInputBufferSize));
  size_t got = wanted > 0 ? stream->Functions.Read(source->buffer, 1, wanted, stream->Stream) : 0;
  if (got > 0) {
    source->pub.next_input_byte = source->buffer;
    source->pub.bytes_in_buffer = got;
    source->startOfFile = FALSE;
    return TRUE;
  }
  if (source->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
  WARNMS(cinfo, JWRN_JPEG_EOF);
  source->buffer[0] = 0xFF;
  source->buffer[1] = JPEG_EOI;
  source->pub.next_input_byte = source->buffer;
  source->pub.bytes_in_buffer = 2;
  return TRUE;
}

void JpegSkipInputData(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  JPEGSTREAMSOURCE* source = SourceOf(cinfo);
  size_t rest = static_cast<size_t>(count);
  while (rest > source->pub.bytes_in_buffer) {
    rest -= source->pub.bytes_in_buffer;
    JpegFillInputBuffer(cinfo);
  }
  source->pub.next_input_byte += rest;
  source->pub.bytes_in_buffer -= rest;
}

void JpegTermSource(j_decompress_ptr) {}

// libjpeg's messages would go to the standard error stream; every picture
// that is not a JPEG is tried here first, so they stay quiet: the loader's
// result says what happened.
void JpegQuietMessage(j_common_ptr) {}

void JpegErrorExit(j_common_ptr cinfo) {
  (*cinfo->err->output_message)(cinfo);
  longjmp(reinterpret_cast<JPEGERRORMANAGER*>(cinfo->err)->jump, 1);
}

int LoadJpegImage(STREAMDATA* stream, BASEIMAGE* image) {
  JpegLoad s;
  std::memset(&s, 0, sizeof(s));
  s.stream = stream;
  s.cinfo.err = jpeg_std_error(&s.err.pub);
  s.err.pub.error_exit = JpegErrorExit;
  s.err.pub.output_message = JpegQuietMessage;
  int result = JpegDecodeGuarded(&s);
  if (result == 0) s.pixels = nullptr;  // now the image's
  JpegLoadRelease(&s);
  if (result != 0) return -1;
  *image = s.image;
  return 0;
}
