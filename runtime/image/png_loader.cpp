// PNG pictures through libpng, fed from the stream functions. Pictures come
// out as 8-bit palette images (palette and grey), 16-bit grey-with-alpha
// pixels whose second byte is unused, or blue-green-red(-alpha) bytes.
//
// libpng reports errors by a long jump back into the loader. The frame that
// sets the jump target and every frame the jump crosses hold no object with
// a destructor; everything that must be released afterwards lives in one
// plain record, so nothing is lost and nothing is skipped.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "runtime/core/debug_alloc.h"
#include "runtime/image/base_image.h"
#include "runtime/image/image_loader.h"
#include "runtime/image/png_glue.h"

namespace {

// Text, suggested-palette and unknown chunks libpng keeps at most.
constexpr png_uint_32 kPngMaxCachedChunks = 64;
// The chunk count that makes a keep-unknown-chunks rule cover every chunk but
// the header, palette, transparency, data and end.
constexpr int kPngAllAncillaryChunks = -1;

// Everything one load makes, released by PngLoadRelease on every path.
struct PngLoad {
  STREAMDATA* stream;
  png_structp png;
  png_infop info;
  PNGREADSOURCE source;
  png_bytep* rows;
  uint8_t* pixels;
  BASEIMAGE image;
};

void PngLoadRelease(PngLoad* s) {
  if (s->rows != nullptr) MemFree(s->rows);
  if (s->pixels != nullptr) MemFree(s->pixels);
  s->rows = nullptr;
  s->pixels = nullptr;
  if (s->png != nullptr) png_destroy_read_struct(&s->png, s->info != nullptr ? &s->info : nullptr, nullptr);
  s->png = nullptr;
  s->info = nullptr;
}

// What the loader makes of a PNG's header: its size, the row layout after
// the transformations and the colour data of the base image.
struct PngLayout {
  png_uint_32 width;
  png_uint_32 height;
  size_t rowBytes;
  int interlace;
  COLORDATA color;
};

// Reads the header, sets up the transformations and works out the layout.
// Any libpng error leaves it by a long jump; it returns -1 itself only for
// the runtime's own refusals.
int PngReadLayout(png_structp png, png_infop info, PNGREADSOURCE* source, STREAMDATA* stream, PngLayout* layout) {
  png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
  SetPngStreamReader(png, source, stream);
  // libpng allocates (and clears) a chunk's declared length before it reads
  // the chunk, and a length beyond its limit only earns a warning. So the
  // ancillary chunks the picture never needs (all but the transparency) are
  // skipped unread and unallocated, no chunk may claim more than the file
  // holds, and only a few of the chunks libpng keeps in lists are kept.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, kPngAllAncillaryChunks);
  const int64_t fileBytes = source->end - stream->Functions.Tell(stream->Stream);
  png_set_chunk_malloc_max(png, static_cast<png_alloc_size_t>(fileBytes > 1 ? fileBytes : 1));
  png_set_chunk_cache_max(png, kPngMaxCachedChunks);
  png_set_sig_bytes(png, 0);
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, colorType = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);

  png_set_strip_16(png);
  png_set_packing(png);
  png_set_packswap(png);
  bool expanded = false;
  if ((colorType == PNG_COLOR_TYPE_GRAY && bitDepth <= 8) || png_get_valid(png, info, PNG_INFO_tRNS)) {
    png_set_expand(png);
    expanded = true;
  }
  png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  size_t rowBytes = png_get_rowbytes(png, info);
  int channels = png_get_channels(png, info);
  int outType = png_get_color_type(png, info);
  if (!ImageSizeAllowed(width, height, 1) || static_cast<int64_t>(rowBytes) * height > kMaxImageBytes) return -1;

  COLORDATA c{};
  if (outType == PNG_COLOR_TYPE_PALETTE && !expanded) {
    CreatePaletteColorData(&c);
    png_colorp palette = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &palette, &count) != 0) {
      for (int i = 0; i < count && i < kPaletteSize; ++i) {
        c.Palette[i] = COLORPALETTE{palette[i].blue, palette[i].green, palette[i].red, 0};
      }
    }
  } else if (outType == PNG_COLOR_TYPE_GRAY || outType == PNG_COLOR_TYPE_GRAY_ALPHA) {
    if (rowBytes / 2 < width) {
      CreateGrayPaletteColorData(&c);
    } else {
      // Grey and a second byte that is shown as nothing.
      c.PixelByte = 2;
      c.ColorBitDepth = 16;
      c.RedMask = c.GreenMask = c.BlueMask = 0x00FF;
      c.RedWidth = c.GreenWidth = c.BlueWidth = 8;
      c.UnusedMask = 0xFF00;
    }
  } else if (channels == 4) {
    CreateRGB8ColorData(&c);
    c.PixelByte = 4;
    c.ColorBitDepth = 32;
    c.AlphaMask = 0xFF000000;
    c.AlphaWidth = 8;
    c.AlphaShift = 24;
  } else {
    CreateRGB8ColorData(&c);
  }
  *layout = PngLayout{width, height, rowBytes, interlace, c};
  return 0;
}

