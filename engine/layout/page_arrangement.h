// Moving the pages of a free scene after some or all of them were resized:
// overlapping pages are pushed apart (some resized) or the pages are laid
// out again in their previous order and direction (all resized). Only pages
// directly under the scene block whose position and size are in design
// units take part; they move through setPositionX and setPositionY.
#pragma once

#include <vector>

#include "engine/ecs/entity.h"
#include "engine/entities/entities_fwd.h"

namespace qor::layout {

struct InitialPageSize {
  ecs::Entity block = ecs::nullEntity;
  float width = 0.0f;
  float height = 0.0f;
};

struct PageRect {
  float left = 0.0f;
  float top = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  float initialLeft = 0.0f;
  float initialTop = 0.0f;
  ecs::Entity block = ecs::nullEntity;
};

// The design-unit sizes of the scene's pages, in child order.
std::vector<InitialPageSize> recordInitialPageSizes(const entities::SceneEntitiesService& scene, ecs::Entity root);
// The rectangles of the parent's pages placed and sized in design units.
std::vector<PageRect> collectPageRects(const entities::SceneEntitiesService& scene, ecs::Entity parent);
// The default gap between pages: 40 pixels in the scene's design unit.
float defaultPageGap(const entities::SceneEntitiesService& scene, ecs::Entity root);
void arrangePagesAfterResize(entities::SceneEntitiesService& scene, ecs::Entity root,
                             const std::vector<ecs::Entity>& resizedBlocks,
                             const std::vector<InitialPageSize>& initialSizes);

}  // namespace qor::layout
