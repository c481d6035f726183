/*
 * Chooses offsets where a long content stream can be split between operators, then compresses the
 * pieces in parallel. The offsets serve as the boundaries of the pieces, so they must ascend and
 * lie within the same data; with none, the data is one piece.
 */
#include "engine/gfx/pdf/content_parts.h"

#include <algorithm>
#include <cstdint>

#include "engine/utils/side_by_side.h"

namespace qor::gfx {

std::vector<std::size_t> contentCuts(std::string_view data, std::span<const PartableRange> partable,
                                     std::size_t parts, std::size_t minPart) {
  std::vector<std::size_t> cuts;
  minPart = std::max<std::size_t>(minPart, 1);
  // Short data gets fewer parts: 1000 bytes with a minimum of 300 allow 3, whose even ends are 333
  // and 666.
  parts = std::min(parts, data.size() / minPart);
  if (parts < 2) return cuts;
  const std::size_t size = data.size() / parts;
  std::size_t range = 0;
  for (std::size_t k = 1; k < parts; ++k) {
    // The first line break in a partable range at or after the even end.
    const std::size_t wanted = std::max(k * size, (cuts.empty() ? 0 : cuts.back()) + minPart);
    while (range < partable.size() && std::min(partable[range].second, data.size()) <= wanted) ++range;
    if (range == partable.size()) break;
    const std::size_t from = std::max(wanted, partable[range].first);
    const std::size_t to = std::min(partable[range].second, data.size());
    // A line break just before `from` ends a part there.
    const std::size_t line = data.substr(0, to).find('\n', std::max(from, partable[range].first + 1) - 1);
    if (line == std::string_view::npos) {
      ++range;
      // Cancels the loop's increment, so that the same part is tried in the next range.
      --k;
      continue;
    }
    const std::size_t cut = line + 1;
    if (data.size() - cut < minPart) break;
    cuts.push_back(cut);
  }
  return cuts;
}

std::vector<ZlibStream> compressedParts(std::string_view data, std::span<const std::size_t> cuts, int level) {
  const std::size_t count = cuts.size() + 1;
  std::vector<ZlibStream> out(count);
  // Each call writes only its own element of the presized vector, so the threads need no lock.
  utils::runSideBySide(count, [&](std::size_t k) {
    const std::size_t begin = k == 0 ? 0 : cuts[k - 1];
    const std::size_t end = k + 1 < count ? cuts[k] : data.size();
    ZlibCompressor compressor(level);
    out[k] = compressor.compress(std::span(reinterpret_cast<const std::uint8_t*>(data.data()) + begin, end - begin));
  });
  return out;
}

}  // namespace qor::gfx
