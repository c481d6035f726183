// The handles of the vector edit mode: one anchor handle per node of the
// block's path and one handle per control point. The handle system marks
// the block under edit, gives it path data and builds the handles; every
// change of the path's structure destroys the whole set, and the next run
// rebuilds it, turning the block's pending selection into selected handles.
#pragma once

#include <cstdint>

#include <glm/vec2.hpp>

#include "engine/ecs/entity.h"
#include "engine/ecs/fwd.h"
#include "engine/entities/entities_fwd.h"
#include "engine/entities/system.h"
#include "engine/types/color.h"

namespace qor::editor {

class VectorEditHandleSystem final : public entities::System<VectorEditHandleSystem> {
 public:
  void update(core::ServiceRegistry& registry) const override;
};

struct VectorHandleColors {
  types::Color accentColor;
  types::Color fillColor;
};
struct VectorAnchorHandleStyle {
  glm::vec2 visualSize{9.0f, 9.0f};
  glm::vec2 hitSize{14.0f, 14.0f};
  types::Color fillColor;
  types::Color strokeColor;
  float strokeWidth = 1.5f;
};
struct VectorControlPointHandleStyle {
  glm::vec2 visualSize{7.0f, 7.0f};
  glm::vec2 hitSize{10.0f, 10.0f};
  types::Color strokeColor;
  float strokeWidth = 1.5f;
  float cornerRadius = 1.0f;
};

// The accent is the placeholder highlight for a placeholder block.
VectorHandleColors getVectorHandleColors(const entities::MainEntitiesService& main,
                                         const entities::SceneEntitiesService& scene, ecs::Entity block);
// Sizes in screen pixels times the root camera's pixel ratio.
VectorAnchorHandleStyle getVectorAnchorHandleStyle(const entities::MainEntitiesService& main,
                                                   const entities::SceneEntitiesService& scene, ecs::Entity block);
VectorControlPointHandleStyle getVectorControlPointHandleStyle(const entities::MainEntitiesService& main,
                                                               const entities::SceneEntitiesService& scene,
                                                               ecs::Entity block);
// The same from colours the caller already has.
VectorAnchorHandleStyle getVectorAnchorHandleStyle(const VectorHandleColors& colors,
                                                   const entities::SceneEntitiesService& scene);
VectorControlPointHandleStyle getVectorControlPointHandleStyle(const VectorHandleColors& colors,
                                                               const entities::SceneEntitiesService& scene);

ecs::Entity createVectorAnchorHandle(entities::SceneEntitiesService& scene, std::int32_t contour, std::int32_t node,
                                     const VectorAnchorHandleStyle& style);
// Without `force`, nothing is made when the node already has a handle for
// that side.
ecs::Entity createVectorControlPointHandle(entities::SceneEntitiesService& scene, std::int32_t contour,
                                           std::int32_t node, std::uint8_t side,
                                           const VectorControlPointHandleStyle& style, bool force);

// A visible midpoint handle at a screen point, and the invisible one that
// takes the pointer along the segment (draggable when asked).
ecs::Entity createVectorMidpointHandle(entities::SceneEntitiesService& scene, std::int32_t contour, std::int32_t node,
                                       glm::vec2 at, const types::Color& fill, const types::Color& stroke, float t,
                                       float pixelRatio);
ecs::Entity createVectorMidpointHitHandle(entities::SceneEntitiesService& scene, std::int32_t contour,
                                          std::int32_t node, glm::vec2 at, std::uint8_t cursorType, bool draggable,
                                          float t, float pixelRatio);

// Announces and destroys every entity of the set; null is left alone.
void destroyAllEntitiesIn(entities::SceneEntitiesService& scene, const ecs::StorageBase* set);

// Destroys every vector handle and gizmo (announcing each) and clears the
// hovered and selected segment of the block under edit.
void destroyVectorEditHandles(entities::SceneEntitiesService& scene);

// Selects the handle named by the block's pending selection, which goes.
void applyPendingVectorNodeSelection(entities::SceneEntitiesService& scene, ecs::Entity block);
void applyPendingVectorControlPointSelection(entities::SceneEntitiesService& scene, ecs::Entity block);

void selectVectorControlPointHandle(entities::SceneEntitiesService& scene, ecs::Entity handle);
void clearSelectedVectorAnchors(entities::SceneEntitiesService& scene);
void clearSelectedVectorControlPoints(entities::SceneEntitiesService& scene);
// Both of the above, and no segment selected.
void clearVectorSelection(entities::SceneEntitiesService& scene);

}  // namespace qor::editor
