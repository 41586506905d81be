// The LZ coding of compressed archive members: a 9-byte header (uncompressed
// size, whole stream size, escape byte) and a byte stream of literals and
// matches introduced by the escape byte.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t kLzHeaderSize = 9;
constexpr uint32_t kLzMinMatch = 4;
// 13-bit length field plus the minimum match.
constexpr uint32_t kLzMaxMatch = 8191 + kLzMinMatch;
// Most output bytes per input byte: a match longer than 35 bytes takes a
// token of at least 3 bytes, and the longest match is 8,195 bytes.
constexpr uint64_t kLzMaxExpansion = (kLzMaxMatch + 2) / 3;

// Reads the uncompressed size and whole stream size of an LZ header. Returns
// 0, or -1 when fewer than 9 bytes are given or the whole size is below 9.
int LzReadHeader(const void* src, size_t srcSize, uint32_t* uncompressedSize, uint32_t* wholeSize);

// Decodes an LZ stream of srcSize bytes into dest (destSize bytes). With a
// null dest only the uncompressed size is returned. Returns the uncompressed
// size, or -1 when the stream is malformed: whole size beyond srcSize, output
// larger than destSize, a token cut off, a match reaching before the start
// or past the end of the output, or an output shorter than announced. Never
// reads or writes outside the two buffers.
int64_t ArchiveDecompressChecked(const void* src, size_t srcSize, void* dest, size_t destSize);

// The same for a stream whose buffers the caller vouches for: the source is
// taken to hold the header's whole size and dest the uncompressed size.
int64_t ArchiveDecompress(const void* src, void* dest);
