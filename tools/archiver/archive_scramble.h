// The writer's side of archive scrambling: the key made from a key string and
// the position-keyed XOR.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace archiver {

using ArchiveKey = std::array<uint8_t, 12>;

ArchiveKey MakeKey(const std::string& keyString);  // empty: no key
ArchiveKey FallbackKey();
void XorWithKey(uint8_t* data, size_t count, uint64_t position, const ArchiveKey& key);

}  // namespace archiver
