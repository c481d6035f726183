// The frame the current layout pass computed for a block: the origin
// relative to its layout parent and its dimensions (third components 0). It
// lives from the layout system to the feedback system of one pass.
#pragma once

#include <cstdint>

#include <glm/vec3.hpp>

namespace qor::layout {

struct DesignBlockFrameProposal {
  glm::vec<3, float> origin{0.0f, 0.0f, 0.0f};
  glm::vec<3, float> dimensions{0.0f, 0.0f, 0.0f};
  bool operator==(const DesignBlockFrameProposal&) const = default;
};

// How the flexbox layout constrains a measured extent (numbered as Yoga
// numbers its measure modes).
enum class MeasureMode : std::uint8_t { Undefined = 0, Exactly = 1, AtMost = 2 };

}  // namespace qor::layout
