/*
 * Computes the next room from sizes alone: the bound caps growth until it is reached, and from
 * then on the limit does.
 */
#include "engine/compression/decompressed_room.h"

#include <algorithm>

namespace qor::compression {

std::size_t nextDecompressedRoom(std::size_t held, std::size_t bound, bool declared, std::size_t limit,
                                 std::size_t least) {
  const std::size_t doubled = std::max(held * 2, least);
  if (held >= bound) return std::min(doubled, limit);
  if (declared && held >= bound / 8) return bound;
  return std::min(doubled, bound);
}

}  // namespace qor::compression
