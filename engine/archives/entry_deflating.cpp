#include "engine/archives/entry_deflating.h"

#include <memory>
#include <new>

#include <libdeflate.h>

namespace qor::scene::archival {

namespace {

constexpr int kArchiveLevel = 6;

struct CompressorFree {
  void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

}  // namespace

EntryDeflate archiveEntryDeflate() {
  // One compressor for the entries of an archive, made at its first entry.
  auto compressor = std::make_shared<std::unique_ptr<libdeflate_compressor, CompressorFree>>();
  EntryDeflate deflate;
  deflate.deflate = [compressor](std::span<const std::uint8_t> input) -> std::optional<DeflatedBytes> {
    if (!*compressor) compressor->reset(libdeflate_alloc_compressor(kArchiveLevel));
    if (!*compressor) return std::nullopt;
    const std::size_t bound = libdeflate_deflate_compress_bound(compressor->get(), input.size());
    // Room beyond the stream is never written, so its pages are never had.
    DeflatedBytes out{std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[bound]), 0};
    if (!out.bytes) return std::nullopt;
    out.size = libdeflate_deflate_compress(compressor->get(), input.data(), input.size(), out.bytes.get(), bound);
    if (out.size == 0) return std::nullopt;
    return out;
  };
  deflate.levelBits = 0;
  return deflate;
}

}  // namespace qor::scene::archival
