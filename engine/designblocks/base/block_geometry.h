// The geometry of blocks: frame bounds mapped through a transform, world
// bounding boxes, the extent a block draws beyond its frame, the snap
// candidates of a box and a block's resolved frame.
#pragma once

#include <expected>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/designblocks/base/design_block.h"
#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/up_to_date.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/scene/scene_components.h"

namespace qor::designblocks {

// An axis-aligned rectangle by its minimum and maximum corners. The empty
// rectangle is min (+inf, +inf), max (-inf, -inf).
struct BoundingBox {
  glm::vec2 min{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
  glm::vec2 max{-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
  bool operator==(const BoundingBox&) const = default;
};

// The extra extent of a block's drawing beyond its frame.
struct VisualOutsets {
  glm::vec2 leading{0.0f, 0.0f};   // left and top
  glm::vec2 trailing{0.0f, 0.0f};  // right and bottom
  bool operator==(const VisualOutsets&) const = default;
};

namespace DesignBlockUtils {

// The axis-aligned bounds of the frame's rectangle, grown by `outsets`
// (left, top, right, bottom), mapped through `transform`.
BoundingBox transformFrameBounds(const glm::mat4& transform, const DesignBlockFrame& frame,
                                 const glm::vec4& outsets);
// The block's frame and transform relative to its parent; both must exist.
std::pair<DesignBlockFrame&, scene::LocalToParent&> getFrameAndLocalToParent(ecs::Registry& registry, Entity block);
// The block's world bounds in the laid-out scene; empty for a block that
// was never laid out.
BoundingBox getGlobalBoundingBox(const LaidOutScene& laidOut, Entity block, const SceneEntitiesService& entities,
                                 bool includeDecorations, bool includeMargins);
// The same, as the pass in progress has laid the scene out so far: the
// systems' question.
BoundingBox getGlobalBoundingBox(Entity block, const SceneEntitiesService& entities, bool includeDecorations,
                                 bool includeMargins);
VisualOutsets getVisualOutsets(Entity block, const SceneEntitiesService& entities);
// Appends the 18 snap candidates of the bounds: min, centre and max on each
// axis, each with the anchors 0, 0.5 and 1.
void addFrameSnapPoints(const BoundingBox& bounds, std::vector<snapping::SnapPoint>& out);
// The block's resolved frame in a scene brought up to date; an error text
// for render blocks and for blocks that were never laid out.
std::expected<DesignBlockFrame, std::string> getFrame(const entities::UpToDate& fresh,
                                                      const SceneEntitiesService& entities, Entity block);

}  // namespace DesignBlockUtils

}  // namespace qor::designblocks
