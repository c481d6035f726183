// The draw order of the blocks of a scene.
#pragma once

#include <cstdint>

namespace qor::scene {

// A block's index in the draw order of its scene: a higher value is drawn
// later, so lies on top. Written by scene rendering; a block without it
// counts as 0.
struct GlobalSortingOrder {
  std::int32_t value = 0;
  bool operator==(const GlobalSortingOrder&) const = default;
};

}  // namespace qor::scene
