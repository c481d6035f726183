/*
 * Measures the box around the selected blocks in the axes of the rotated MultiSelection entity,
 * then writes it back to that entity. Block corners go through their world matrices into those
 * axes, the extremes are collected, and the minimum corner is turned back to give the position.
 * Layout position, layout size and block frame receive the same numbers, and the world matrix is
 * updated after them.
 */
#include "engine/selection/multi_selection_frame.h"

#include <cmath>
#include <limits>

#include <glm/mat4x4.hpp>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/transform_math.h"
#include "engine/designblocks/base/world_transform.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/scene/scene_queries.h"

namespace qor::selection {

namespace {

namespace db = designblocks;
using ecs::Entity;

// Angle in radians. glm matrices are indexed by column, so r[0] is the image of the x axis: a
// quarter turn takes (1, 0) to (0, 1).
glm::mat4 rotationZ(float theta) {
  glm::mat4 r(1.0f);
  r[0] = glm::vec4(std::cos(theta), std::sin(theta), 0.0f, 0.0f);
  r[1] = glm::vec4(-std::sin(theta), std::cos(theta), 0.0f, 0.0f);
  return r;
}

}  // namespace

void UpdateMultiSelectionSystem::update(core::ServiceRegistry& registry) const {
  auto& entities = registry.get<entities::SceneEntitiesService>();
  auto& reg = entities.registry;
  const auto& storage = reg.storage<MultiSelection>();
  if (storage.empty()) return;
  const Entity e = storage.at(storage.size() - 1);
  const auto* rotation = reg.tryGet<scene::EulerRotation>(e);
  // An entity without a rotation component is measured unrotated.
  const glm::mat4 r = rotationZ(rotation != nullptr ? rotation->value.z : 0.0f);
  // Blocks' world coordinates into the rotated axes of the entity's frame
  // space (that of its reference ancestor).
  const glm::mat4 toFrame = glm::inverse(r) * types::invertTransform(scene::getAncestorWorldMatrix(entities, e));
  // The box starts inside out, so the first corner sets all four bounds, and a box that met no
  // corner still has its minimum above its maximum.
  float minX = std::numeric_limits<float>::infinity();
  float minY = minX;
  float maxX = -minX;
  float maxY = -minX;
  for (const Entity v : reg.get<MultiSelection>(e).blocks) {
    if (!reg.valid(v) || reg.allOf<db::HiddenTag>(v)) continue;
    const auto* frame = reg.tryGet<db::DesignBlockFrame>(v);
    const auto* world = reg.tryGet<scene::LocalToWorld>(v);
    if (frame == nullptr || world == nullptr) continue;
    const glm::mat4 m = toFrame * world->value;
    const float w = frame->dimensions.x;
    const float h = frame->dimensions.y;
    // All four corners are needed, as a block turned against the frame can have any of them
    // outermost: 100 by 50 at a quarter turn spans x from -50 to 0 and y from 0 to 100.
    for (const glm::vec2 corner : {glm::vec2(0.0f, 0.0f), glm::vec2(w, 0.0f), glm::vec2(0.0f, h), glm::vec2(w, h)}) {
      const glm::vec4 p = m * glm::vec4(corner, 0.0f, 1.0f);
      minX = std::min(minX, p.x);
      minY = std::min(minY, p.y);
      maxX = std::max(maxX, p.x);
      maxY = std::max(maxY, p.y);
    }
  }
  // Nothing visible to enclose: the last frame stays.
  if (!(minX <= maxX) || !(minY <= maxY)) return;
  // The minimum corner is still in rotated axes, while the position belongs to the unrotated
  // parent space. At a quarter turn (10, 20) becomes (-20, 10). Width and height are lengths along
  // the entity's own axes and need no such step.
  const glm::vec4 origin = r * glm::vec4(minX, minY, 0.0f, 1.0f);
  const float width = maxX - minX;
  const float height = maxY - minY;
  layout::Position position;
  position.left = layout::LayoutValue::designUnits(origin.x);
  position.top = layout::LayoutValue::designUnits(origin.y);
  position.type = layout::PositionType::Absolute;
  reg.emplaceOrReplace<layout::Position>(e, position);
  reg.emplaceOrReplace<layout::Size>(e, layout::Size(layout::LayoutValue::designUnits(width),
                                                     layout::LayoutValue::designUnits(height)));
  reg.emplaceOrReplace<db::DesignBlockFrame>(
      e, db::DesignBlockFrame{{origin.x, origin.y, 0.0f}, {width, height, 0.0f}});
  // Last, since it is given only the entity and must find the new values on it.
  scene::updateLocalToWorld(e, entities);
}

}  // namespace qor::selection
