/*
 * Computes a block's on-screen centre, angle and size from its frame, its world matrix and the
 * camera; the matrix is set first because the later values are mapped through it.
 */
#include "engine/editor/transform/followed_frame.h"

#include <cmath>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include "engine/ecs/registry.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/scene/scene_components.h"

namespace qor::editor {

FollowedFrame followFrame(const ecs::Registry& reg, ecs::Entity block, const glm::mat4& camera, float pixelRatio) {
  FollowedFrame f;
  const auto* frame = reg.tryGet<designblocks::DesignBlockFrame>(block);
  const auto* world = reg.tryGet<scene::LocalToWorld>(block);
  f.w = frame != nullptr ? frame->dimensions.x : 0.0f;
  f.h = frame != nullptr ? frame->dimensions.y : 0.0f;
  f.m = camera * (world != nullptr ? world->value : glm::mat4(1.0f));
  f.centre = f.point(f.w * 0.5f, f.h * 0.5f);
  const glm::vec2 x = f.direction(1.0f, 0.0f);
  f.scale = glm::length(x);
  f.angle = std::atan2(x.y, x.x);
  // With a scale of 2 and a pixel ratio of 1, a block of 10 by 40 gives (25, 80).
  f.size = glm::max(glm::vec2(f.scale * f.w, f.scale * f.h), glm::vec2(25.0f * pixelRatio));
  return f;
}

}  // namespace qor::editor
