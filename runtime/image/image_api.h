// Image data and picture formats: how pixels are laid out (COLORDATA), decoded
// pictures in memory (BASEIMAGE), the picture loaders (BMP, JPEG, PNG, raw
// BGRA, TGA, DDS), DXT block decoding, YUV frames to RGB, and the blitter that
// every pixel rectangle passes through when it changes layout.
//
// Owns: the pixel blocks of base images (runtime allocator), the soft-image
// handle kind. Calls below it: the runtime allocator and handle manager, the
// file layer's stream functions, libpng and libjpeg, GDI for bitmap layouts
// the BMP reader does not decode itself.
//
// Limits: every loader refuses pictures wider or higher than kMaxImageSide
// pixels or larger than kMaxImageBytes decoded, and checks every size it reads
// against the bytes the stream holds before it allocates. The blitter and the
// pixel functions trust their caller for rectangles (they clip nothing unless
// said otherwise).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/wintypes.h"

// ---------------------------------------------------------------------------
// Colour formats

// COLORDATA::Format values: plain pixels, or 4 x 4 blocks of DXT1..DXT5.
constexpr uint8_t kColorFormatPlain = 0;
constexpr uint8_t kColorFormatDxt1 = 1;
constexpr uint8_t kColorFormatDxt2 = 2;
constexpr uint8_t kColorFormatDxt3 = 3;
constexpr uint8_t kColorFormatDxt4 = 4;
constexpr uint8_t kColorFormatDxt5 = 5;

constexpr int kPaletteSize = 256;

// One palette entry, in memory order: read as a little-endian u32 it is
// 0xAARRGGBB.
struct COLORPALETTE {
  uint8_t Blue;
  uint8_t Green;
  uint8_t Red;
  uint8_t Alpha;
};

// How one pixel is laid out in memory. A pixel is read as a little-endian
// integer of PixelByte bytes; channel = (pixel & mask) >> shift. With one byte
// per pixel the pixel is an index into the palette, and the masks describe the
// palette entries read as 32-bit values. Channel formats (ChannelCount and
// ChannelBits non-zero) have no masks. A plain value: copied whole.
struct COLORDATA {
  uint8_t Format;
  uint8_t ChannelCount;
  uint8_t ChannelBits;
  uint8_t FloatFlag;
  uint8_t PixelByte;
  uint8_t ColorBitDepth;
  uint8_t UnusedShift;
  uint8_t UnusedWidth;
  uint8_t RedWidth;
  uint8_t GreenWidth;
  uint8_t BlueWidth;
  uint8_t AlphaWidth;
  uint8_t RedShift;
  uint8_t GreenShift;
  uint8_t BlueShift;
  uint8_t AlphaShift;
  uint32_t RedMask;
  uint32_t GreenMask;
  uint32_t BlueMask;
  uint32_t AlphaMask;
  uint32_t UnusedMask;
  COLORPALETTE Palette[kPaletteSize];
};

int CreateColorData(COLORDATA* colorData, int colorBitDepth, uint32_t redMask, uint32_t greenMask,
                    uint32_t blueMask, uint32_t alphaMask, int channelCount = 0, int channelBits = 0,
                    int floatFlag = 0);
void SetColorDataUnusedMask(COLORDATA* colorData);
int CreatePaletteColorData(COLORDATA* colorData);
int CreateGrayPaletteColorData(COLORDATA* colorData);
int CreateXRGB8ColorData(COLORDATA* colorData);
int CreateARGB8ColorData(COLORDATA* colorData);
int CreateRGB8ColorData(COLORDATA* colorData);

// A pixel value in the format (for a palette format, the nearest entry's
// index) from 8-bit channels.
uint32_t GetColorValue(const COLORDATA* colorData, int red, int green, int blue, int alpha);
// 8-bit channels from a pixel value; each out pointer may be null.
int SplitColorValue(const COLORDATA* colorData, uint32_t value, int* red, int* green, int* blue, int* alpha);

// ---------------------------------------------------------------------------
// Base images

// A decoded picture: rows top to bottom at Pitch bytes (DXT: block rows, no
// padding), optionally followed by smaller mip levels in the same block. The
// record owns Pixels (runtime allocator); copying the record moves that
// ownership. Null pixels own nothing.
struct BASEIMAGE {
  COLORDATA ColorData;
  int Width;
  int Height;
  int Pitch;
  void* Pixels;
  int MipCount;
};

// The largest picture any loader or creation accepts.
constexpr int kMaxImageSide = 16384;
constexpr int64_t kMaxImageBytes = int64_t{256} << 20;

