// Marks that the element reader leaves on blocks read from a document, for
// the document loaders and the legacy migration.
#pragma once

#include <cstdint>

#include <glm/vec3.hpp>

namespace qor::designblocks {

// The "base_props_version" the block was last read with. Kept for the life
// of the block, so every later migration sees which blocks came from which
// element version.
struct DeserializedBaseBlockVersion {
  std::int16_t value = 0;
  bool operator==(const DeserializedBaseBlockVersion&) const = default;
};

// The index among its parent's children that an element of an old version
// stored; the document loaders order children by it.
struct LegacySortingOrder {
  std::int32_t value = 0;
  bool operator==(const LegacySortingOrder&) const = default;
};

// The rotation pivot of the oldest elements, as fractions of the block's size.
struct Pivot {
  glm::vec<3, float> value{0.0f, 0.0f, 0.0f};
  bool operator==(const Pivot&) const = default;
};

}  // namespace qor::designblocks
