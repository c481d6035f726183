#include "engine/designblocks/blocks/design/page_placement.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "engine/designblocks/blocks/decorations/page_margins.h"
#include "engine/designblocks/blocks/design/page_placement_obstacles.h"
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
  const auto* props = std::as_const(reg).tryGet<Page>(page);
  if (props == nullptr) return 0.0f;
  std::optional<glm::vec2> size;
  if (const auto* layoutSize = std::as_const(reg).tryGet<layout::Size>(page)) {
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

namespace {

// The room a page of the scene takes, when it stands in the way of pages
// taking their places: a page with a fixed position and size.
std::optional<PagePlacementRect> obstacleOf(const ecs::Registry& reg, Entity child) {
  if (!reg.valid(child) || !reg.allOf<PageTag>(child)) return std::nullopt;
  if (reg.allOf<NeedsFreeLayoutAutoPositionTag>(child)) return std::nullopt;
  const auto* position = std::as_const(reg).tryGet<layout::Position>(child);
  const auto* size = std::as_const(reg).tryGet<layout::Size>(child);
  if (position == nullptr || size == nullptr) return std::nullopt;
  if (!isFixed(position->left) || !isFixed(position->top) || !isFixed(size->width) || !isFixed(size->height)) {
    return std::nullopt;
  }
  const float outset = placementOutset(reg, child);
  return PagePlacementRect{position->left.value - outset, position->top.value - outset,
                           size->width.value + 2.0f * outset, size->height.value + 2.0f * outset, child};
}

// The waiting pages of one scene taking their places, in the order of its
// children: the pages in their way are collected once, when the first of
// them is placed, and each placed page joins them.
class PlacementRun {
 public:
  PlacementRun(SceneEntitiesService& entities, Entity scene) : entities_(entities), scene_(scene) {}

  // Places `page`, the child at place `order` of the scene.
  void place(Entity page, std::size_t order);

 private:
  // Made when the first page is placed, leaving that page out.
  PagePlacementObstacles& obstacles(Entity placing);

  SceneEntitiesService& entities_;
  Entity scene_;
  std::optional<PagePlacementObstacles> obstacles_;
};

PagePlacementObstacles& PlacementRun::obstacles(Entity placing) {
  if (obstacles_) return *obstacles_;
  auto& reg = entities_.registry;
  // The camera's position is where the page nearest to it is looked for.
  std::optional<glm::vec2> cameraPoint;
  const Entity camera = DesignBlockUtils::findCameraOfScene(entities_, scene_);
  if (const auto* position = reg.valid(camera) ? reg.tryGet<layout::Position>(camera) : nullptr) {
    cameraPoint = glm::vec2{fixedOrZero(position->left), fixedOrZero(position->top)};
  }
  obstacles_.emplace(cameraPoint);
  if (const auto* children = std::as_const(reg).tryGet<scene::Children>(scene_)) {
    for (std::size_t i = 0; i < children->value.size(); ++i) {
      if (children->value[i] == placing) continue;
      if (const auto rect = obstacleOf(reg, children->value[i])) obstacles_->add(*rect, i);
    }
  }
  return *obstacles_;
}

void PlacementRun::place(Entity page, std::size_t order) {
  auto& reg = entities_.registry;
  const Entity referencePage = reg.get<NeedsFreeLayoutAutoPositionTag>(page).referencePage;
  reg.remove<NeedsFreeLayoutAutoPositionTag>(page);

  const auto* sceneProps = reg.valid(scene_) ? reg.tryGet<SceneProps>(scene_) : nullptr;
  if (sceneProps == nullptr || sceneProps->layout != types::SceneLayout::Free) return;
  const float gap = pagePlacementGap(sceneProps->designUnit, sceneProps->dpi);
  PagePlacementObstacles& rects = obstacles(page);

  Entity anchor = ecs::nullEntity;
  if (reg.valid(referencePage) && reg.allOf<PageTag, layout::Position, layout::Size>(referencePage)) {
    anchor = referencePage;
  } else if (!rects.empty()) {
    const PagePlacementRect* nearest = rects.nearest();
    anchor = nearest != nullptr ? nearest->page : rects.last().page;
  }

  float outset = placementOutset(reg, page);
  if (outset == 0.0f && anchor != ecs::nullEntity) outset = placementOutset(reg, anchor);

  glm::vec2 outer{2.0f * outset, 2.0f * outset};
  if (const auto* size = std::as_const(reg).tryGet<layout::Size>(page)) {
    outer = {fixedOrZero(size->width) + 2.0f * outset, fixedOrZero(size->height) + 2.0f * outset};
  }

  glm::vec2 start{0.0f, 0.0f};
  if (anchor != ecs::nullEntity) {
    const auto* anchorPosition = std::as_const(reg).tryGet<layout::Position>(anchor);
    const auto* anchorSize = std::as_const(reg).tryGet<layout::Size>(anchor);
    if (anchorPosition != nullptr && anchorSize != nullptr) {
      start.x = anchorPosition->left.value + anchorSize->width.value + placementOutset(reg, anchor) + gap + outset;
      start.y = anchorPosition->top.value;
    }
  }
  glm::vec2 placed = rects.resolve(start, outset, outer, gap);
  placed = {finiteOrZero(placed.x), finiteOrZero(placed.y)};
  reg.emplaceOrReplace<layout::Position>(page, layout::Position(placed.x, placed.y));
  // Placed, the page stands in the way of the pages placed after it.
  if (const auto rect = obstacleOf(reg, page)) rects.add(*rect, order);
}

}  // namespace

void placeNewPage(SceneEntitiesService& entities, Entity page) {
  auto& reg = entities.registry;
  const auto* parent = std::as_const(reg).tryGet<scene::Parent>(page);
  if (parent == nullptr || !reg.valid(parent->value)) {
    reg.remove<NeedsFreeLayoutAutoPositionTag>(page);
    return;
  }
  // The pages of the scene that wait for their places take them in the
  // order of the scene's children, whichever of them is updated first.
  std::vector<std::pair<Entity, std::size_t>> waiting;
  bool listed = false;
  if (const auto* children = std::as_const(reg).tryGet<scene::Children>(parent->value)) {
    for (std::size_t i = 0; i < children->value.size(); ++i) {
      const Entity child = children->value[i];
      if (reg.valid(child) && reg.allOf<PageTag, NeedsFreeLayoutAutoPositionTag>(child)) {
        waiting.emplace_back(child, i);
        listed = listed || child == page;
      }
    }
  }
  // A page its parent does not list stands in no one's way once placed.
  if (!listed) waiting = {{page, std::numeric_limits<std::size_t>::max()}};
  PlacementRun run(entities, parent->value);
  for (const auto& [next, order] : waiting) run.place(next, order);
}

}  // namespace qor::designblocks
