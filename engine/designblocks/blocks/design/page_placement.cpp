#include "engine/designblocks/blocks/design/page_placement.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "engine/designblocks/blocks/decorations/page_margins.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"

namespace qor::designblocks {

namespace {

float finiteOrZero(float value) { return std::isfinite(value) ? value : 0.0f; }

// A length in a layout value counts only when it is a fixed design-unit
// length.
float fixedOrZero(const layout::LayoutValue& value) {
  return value.unit == layout::LayoutUnit::DesignUnit ? finiteOrZero(value.value) : 0.0f;
}

bool isFixed(const layout::LayoutValue& value) { return value.unit == layout::LayoutUnit::DesignUnit; }

// The margin outset of a page for placement: from its layout size, where
// each half side counts only as a fixed length.
float placementOutset(const ecs::Registry& reg, Entity page) {
  const auto* props = reg.tryGet<Page>(page);
  if (props == nullptr) return 0.0f;
  std::optional<glm::vec2> size;
  if (const auto* layoutSize = reg.tryGet<layout::Size>(page)) {
    size = glm::vec2(fixedOrZero(layoutSize->width), fixedOrZero(layoutSize->height));
  }
  return pageMarginOutset(*props, size);
}

}  // namespace

float pagePlacementGap(types::DesignUnit unit, float dpi) {
  const float resolution = usableDpi(dpi);
  switch (unit) {
    case types::DesignUnit::Inch:
      return 40.0f / resolution;
    case types::DesignUnit::Millimeter:
      return 40.0f / resolution * 25.4f;
    case types::DesignUnit::Pixel:
      break;
  }
  return 40.0f;
}

const PagePlacementRect* nearestPlacementRect(std::span<const PagePlacementRect> rects, glm::vec2 point) {
  const PagePlacementRect* nearest = nullptr;
  float best = std::numeric_limits<float>::max();
  for (const auto& rect : rects) {
    const glm::vec2 centre{rect.x + rect.w / 2.0f, rect.y + rect.h / 2.0f};
    const glm::vec2 d = centre - point;
    const float distance = d.x * d.x + d.y * d.y;
    if (distance < best) {
      best = distance;
      nearest = &rect;
    }
  }
  // Only non-finite distances: the first rectangle.
  if (nearest == nullptr && !rects.empty()) nearest = &rects.front();
  return nearest;
}

glm::vec2 resolvePagePlacement(glm::vec2 start, float outset, glm::vec2 outerSize, float gap,
                               std::span<const PagePlacementRect> rects) {
  glm::vec2 position = start;
  bool moved = !rects.empty();
  while (moved) {
    moved = false;
    for (const auto& r : rects) {
      const float left = position.x - outset;
      const float top = position.y - outset;
      if (left < r.x + r.w && r.x < left + outerSize.x && r.y + r.h > top && top + outerSize.y > r.y) {
        const float next = r.x + r.w + gap + outset;
        // Every move goes strictly right, so the passes end; a move that
        // rounding would leave in place counts as none.
        if (next > position.x) {
          position.x = next;
          moved = true;
        }
      }
    }
  }
  return position;
}

namespace {

// Places one page waiting for its place. The pages still waiting have no
// place yet and stand in no one's way.
void placeWaitingPage(SceneEntitiesService& entities, Entity page) {
  auto& reg = entities.registry;
  const Entity referencePage = reg.get<NeedsFreeLayoutAutoPositionTag>(page).referencePage;
  reg.remove<NeedsFreeLayoutAutoPositionTag>(page);

  const auto* parent = reg.tryGet<scene::Parent>(page);
  if (parent == nullptr || !reg.valid(parent->value)) return;
  const Entity scene = parent->value;
  const auto* sceneProps = reg.tryGet<SceneProps>(scene);
  if (sceneProps == nullptr || sceneProps->layout != types::SceneLayout::Free) return;
  const float gap = pagePlacementGap(sceneProps->designUnit, sceneProps->dpi);

  std::vector<PagePlacementRect> rects;
  if (const auto* children = reg.tryGet<scene::Children>(scene)) {
    for (const Entity child : children->value) {
      if (child == page || !reg.valid(child) || !reg.allOf<PageTag>(child)) continue;
      if (reg.allOf<NeedsFreeLayoutAutoPositionTag>(child)) continue;
      const auto* position = reg.tryGet<layout::Position>(child);
      const auto* size = reg.tryGet<layout::Size>(child);
      if (position == nullptr || size == nullptr) continue;
      if (!isFixed(position->left) || !isFixed(position->top) || !isFixed(size->width) || !isFixed(size->height)) {
        continue;
      }
      const float outset = placementOutset(reg, child);
      rects.push_back({position->left.value - outset, position->top.value - outset, size->width.value + 2.0f * outset,
                       size->height.value + 2.0f * outset, child});
    }
  }

  Entity anchor = ecs::nullEntity;
  if (reg.valid(referencePage) && reg.allOf<PageTag, layout::Position, layout::Size>(referencePage)) {
    anchor = referencePage;
  } else if (!rects.empty()) {
    const Entity camera = DesignBlockUtils::findCameraOfScene(entities, scene);
    const auto* cameraPosition = reg.valid(camera) ? reg.tryGet<layout::Position>(camera) : nullptr;
    if (cameraPosition != nullptr) {
      const glm::vec2 target{fixedOrZero(cameraPosition->left), fixedOrZero(cameraPosition->top)};
      anchor = nearestPlacementRect(rects, target)->page;
    } else {
      anchor = rects.back().page;
    }
  }

  float outset = placementOutset(reg, page);
  if (outset == 0.0f && anchor != ecs::nullEntity) outset = placementOutset(reg, anchor);

  glm::vec2 outer{2.0f * outset, 2.0f * outset};
  if (const auto* size = reg.tryGet<layout::Size>(page)) {
    outer = {fixedOrZero(size->width) + 2.0f * outset, fixedOrZero(size->height) + 2.0f * outset};
  }

  glm::vec2 start{0.0f, 0.0f};
  if (anchor != ecs::nullEntity) {
    const auto* anchorPosition = reg.tryGet<layout::Position>(anchor);
    const auto* anchorSize = reg.tryGet<layout::Size>(anchor);
    if (anchorPosition != nullptr && anchorSize != nullptr) {
      start.x = anchorPosition->left.value + anchorSize->width.value + placementOutset(reg, anchor) + gap + outset;
      start.y = anchorPosition->top.value;
    }
  }
  glm::vec2 placed = resolvePagePlacement(start, outset, outer, gap, rects);
  placed = {finiteOrZero(placed.x), finiteOrZero(placed.y)};
  reg.emplaceOrReplace<layout::Position>(page, layout::Position(placed.x, placed.y));
}

}  // namespace

void placeNewPage(SceneEntitiesService& entities, Entity page) {
  auto& reg = entities.registry;
  // The pages of the scene that wait for their places take them in the
  // order of the scene's children, whichever of them is updated first.
  std::vector<Entity> waiting;
  const auto* parent = reg.tryGet<scene::Parent>(page);
  const bool attached = parent != nullptr && reg.valid(parent->value);
  if (const auto* children = attached ? reg.tryGet<scene::Children>(parent->value) : nullptr) {
    for (const Entity child : children->value) {
      if (reg.valid(child) && reg.allOf<PageTag, NeedsFreeLayoutAutoPositionTag>(child)) waiting.push_back(child);
    }
  }
  if (std::find(waiting.begin(), waiting.end(), page) == waiting.end()) waiting = {page};
  for (const Entity next : waiting) placeWaitingPage(entities, next);
}

}  // namespace qor::designblocks
