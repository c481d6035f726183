// The outlines built last, by their inputs: a block whose shape, size and
// parameters match one of them takes the same outline (outlines are never
// changed once shared) instead of building its own. A page of blocks of one
// shape at one size thus builds one outline per pass. Holds a few outlines,
// the oldest replaced first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/service.h"
#include "engine/model/designblocks/shape_outline.h"

namespace qor::designblocks {

class ShapeOutlineMemo final : public core::Service<ShapeOutlineMemo> {
 public:
  static constexpr std::size_t kKept = 8;

  // Fills `cache` with a kept outline of these inputs (exactly equal; a NaN
  // matches nothing); false when none is kept.
  bool take(CachedShapePath& cache, std::string_view key, float width, float height, std::int32_t count,
            const std::array<float, 4>& parameters) const;
  // Keeps the outline `cache` holds under its inputs.
  void keep(const CachedShapePath& cache);
  // Lets go of every kept outline.
  void reset() override;

 private:
  std::vector<CachedShapePath> kept_;
  std::size_t next_ = 0;
};

}  // namespace qor::designblocks
