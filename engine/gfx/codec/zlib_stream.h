// A zlib stream of some bytes, deflated by libdeflate in one call: for the
// PNG and PDF streams the engine writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

struct libdeflate_compressor;

namespace qor::gfx {

struct ZlibStream {
  std::unique_ptr<std::uint8_t[]> bytes;
  std::size_t size = 0;
};

// The stream of `input` at libdeflate's `level` (0 stores, 1 to 12) in a
// buffer of its own; empty when it does not fit its bound. Throws
// std::bad_alloc when the compressor or the buffer cannot be had.
ZlibStream zlibStream(int level, std::span<const std::uint8_t> input);

// A compressor of one level kept for many streams, as zlibStream makes
// them.
class ZlibCompressor {
 public:
  // Throws std::bad_alloc when the compressor cannot be had.
  explicit ZlibCompressor(int level);
  ~ZlibCompressor();
  ZlibCompressor(const ZlibCompressor&) = delete;
  ZlibCompressor& operator=(const ZlibCompressor&) = delete;
  ZlibStream compress(std::span<const std::uint8_t> input);

 private:
  ::libdeflate_compressor* compressor_;
};

}  // namespace qor::gfx
