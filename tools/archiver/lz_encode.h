// The LZ coder of compressed archive members: the inverse of the runtime's
// decoder. Greedy matching over a hash chain; the escape byte is the least
// frequent byte of the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace archiver {

// Returns the whole stream: 9-byte header (uncompressed size, whole size,
// escape byte) and the tokens. Inputs must be smaller than 4 GB.
std::vector<uint8_t> LzEncode(const uint8_t* data, size_t size);

}  // namespace archiver
