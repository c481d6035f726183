/*
 * Compresses a byte span in one call into a buffer sized beforehand for the worst case.
 */
#include "engine/gfx/zlib_stream.h"

#include <new>

#include <libdeflate.h>

namespace qor::gfx {

namespace {

struct CompressorDeleter {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

}  // namespace

ZlibStream zlibStream(int level, std::span<const std::uint8_t> input) {
  const std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(libdeflate_alloc_compressor(level));
  if (!compressor) throw std::bad_alloc();
  const std::size_t bound = libdeflate_zlib_compress_bound(compressor.get(), input.size());
  ZlibStream out{std::make_unique_for_overwrite<std::uint8_t[]>(bound), 0};
  // The buffer keeps its full bound and is not initialized, so only the first `size` bytes may be
  // read.
  out.size = libdeflate_zlib_compress(compressor.get(), input.data(), input.size(), out.bytes.get(), bound);
  return out;
}

}  // namespace qor::gfx