int InitBaseImageSystem();
int TermBaseImageSystem();

int CreateBaseImageWithColorData(int width, int height, const COLORDATA* colorData, BASEIMAGE* image);
int CreateARGB8ColorBaseImage(int width, int height, BASEIMAGE* image);
int CreateXRGB8ColorBaseImage(int width, int height, BASEIMAGE* image);
int ReleaseBaseImage(BASEIMAGE* image);
// Bytes of the pixel block including mip levels; -1 for an unknown format.
int64_t GetBaseImageDataSize(const BASEIMAGE* image);
int ClearBaseImageRect(BASEIMAGE* image, int x, int y, int width, int height);
int ReverseBaseImageH(BASEIMAGE* image);
int RotateBaseImage180(BASEIMAGE* image);
uint32_t GetPixelBaseImageARGB8(const BASEIMAGE* image, int x, int y);
int SetPixelBaseImage(BASEIMAGE* image, int x, int y, int red, int green, int blue, int alpha);
int GetPixelBaseImage(BASEIMAGE* image, int x, int y, int* red, int* green, int* blue, int* alpha);
// One 2 x 2 reduction of a source rectangle (16- and 32-bit pixels), for mip
// levels.
int MakeHalfSizeImage(const COLORDATA* colorData, void* destPixels, int destPitch, const void* srcPixels,
                      int srcPitch, int destX, int destY, int srcX, int srcY, int srcWidth, int srcHeight);
// Decodes a DXT image in place into ARGB8 (first level only); 0 for a plain
// image.
int ConvertNormalFormatBaseImage(BASEIMAGE* image);
int BltBaseImageConvert(int srcX, int srcY, int width, int height, int destX, int destY, BASEIMAGE* srcImage,
                        BASEIMAGE* destImage);
int BltBaseImage(int destX, int destY, BASEIMAGE* srcImage, BASEIMAGE* destImage);
// Rectangles exclude x2 and y2.
int ScaleBltBaseImage(int srcX1, int srcY1, int srcX2, int srcY2, BASEIMAGE* srcImage, int destX1, int destY1,
                      int destX2, int destY2, BASEIMAGE* destImage, int bilinearFlag);

// ---------------------------------------------------------------------------
// Loading pictures

struct BITMAPINFO;
struct STREAMDATA;

// A picture loader: 0 when it recognised and decoded the stream, anything
// else when it did not.
using IMAGELOADFUNC = int (*)(STREAMDATA* stream, BASEIMAGE* image);
constexpr int kMaxUserImageLoaders = 10;
// The size of the bitmap information block CreateGraphImage hands out: the
// 40-byte header and 256 palette entries, with room to spare.
constexpr size_t kBitmapInfoBlockSize = 1068;

// Loaders the application adds; they are offered every picture before the
// built-in ones, in the order added. -1 when the list is full or the loader
// is already in it.
int AddUserImageLoader(IMAGELOADFUNC loader);
int RemoveUserImageLoader(IMAGELOADFUNC loader);

// A picture from a file (plain or in an archive) or from memory, recognised
// by its content. reverseFlag 1 mirrors it; with bitmapFlag the result is a
// bitmap information block (kBitmapInfoBlockSize bytes) and its bits, both
// runtime memory for the caller, instead of the base image.
int CreateGraphImage(const char* path, const void* memData, size_t memSize, int fromMemory, int bitmapFlag,
                     int reverseFlag, BASEIMAGE* image, BITMAPINFO** bitmapInfo, void** bitmapBits);
int CreateGraphImageFromFile(const char* path, const void* memData, size_t memSize, int fromMemory,
                             BASEIMAGE* image, int reverseFlag);
// The picture and its alpha picture: alpha mode 0 loads the file named by
// MakeAlphaFileName, mode 1 the given memory. 0 when both loaded; 1 when the
// alpha picture did not (or the mode is another), the picture still loaded;
// -1 when the picture did not load.
int CreateGraphImageWithAlpha(const char* path, const void* memData, size_t memSize, int fromMemory,
                              const void* alphaMemData, size_t alphaMemSize, int alphaMode, BASEIMAGE* image,
                              BASEIMAGE* alphaImage, int reverseFlag);
// The same for many picture files (alpha mode 0) at once, decoded side by
// side on the loading workers: images[i], alphaImages[i] and results[i] as
// CreateGraphImageWithAlpha gives them for paths[i]. Returns (0) when every
// picture is done; -1 for bad arguments.
int CreateGraphImagesWithAlpha(int count, const char* const* paths, BASEIMAGE* images, BASEIMAGE* alphaImages,
                               int* results);
