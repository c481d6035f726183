/*
 * Deflates a whole input with one libdeflate call into a buffer sized beforehand for the worst
 * case, then records how many bytes were used. zlibStream sets up and frees a compressor on each
 * call.
 */
#include "engine/gfx/codec/zlib_stream.h"

#include <new>

#include <libdeflate.h>

namespace qor::gfx {

ZlibCompressor::ZlibCompressor(int level) : compressor_(libdeflate_alloc_compressor(level)) {
  if (compressor_ == nullptr) throw std::bad_alloc();
}

ZlibCompressor::~ZlibCompressor() { libdeflate_free_compressor(compressor_); }

ZlibStream ZlibCompressor::compress(std::span<const std::uint8_t> input) {
  const std::size_t bound = libdeflate_zlib_compress_bound(compressor_, input.size());
  ZlibStream out{std::make_unique_for_overwrite<std::uint8_t[]>(bound), 0};
  // libdeflate returns 0 when the output does not fit.
  out.size = libdeflate_zlib_compress(compressor_, input.data(), input.size(), out.bytes.get(), bound);
  return out;
}

ZlibStream zlibStream(int level, std::span<const std::uint8_t> input) { return ZlibCompressor(level).compress(input); }

}  // namespace qor::gfx
