// PNG and JPEG encoders for test fixtures. Both libraries report errors by a
// long jump, so the encoding runs in plain functions whose frames hold no
// object with a destructor; the output is gathered in a plain buffer.
#include "tests/support/picture_encode.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <cstring>
// jpeglib.h needs stdio first.
#include <jpeglib.h>

namespace {

// A plain struct, so it can live in frames that a long jump crosses. The caller frees data with
// std::free.
struct OutBuffer {
  uint8_t* data;
  size_t size;
  size_t capacity;
};

void Append(OutBuffer* out, const uint8_t* bytes, size_t n) {
  if (out->size + n > out->capacity) {
    // Grows to twice the needed size plus 256: the first 8-byte append to an empty buffer makes
    // room for 272 bytes.
    size_t capacity = (out->size + n) * 2 + 256;
    out->data = static_cast<uint8_t*>(std::realloc(out->data, capacity));
    out->capacity = capacity;
  }
  std::memcpy(out->data + out->size, bytes, n);
  out->size += n;
}

// libpng's write callback. The io pointer is the job's OutBuffer, set in PngWriteAll.
void PngWrite(png_structp png, png_bytep data, size_t length) {
  Append(static_cast<OutBuffer*>(png_get_io_ptr(png)), data, length);
}
void PngFlush(png_structp) {}

// Holds everything PngWriteAll needs. EncodePng zeroes it, so out starts empty, and rows gets its
// row pointers before the image is written.
struct PngJob {
  const PngSpec* spec;
  png_structp png;
  png_infop info;
  png_bytep* rows;
  OutBuffer out;
};

void PngWriteAll(PngJob* job) {
  const PngSpec& s = *job->spec;
  png_set_write_fn(job->png, &job->out, PngWrite, PngFlush);
  png_set_IHDR(job->png, job->info, s.width, s.height, s.bitDepth, s.colorType,
               s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Palette entries take three bytes each, and a trailing partial entry is ignored. The palette
  // may hold at most 256 entries.
  if (!s.palette.empty()) {
    png_color entries[256];
    int count = static_cast<int>(s.palette.size() / 3);
    for (int i = 0; i < count; ++i) entries[i] = png_color{s.palette[i * 3], s.palette[i * 3 + 1], s.palette[i * 3 + 2]};
    png_set_PLTE(job->png, job->info, entries, count);
  }
  // Per-index alpha takes precedence over a transparent colour. A one-element transColor sets only
  // grey; three or more elements also set red, green and blue from the first three.
  if (!s.transAlpha.empty()) {
    png_set_tRNS(job->png, job->info, s.transAlpha.data(), static_cast<int>(s.transAlpha.size()), nullptr);
  } else if (!s.transColor.empty()) {
    png_color_16 c{};
    c.gray = s.transColor[0];
    if (s.transColor.size() >= 3) {
      c.red = s.transColor[0];
      c.green = s.transColor[1];
      c.blue = s.transColor[2];
    }
    png_set_tRNS(job->png, job->info, nullptr, 0, &c);
  }
  png_write_info(job->png, job->info);
  // The row length comes from dividing the pixel bytes evenly by height, so rows must hold exactly
  // height rows of equal length.
  size_t rowBytes = s.rows.size() / s.height;
  for (int y = 0; y < s.height; ++y) job->rows[y] = const_cast<png_bytep>(s.rows.data() + rowBytes * y);
  png_write_image(job->png, job->rows);
  png_write_end(job->png, nullptr);
}

// setjmp sits in its own frame, so the jump taken on a libpng error returns -1 here and skips no
// destructors.
int PngWriteGuarded(PngJob* job) {
  if (setjmp(png_jmpbuf(job->png)) != 0) return -1;
  PngWriteAll(job);
  return 0;
}

// pub comes first, so the library's err pointer can be cast back to the whole struct in JpegFail.
struct JpegErr {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

// Replaces the library's error exit: instead of ending the process, it jumps back into
// JpegWriteGuarded.
[[noreturn]] void JpegFail(j_common_ptr cinfo) { longjmp(reinterpret_cast<JpegErr*>(cinfo->err)->jump, 1); }

struct JpegJob {
  jpeg_compress_struct cinfo;
  JpegErr err;
  unsigned char* out;
  unsigned long outSize;
  int width, height, components, quality;
  bool progressive;
  const uint8_t* pixels;
};

void JpegWriteAll(JpegJob* job) {
  jpeg_compress_struct* c = &job->cinfo;
  jpeg_create_compress(c);
  // The library allocates out and grows it; EncodeJpeg frees it after destroying the compressor.
  jpeg_mem_dest(c, &job->out, &job->outSize);
  c->image_width = static_cast<JDIMENSION>(job->width);
  c->image_height = static_cast<JDIMENSION>(job->height);
  c->input_components = job->components;
  // One component means grey, three mean RGB, and any other count means CMYK.
  c->in_color_space = job->components == 1 ? JCS_GRAYSCALE : job->components == 3 ? JCS_RGB : JCS_CMYK;
  jpeg_set_defaults(c);
  jpeg_set_quality(c, job->quality, TRUE);
  if (job->progressive) jpeg_simple_progression(c);
  jpeg_start_compress(c, TRUE);
  while (c->next_scanline < c->image_height) {
    // Pixels are packed rows of width*components bytes, and next_scanline picks the row.
    JSAMPROW row = const_cast<JSAMPROW>(job->pixels + static_cast<size_t>(c->next_scanline) * job->width * job->components);
    jpeg_write_scanlines(c, &row, 1);
  }
  jpeg_finish_compress(c);
}

int JpegWriteGuarded(JpegJob* job) {
  if (setjmp(job->err.jump) != 0) return -1;
  JpegWriteAll(job);
  return 0;
}

}  // namespace

// libpng's default error handling jumps to the buffer set in PngWriteGuarded. On failure the
// result is empty, and the structs, the row array and the output are freed either way.
std::vector<uint8_t> EncodePng(const PngSpec& spec) {
  PngJob job;
  std::memset(&job, 0, sizeof(job));
  job.spec = &spec;
  job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  job.info = png_create_info_struct(job.png);
  // One more zeroed row pointer than there are rows.
  job.rows = static_cast<png_bytep*>(std::calloc(spec.height + 1, sizeof(png_bytep)));
  int result = PngWriteGuarded(&job);
  png_destroy_write_struct(&job.png, &job.info);
  std::free(job.rows);
  std::vector<uint8_t> bytes;
  if (result == 0) bytes.assign(job.out.data, job.out.data + job.out.size);
  std::free(job.out.data);
  return bytes;
}

std::vector<uint8_t> EncodeJpeg(int width, int height, int components, const std::vector<uint8_t>& pixels,
                                int quality, bool progressive) {
  JpegJob job;
  std::memset(&job, 0, sizeof(job));
  // The error hooks go in before jpeg_create_compress runs inside the guarded call.
  job.cinfo.err = jpeg_std_error(&job.err.pub);
  job.err.pub.error_exit = JpegFail;
  job.width = width;
  job.height = height;
  job.components = components;
  job.quality = quality;
  job.progressive = progressive;
  job.pixels = pixels.data();
  int result = JpegWriteGuarded(&job);
  jpeg_destroy_compress(&job.cinfo);
  std::vector<uint8_t> bytes;
  if (result == 0) bytes.assign(job.out, job.out + job.outSize);
  std::free(job.out);
  return bytes;
}

// colour returns 0xRRGGBB for each pixel; the bytes are stored three per pixel in row order.
std::vector<uint8_t> EncodeRgbPng(int width, int height, const std::function<uint32_t(int, int)>& colour) {
  PngSpec spec;
  spec.width = width;
  spec.height = height;
  spec.rows.reserve(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t c = colour(x, y);
      spec.rows.push_back(static_cast<uint8_t>(c >> 16));
      spec.rows.push_back(static_cast<uint8_t>(c >> 8));
      spec.rows.push_back(static_cast<uint8_t>(c));
    }
  }
  return EncodePng(spec);
}

// Pixels are row-major words whose low three bytes are red, green and blue, and the top byte is
// dropped. Returns false on a size mismatch, a failed encode, or a failed open, write or close.
bool WriteScreenshotPng(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height) {
  if (pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) return false;
  PngSpec spec;
  spec.width = width;
  spec.height = height;
  spec.rows.reserve(pixels.size() * 3);
  for (uint32_t p : pixels) {
    spec.rows.push_back(static_cast<uint8_t>(p >> 16));
    spec.rows.push_back(static_cast<uint8_t>(p >> 8));
    spec.rows.push_back(static_cast<uint8_t>(p));
  }
  const std::vector<uint8_t> png = EncodePng(spec);
  std::FILE* file = png.empty() ? nullptr : std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  return std::fclose(file) == 0 && written;
}