// The same, but a picture that OpenPictureRows takes and that has no alpha
// picture beside it is only opened: its header in images[i], its reader in
// rows[i] (for the caller to read and close) and results[i] 2. rows[i] is
// null for every other picture.
struct PICTUREROWS;
int OpenGraphImagesWithAlpha(int count, const char* const* paths, BASEIMAGE* images, BASEIMAGE* alphaImages,
                             PICTUREROWS** rows, int* results);
// A picture file read a band of rows at a time, straight into where it goes.
// OpenPictureRows opens one whose rows come out exactly as CreateGraphImage
// gives it whole (a PNG that is not interlaced, or a DDS of one level in a
// plain format, with no user loader registered) and puts its header in *image (size, pitch and colour data; no
// pixels); null for any other file, which is then loaded whole.
// ReadPictureRows reads the next `count` rows, `pitch` bytes apart: 0, or -1
// when the picture turns out damaged.
PICTUREROWS* OpenPictureRows(const char* path, BASEIMAGE* image);
int ReadPictureRows(PICTUREROWS* rows, int count, void* pixels, int pitch);
void ClosePictureRows(PICTUREROWS* rows);
// "system\title.png" -> "system\title_a.png": "_a" before the last "." (or at the
// end), Shift-JIS characters kept whole. -1 when the result does not fit in
// outSize bytes.
int MakeAlphaFileName(const char* path, char* out, size_t outSize);
// A base image as a top-down bitmap: 8-bit palette images stay 8-bit (with
// colorFlag 0), everything else becomes 24-bit. 0 when *bits are the image's
// own pixels, 1 when they are a new block, -1 on failure.
int ConvertBaseImageToBmp(const BASEIMAGE* image, BITMAPINFO* bitmapInfo, void** bits, int copyFlag, int colorFlag);

// ---------------------------------------------------------------------------
// Bitmaps in memory

// A bitmap (header and pixel bits) as a base image. Top-down 16-, 24- and
// 32-bit bitmaps are described as they stand: with copyFlag other than 1 the
// image's pixels are `bits` themselves (the caller keeps them and must not
// release the image) and the result is copyFlag; with copyFlag 1 they are
// copied and the result is 1. Every other bitmap is drawn through GDI into a
// new 24-bit block (result 1). -1 on failure.
int ConvertBmpToBaseImage(const BITMAPINFO* bitmapInfo, const void* bits, BASEIMAGE* image, int copyFlag);

// ---------------------------------------------------------------------------
// Pixel-format conversion blitter

constexpr int kDitherNone = 0;
constexpr int kDitherOrdered = 1;
constexpr int kDitherCarry = 2;

// Copies the source rectangle (right and bottom excluded) to (destX, destY),
// converting every pixel. The alpha image, when given, is addressed with the
// same rectangle and its red channel supplies alpha. transColor is 0x00RRGGBB
// for transparentToAlpha and a raw source pixel value for transparentSkip.
// Result: 0; -1 for an empty rectangle or a layout pair no path handles; the
// plain 8-bit index copy returns the highest index copied. Nothing is clipped.
int ConvertPixelFormatBlt(void* destPixels, int destPitch, const COLORDATA* destColorData, const void* srcPixels,
                          int srcPitch, const COLORDATA* srcColorData, const void* alphaPixels, int alphaPitch,
                          const COLORDATA* alphaColorData, int destX, int destY, const RECT* srcRect,
                          int reverseFlag, int transparentToAlphaFlag, uint32_t transColor, int ditherMode,
                          int alphaOnlyFlag, int alphaFromRedFlag, int transparentSkipFlag, int paletteConvertFlag);

// ---------------------------------------------------------------------------
// YUV frames to 32-bit pixels (blue, green, red, alpha bytes) of a base image.
// Each writes the part of the frame that fits the image and returns 0.

int ConvertYV12ToRGB(const void* source, int width, int height, BASEIMAGE* destImage);
int ConvertNV12ToRGB(const void* source, int width, int height, BASEIMAGE* destImage);
int ConvertNV11ToRGB(const void* source, int width, int height, BASEIMAGE* destImage);
int ConvertYUY2ToRGB(const void* source, int width, int height, BASEIMAGE* destImage);
int ConvertUYVYToRGB(const void* source, int width, int height, BASEIMAGE* destImage);
int ConvertYVYUToRGB(const void* source, int width, int height, BASEIMAGE* destImage);
