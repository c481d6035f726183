// Whether bytes are ASCII text, checked a word at a time: texts crossing
// between JavaScript and the engine (saved documents) run to many megabytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace dravik_native {

inline bool isAsciiBytes(const char* data, std::size_t size) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
  std::uint64_t seen = 0;
  std::size_t i = 0;
  for (; i + sizeof(std::uint64_t) <= size; i += sizeof(std::uint64_t)) {
    std::uint64_t word = 0;
    std::memcpy(&word, data + i, sizeof word);
    seen |= word;
  }
  for (; i < size; ++i) seen |= static_cast<unsigned char>(data[i]);
  return (seen & kHighBits) == 0;
}

}  // namespace dravik_native
