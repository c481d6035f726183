// A zlib stream of some bytes, deflated by libdeflate in one call: for the
// PNG and PDF streams the engine writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace qor::gfx {

struct ZlibStream {
  std::unique_ptr<std::uint8_t[]> bytes;
  std::size_t size = 0;
};

// The stream of `input` at libdeflate's `level` (0 stores, 1 to 12) in a
// buffer of its own; empty when it does not fit its bound. Throws
// std::bad_alloc when the compressor or the buffer cannot be had.
ZlibStream zlibStream(int level, std::span<const std::uint8_t> input);

}  // namespace qor::gfx
