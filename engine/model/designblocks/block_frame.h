// A block's laid-out frame, the frame it had before, and clipping to it.
#pragma once

#include <glm/vec3.hpp>

#include "engine/ecs/storage.h"

namespace qor::designblocks {

// A block's laid-out frame: the top-left corner in the coordinates of its
// reference ancestor, and its width and height (third components 0).
struct DesignBlockFrame {
  glm::vec<3, float> origin{0.0f, 0.0f, 0.0f};
  glm::vec<3, float> dimensions{0.0f, 0.0f, 0.0f};
  bool operator==(const DesignBlockFrame&) const = default;
};

// The frame a block had before the layout system last changed it (none
// before the first change).
struct PreviousDesignBlockFrame {
  glm::vec<3, float> origin{0.0f, 0.0f, 0.0f};
  glm::vec<3, float> dimensions{0.0f, 0.0f, 0.0f};
  bool operator==(const PreviousDesignBlockFrame&) const = default;
};

// Marks a block whose content is clipped to its frame.
struct ClippedTag {};

}  // namespace qor::designblocks

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::designblocks::DesignBlockFrame>;
extern template class qor::ecs::Storage<qor::designblocks::ClippedTag>;
