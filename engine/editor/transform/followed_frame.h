// The frame the transform handles follow, in screen pixels: a block's frame
// mapped through the camera, with its centre, turn and on-screen size (at
// least 25 pixels a side).
#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/ecs/fwd.h"

namespace qor::editor {

struct FollowedFrame {
  glm::mat4 m{1.0f};
  float w = 0.0f;
  float h = 0.0f;
  glm::vec2 centre{0.0f};
  // The length of the screen x axis of the frame, and its angle.
  float scale = 0.0f;
  float angle = 0.0f;
  glm::vec2 size{0.0f};

  glm::vec2 point(float x, float y) const { return glm::vec2(m * glm::vec4(x, y, 0.0f, 1.0f)); }
  glm::vec2 direction(float x, float y) const { return glm::vec2(m * glm::vec4(x, y, 0.0f, 0.0f)); }
};

// A block without a frame counts as 0 by 0, one without LocalToWorld as
// untransformed; `pixelRatio` scales the 25-pixel minimum.
FollowedFrame followFrame(const ecs::Registry& reg, ecs::Entity block, const glm::mat4& camera, float pixelRatio);

}  // namespace qor::editor
