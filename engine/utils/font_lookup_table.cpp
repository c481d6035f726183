/*
 * Inflates the embedded table into a vector in steps, then answers lookups by binary search on the
 * code point in each entry's upper 24 bits.
 */
#include "engine/utils/font_lookup_table.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstddef>

namespace qor::utils {

namespace detail {
extern const std::uint8_t kFontLookupTableGzip[];
extern const std::size_t kFontLookupTableGzipSize;
}  // namespace detail

std::unique_ptr<std::vector<std::uint32_t>> loadFontLookupTable() {
  z_stream stream{};
  stream.next_in = const_cast<Bytef*>(detail::kFontLookupTableGzip);
  stream.avail_in = uInt(detail::kFontLookupTableGzipSize);
  // 15 + 16: the gzip wrapper only.
  if (inflateInit2(&stream, 31) != Z_OK) return nullptr;
  auto table = std::make_unique<std::vector<std::uint32_t>>();
  constexpr std::size_t kStep = 4096;
  for (;;) {
    const std::size_t had = table->size();
    table->resize(had + kStep);
    // Set anew each round, since the resize may have moved the entries.
    stream.next_out = reinterpret_cast<Bytef*>(table->data() + had);
    stream.avail_out = uInt(kStep * sizeof(std::uint32_t));
    const int result = inflate(&stream, Z_NO_FLUSH);
    // inflate counts bytes left over; the table is cut back to the whole entries written, so 4096
    // bytes make 1024.
    const std::size_t produced = (kStep * sizeof(std::uint32_t) - stream.avail_out) / sizeof(std::uint32_t);
    table->resize(had + produced);
    if (result != Z_OK && result != Z_STREAM_END) {
      inflateEnd(&stream);
      return nullptr;
    }
    // Room left in the step means inflate has no more output to give.
    if (stream.avail_out != 0 || result == Z_STREAM_END) break;
  }
  inflateEnd(&stream);
  // The entries are little-endian in the stored form.
  if constexpr (std::endian::native == std::endian::big) {
    // Swapped once here, so that lookups can shift and mask native integers.
    for (auto& e : *table) e = __builtin_bswap32(e);
  }
  return table;
}

std::uint8_t lookupFallbackFontIndex(std::span<const std::uint32_t> table, std::uint32_t codePoint) {
  // Past this check at least one entry is at or below the code point, so `after - 1` exists.
  if (table.empty() || codePoint < (table.front() >> 8)) return 0;
  // The first entry past the code point; the one before it holds it.
  const auto after = std::upper_bound(table.begin(), table.end(), codePoint,
                                      [](std::uint32_t cp, std::uint32_t entry) { return cp < (entry >> 8); });
  // With entries 0x000003 and 0x040005, code point 0x3FF gives 3 and 0x400 gives 5.
  return std::uint8_t(*(after - 1) & 0xFF);
}

}  // namespace qor::utils
