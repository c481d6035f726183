/*
 * Takes a snapshot of the visible pages' world boxes, which the overlap queries then search in the
 * order given, and carries a block from one parent to another with its place in the world kept.
 * The boxes are values copied at collection time, so a list taken before a page moves still
 * describes the old place.
 */
#include "engine/editor/pages/page_bounds.h"

#include <algorithm>

#include <glm/mat4x4.hpp>

#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/actions/position_setters.h"
#include "engine/designblocks/base/transform_math.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"

namespace qor::editor {

namespace {

namespace db = designblocks;

bool overlaps(const db::BoundingBox& a, const PageBounds& b) {
  return a.max.x >= b.minX && a.max.y >= b.minY && b.maxX >= a.min.x && b.maxY >= a.min.y;
}

}  // namespace

std::vector<PageBounds> collectPages(const entities::SceneEntitiesService& entities) {
  const auto& reg = entities.registry;
  std::vector<PageBounds> pages;
  const auto* storage = reg.findStorage<db::Page>();
  if (storage == nullptr) return pages;
  // Walks the storage backwards, which makes the later entry win wherever a search stops at its
  // first match or keeps the earlier of two equals.
  for (std::size_t i = storage->size(); i-- > 0;) {
    const ecs::Entity page = storage->at(i);
    if (reg.allOf<db::HiddenTag>(page)) continue;
    const db::BoundingBox box = db::DesignBlockUtils::getGlobalBoundingBox(page, entities, false, true);
    pages.push_back({page, box.min.x, box.min.y, box.max.x, box.max.y});
  }
  return pages;
}

bool overlapsAnyPage(const db::BoundingBox& box, const std::vector<PageBounds>& pages) {
  return std::any_of(pages.begin(), pages.end(), [&](const PageBounds& p) { return overlaps(box, p); });
}

ecs::Entity findFirstOverlappedPage(const db::BoundingBox& box, const std::vector<PageBounds>& pages) {
  const auto found = std::find_if(pages.begin(), pages.end(), [&](const PageBounds& p) { return overlaps(box, p); });
  return found != pages.end() ? found->page : ecs::nullEntity;
}

ecs::Entity findPageWithLargestOverlap(const db::BoundingBox& box, const std::vector<PageBounds>& pages) {
  float best = 0.0f;
  ecs::Entity result = ecs::nullEntity;
  for (const PageBounds& p : pages) {
    // Without this test, a page apart from the box on both axes would give two negative extents,
    // whose product is a positive area.
    if (!overlaps(box, p)) continue;
    const float area = (std::min(box.max.x, p.maxX) - std::max(box.min.x, p.minX)) *
                       (std::min(box.max.y, p.maxY) - std::max(box.min.y, p.minY));
    // Starting from 0, a page that only shares an edge never wins here, though
    // findFirstOverlappedPage would return it. With shared areas of 40, 60 and 60, the second page
    // is kept.
    if (area > best) result = p.page;
    best = std::max(best, area);
  }
  return result;
}

void reparentKeepingWorldPosition(entities::SceneEntitiesService& entities, ecs::Entity block, ecs::Entity oldParent,
                                  ecs::Entity newParent) {
  auto& reg = entities.registry;
  const auto* position = reg.tryGet<layout::Position>(block);
  const auto* from = reg.tryGet<scene::LocalToWorld>(oldParent);
  const auto* to = reg.tryGet<scene::LocalToWorld>(newParent);
  // Without a position or either matrix the block is not attached at all and stays under its old
  // parent.
  if (position == nullptr || from == nullptr || to == nullptr) return;
  const glm::vec2 local(position->left.value, position->top.value);
  const glm::vec4 world = from->value * glm::vec4(local, 0.0f, 1.0f);
  const glm::vec4 moved = types::invertTransform(to->value) * glm::vec4(glm::vec3(world), 1.0f);
  // With parents that only translate, the old at (100, 0) and the new at (300, 0), a block at
  // (250, 20) lies at (350, 20) in the world and at (50, 20) under the new parent, so it moves by
  // (-200, 0).
  layout::moveBy(entities, block, glm::vec2(moved) - local, false);
  (void)db::DesignBlockActions::addToParent(entities, block, newParent);
}

}  // namespace qor::editor
