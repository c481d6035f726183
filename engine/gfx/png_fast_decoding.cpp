/*
 * Decodes a PNG by inflating its whole image data at once with libdeflate, then undoing the
 * filters row by row inside that same buffer. Each finished row is converted into a PngRowTarget,
 * which yields the bitmap. Every failure ends in nullopt without a reason. The size functions
 * describe the same steps in numbers, so a change to the order of allocations in decodePngFast
 * must be matched in pngFastPeakBytes.
 */
#include "engine/gfx/png_fast_decoding.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include <libdeflate.h>

#include "engine/gfx/decode_budget.h"
#include "engine/gfx/png_filters.h"
#include "engine/gfx/png_row_target.h"
#include "engine/utils/huge_page_blocks.h"

namespace qor::gfx {

namespace {

// Owns one block from the large-buffer allocator. A request for zero bytes still allocates one,
// and the destructor repeats that rounding so that both calls name the same size. data is null
// when the allocation failed.
struct LargeBuffer {
  std::uint8_t* data = nullptr;
  std::size_t size = 0;

  explicit LargeBuffer(std::size_t bytes)
      : data(static_cast<std::uint8_t*>(utils::allocateLargeBuffer(std::max<std::size_t>(bytes, 1)))), size(bytes) {}
  LargeBuffer(const LargeBuffer&) = delete;
  LargeBuffer& operator=(const LargeBuffer&) = delete;
  ~LargeBuffer() {
    if (data != nullptr) utils::releaseLargeBuffer(data, std::max<std::size_t>(size, 1));
  }
};

struct DecompressorFree {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// The stream inflated into exactly `rows`; false for any other outcome.
bool inflateExactly(std::span<const std::uint8_t> stream, LargeBuffer& rows) {
  const std::unique_ptr<libdeflate_decompressor, DecompressorFree> inflater(libdeflate_alloc_decompressor());
  if (!inflater) return false;
  // Bytes after the stream's end are left unread, as libpng leaves them.
  std::size_t read = 0;
  // The null last argument asks libdeflate to report success only if the output fills rows
  // completely; a shorter or longer result is an error.
  return libdeflate_zlib_decompress_ex(inflater.get(), stream.data(), stream.size(), rows.data, rows.size, &read,
                                       nullptr) == LIBDEFLATE_SUCCESS;
}

// Each row unfiltered in place (the one above it already is) and handed to
// the target.
bool writeRows(const PngFastSource& source, std::uint8_t* rows, PngRowTarget& target) {
  const std::size_t length = pngRowBytes(source.layout, std::size_t(source.width));
  const int pixelBytes = pngFilterPixelBytes(source.layout);
  // Stands in for the row above the first one, which the filters take as all zeros.
  const std::vector<std::uint8_t> zeros(length);
  const std::uint8_t* previous = zeros.data();
  for (int y = 0; y < source.height; ++y) {
    // Every inflated row is led by its filter type byte, so rows of 12 bytes start 13 apart.
    std::uint8_t* row = rows + std::size_t(y) * (length + 1);
    if (!unfilterPngRow(row[0], row + 1, previous, length, pixelBytes)) return false;
    std::uint8_t* out = target.row(y);
    convertPngRow(source.layout, row + 1, out, source.width);
    target.rowDone(out);
    // The next row is predicted from the unfiltered file bytes, not from the converted pixels in
    // out.
    previous = row + 1;
  }
  return true;
}

}  // namespace

std::uint64_t pngInflatedBytes(const PngFastSource& source) {
  return saturatedBytes(std::uint64_t(source.height), 1 + pngRowBytes(source.layout, std::size_t(source.width)));
}

std::uint64_t pngFastPeakBytes(const PngFastSource& source, std::uint64_t targetBytes) {
  const std::uint64_t inflated = pngInflatedBytes(source);
  // The joined stream is dropped once it is inflated, before the target is
  // made.
  const std::uint64_t beside = std::max(joinedPngImageDataBytes(source.data), targetBytes);
  // Compared before adding, because an unsigned sum would wrap round to a small peak.
  return beside > std::numeric_limits<std::uint64_t>::max() - inflated ? std::numeric_limits<std::uint64_t>::max()
                                                                       : inflated + beside;
}

bool pngWindowCovers(std::uint8_t streamFirstByte, std::uint64_t inflatedBytes) {
  // The top four bits of a zlib stream's first byte hold the window's log2 less 8: 0x78 gives 15
  // bits, 32 KiB, and 0x18 gives 9 bits, 512 bytes. Deflate distances never exceed 32 KiB, nor can
  // they reach back past the start of the output, so either condition keeps them inside the
  // window.
  const int windowBits = (streamFirstByte >> 4) + 8;
  return windowBits >= 15 || inflatedBytes <= (std::uint64_t(1) << windowBits);
}

std::optional<Bitmap> decodePngFast(std::span<const std::uint8_t> file, const PngFastSource& source,
                                    const PngReduction& reduction, const CubicResampler& downscale) {
  LargeBuffer rows(std::size_t(pngInflatedBytes(source)));
  if (rows.data == nullptr) return std::nullopt;
  {
    // The enclosing block frees the joined stream before the target is allocated, which the peak
    // estimate relies on.
    const auto joined = JoinedPngImageData::join(file, source.data);
    if (!joined || joined->stream().empty()) return std::nullopt;
    // The emptiness test above has to come first, since the stream's first byte is read here.
    if (!pngWindowCovers(joined->stream()[0], rows.size) || !inflateExactly(joined->stream(), rows)) {
      return std::nullopt;
    }
  }
  auto target = PngRowTarget::make(source.width, source.height, reduction, downscale);
  if (!target || !writeRows(source, rows.data, *target)) return std::nullopt;
  return std::move(*target).result();
}

}  // namespace qor::gfx
