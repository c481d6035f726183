/*
 * Holds finished outlines in a vector that grows to `kKept` entries and is then overwritten in a
 * ring, with `next_` marking the oldest; copied entries share the path itself.
 */
#include "engine/designblocks/blocks/shapes/shape_outline_memo.h"

namespace qor::designblocks {

bool ShapeOutlineMemo::take(CachedShapePath& cache, std::string_view key, float width, float height,
                            std::int32_t count, const std::array<float, 4>& parameters) const {
  for (const CachedShapePath& kept : kept_) {
    if (kept.key == key && kept.size.x == width && kept.size.y == height && kept.count == count &&
        kept.parameters == parameters) {
      cache = kept;
      return true;
    }
  }
  return false;
}

void ShapeOutlineMemo::keep(const CachedShapePath& cache) {
  if (!cache.path) return;
  if (kept_.size() < kKept) {
    kept_.push_back(cache);
    return;
  }
  // With eight slots, the ninth outline replaces slot 0 and the tenth slot 1.
  kept_[next_] = cache;
  next_ = (next_ + 1) % kKept;
}

void ShapeOutlineMemo::reset() {
  kept_.clear();
  next_ = 0;
}

}  // namespace qor::designblocks