// The decode proper, inside the jump target.
int PngDecode(PngLoad* s) {
  PngLayout layout;
  if (PngReadLayout(s->png, s->info, &s->source, s->stream, &layout) != 0) return -1;
  const png_uint_32 height = layout.height;
  const size_t rowBytes = layout.rowBytes;
  s->rows = static_cast<png_bytep*>(MemAlloc(sizeof(png_bytep) * height));
  s->pixels = static_cast<uint8_t*>(MemAlloc(rowBytes * height));
  if (s->rows == nullptr || s->pixels == nullptr) return -1;
  for (png_uint_32 y = 0; y < height; ++y) s->rows[y] = s->pixels + rowBytes * y;
  png_read_image(s->png, s->rows);
  png_read_end(s->png, nullptr);
  SetBaseImagePixels(&s->image, layout.color, static_cast<int>(layout.width), static_cast<int>(height),
                     static_cast<int>(rowBytes), s->pixels);
  return 0;
}

// The jump target. Nothing here is changed between setjmp and a jump but
// through the record, which lives in the caller's frame.
int PngDecodeGuarded(PngLoad* s) {
  if (setjmp(png_jmpbuf(s->png)) != 0) return -1;
  return PngDecode(s);
}

}  // namespace

int SetPngStreamReader(png_structp png, PNGREADSOURCE* source, STREAMDATA* stream) {
  source->stream = stream;
  int64_t position = stream->Functions.Tell(stream->Stream);
  int64_t remaining = StreamRemaining(stream);
  source->end = remaining < 0 ? position : position + remaining;
  png_set_read_fn(png, source, PngStreamRead);
  return 0;
}

void PngStreamRead(png_structp png, png_bytep buffer, size_t length) {
  PNGREADSOURCE* source = static_cast<PNGREADSOURCE*>(png_get_io_ptr(png));
  STREAMDATA* stream = source->stream;
  int64_t left = source->end - stream->Functions.Tell(stream->Stream);
  if (left < 0 || static_cast<uint64_t>(left) < length ||
      stream->Functions.Read(buffer, 1, length, stream->Stream) != length) {
    png_error(png, "Read Error");
  }
}

// libpng's messages would go to the standard error stream; pictures of
// other formats pass through here too, so they stay quiet: the loader's
// result says what happened.
namespace {
void PngQuietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngQuietWarning(png_structp, png_const_charp) {}
}  // namespace

int LoadPngImage(STREAMDATA* stream, BASEIMAGE* image) {
  PngLoad s;
  std::memset(&s, 0, sizeof(s));
  s.stream = stream;
  s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngQuietError, PngQuietWarning);
  if (s.png == nullptr) return -1;
  s.info = png_create_info_struct(s.png);
  if (s.info == nullptr) {
    PngLoadRelease(&s);
    return -1;
  }
  if (PngDecodeGuarded(&s) != 0) {
    PngLoadRelease(&s);
    return -1;
  }
  s.pixels = nullptr;  // now the image's
  PngLoadRelease(&s);
  *image = s.image;
  return 0;
}

// The row-by-row reader: libpng's structures, kept between calls, and how
// far the rows have come. Every call into libpng sets its own jump target.
struct PNGROWREADER {
  STREAMDATA* stream;
  png_structp png;
  png_infop info;
  PNGREADSOURCE source;
  PngLayout layout;
  png_uint_32 rowsRead;
};

namespace {

int PngRowsBeginGuarded(PNGROWREADER* r) {
  if (setjmp(png_jmpbuf(r->png)) != 0) return -1;
  if (PngReadLayout(r->png, r->info, &r->source, r->stream, &r->layout) != 0) return -1;
  return r->layout.interlace == PNG_INTERLACE_NONE ? 0 : -1;
}

int PngRowsReadGuarded(PNGROWREADER* r, png_uint_32 count, uint8_t* pixels, size_t pitch) {
  if (setjmp(png_jmpbuf(r->png)) != 0) return -1;
  for (png_uint_32 y = 0; y < count; ++y) png_read_row(r->png, pixels + pitch * y, nullptr);
  r->rowsRead += count;
  if (r->rowsRead == r->layout.height) png_read_end(r->png, nullptr);
  return 0;
}

}  // namespace

PNGROWREADER* BeginPngRows(STREAMDATA* stream, BASEIMAGE* image) {
  auto* r = static_cast<PNGROWREADER*>(MemCalloc(sizeof(PNGROWREADER)));
  if (r == nullptr) return nullptr;
  r->stream = stream;
  r->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngQuietError, PngQuietWarning);
  if (r->png != nullptr) r->info = png_create_info_struct(r->png);
  if (r->info == nullptr || PngRowsBeginGuarded(r) != 0) {
    EndPngRows(r);
    return nullptr;
  }
  std::memset(image, 0, sizeof(*image));
  SetBaseImagePixels(image, r->layout.color, static_cast<int>(r->layout.width), static_cast<int>(r->layout.height),
                     static_cast<int>(r->layout.rowBytes), nullptr);
  return r;
}

int ReadPngRows(PNGROWREADER* reader, int count, void* pixels, int pitch) {
  if (reader == nullptr || count < 0 || pixels == nullptr || pitch < static_cast<int64_t>(reader->layout.rowBytes) ||
      static_cast<png_uint_32>(count) > reader->layout.height - reader->rowsRead) {
    return -1;
  }
  return PngRowsReadGuarded(reader, static_cast<png_uint_32>(count), static_cast<uint8_t*>(pixels),
                            static_cast<size_t>(pitch));
}

void EndPngRows(PNGROWREADER* reader) {
  if (reader == nullptr) return;
  if (reader->png != nullptr) {
    png_destroy_read_struct(&reader->png, reader->info != nullptr ? &reader->info : nullptr, nullptr);
  }
  MemFree(reader);
}
