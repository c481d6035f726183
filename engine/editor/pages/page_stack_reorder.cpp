/*
 * Turns the drag of a page into a new order of its stack's child list. The drag distance along the
 * stack's axis becomes a number of places, counted among the page children only, and the page is
 * then put beside the page that holds the target place. Only the list of children is rewritten
 * here; no coordinates are set.
 */
#include "engine/editor/pages/page_stack_reorder.h"

#include <algorithm>
#include <cmath>

#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/scene/scene_components.h"

namespace qor::editor {

namespace db = designblocks;

std::vector<ecs::Entity> collectPageChildren(const entities::SceneEntitiesService& entities, ecs::Entity stack) {
  std::vector<ecs::Entity> pages;
  const auto* children = entities.registry.tryGet<scene::Children>(stack);
  if (children == nullptr) return pages;
  for (const ecs::Entity c : children->value) {
    if (entities.registry.valid(c) && entities.registry.allOf<db::PageTag>(c)) pages.push_back(c);
  }
  return pages;
}

std::optional<std::pair<int, int>> getStackReorderIndex(const std::vector<ecs::Entity>& pages, ecs::Entity page,
                                                        const glm::vec2& size, types::StackAxis axis,
                                                        const glm::vec2& delta, float spacing) {
  const auto at = std::find(pages.begin(), pages.end(), page);
  if (pages.size() < 2 || at == pages.end()) return std::nullopt;
  const int i = static_cast<int>(at - pages.begin());
  // Index 1 picks the y component, for every axis but the horizontal one; reorderPageInStack has
  // already dealt with depth stacks.
  const int k = axis != types::StackAxis::Horizontal ? 1 : 0;
  const float step = spacing + size[k];
  // A spacing negative enough to cancel the page's size would divide by zero or reverse the drag's
  // direction.
  if (step <= 0.0f) return std::nullopt;
  // With a size of 100 and a spacing of 20 the step is 120: a drag of 50 rounds to 0 places, one
  // of 70 to 1. Exact halves round away from zero, so 60 gives 1 and -60 gives -1.
  const int n = static_cast<int>(std::roundf(delta[k] / step));
  if (n == 0) return std::nullopt;
  const int j = std::clamp(i + n, 0, static_cast<int>(pages.size()) - 1);
  if (j == i) return std::nullopt;
  return std::make_pair(j, i);
}

void moveChildNextTo(entities::SceneEntitiesService& entities, ecs::Entity parent, ecs::Entity child,
                     ecs::Entity sibling, bool after) {
  entities.registry.patch<scene::Children>(parent, [&](scene::Children& children) {
    auto& list = children.value;
    // The child goes first, so that the sibling is looked up in the shortened list and the insert
    // position is right. A child passed as its own sibling is no longer found and ends up last.
    list.erase(std::remove(list.begin(), list.end(), child), list.end());
    auto it = std::find(list.begin(), list.end(), sibling);
    if (it == list.end()) {
      list.push_back(child);
      return;
    }
    list.insert(after ? it + 1 : it, child);
  });
}

bool reorderPageInStack(entities::SceneEntitiesService& entities, ecs::Entity page, bool pageDrag,
                        const glm::vec2& delta) {
  const auto& reg = entities.registry;
  if (!reg.allOf<db::PageTag>(page) || !pageDrag) return false;
  const auto* parent = reg.tryGet<scene::Parent>(page);
  if (parent == nullptr || !reg.valid(parent->value)) return false;
  const ecs::Entity stack = parent->value;
  const auto* props = reg.tryGet<db::Stack>(stack);
  if (props == nullptr || !reg.allOf<scene::Children>(stack)) return false;
  // From here on every path returns true, whether or not the order changes: the stack, not the
  // drag, decides where the page lies.
  if (props->axis == types::StackAxis::Depth) return true;
  const auto* frame = reg.tryGet<db::DesignBlockFrame>(page);
  if (frame == nullptr) return true;
  const std::vector<ecs::Entity> pages = collectPageChildren(entities, stack);
  const auto index = getStackReorderIndex(pages, page, {frame->dimensions.x, frame->dimensions.y}, props->axis, delta,
                                          props->spacing);
  if (!index) return true;
  const auto [to, from] = *index;
  // The target is passed as a page, not an index, because the stack may have other children
  // between its pages. In A, B, C, moving A from 0 to 1 puts it after B; moving C from 2 to 0 puts
  // it before A.
  moveChildNextTo(entities, stack, page, pages[static_cast<std::size_t>(to)], from < to);
  return true;
}

}  // namespace qor::editor
