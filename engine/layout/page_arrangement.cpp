/*
 * Moves the pages directly under a root after some of them were resized. The caller records the
 * page sizes before the resize and hands them back afterwards; the arrangement then compares the
 * number of resized pages with the number of pages. If some kept their size, pages are only pushed
 * apart where they crowd each other, otherwise all are laid out again as one row or column behind
 * the first page. Both ways work on a copied list of rectangles and write each new position to the
 * scene and to the copy, so that the next page is measured against its moved predecessor.
 */
#include "engine/layout/page_arrangement.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/designblocks/actions/position_setters.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/types/component_values.h"

namespace qor::layout {

namespace {

bool inDesignUnits(const LayoutValue& a, const LayoutValue& b) {
  return a.unit == LayoutUnit::DesignUnit && b.unit == LayoutUnit::DesignUnit;
}

// Null means the page has no recorded size; callers then fall back to the default gap or to a
// factor of 1. The pointer leads into `sizes`.
const InitialPageSize* initialOf(const std::vector<InitialPageSize>& sizes, ecs::Entity block) {
  for (const auto& entry : sizes) {
    if (entry.block == block) return &entry;
  }
  return nullptr;
}

// Within one percent counts as unchanged: 800 to 806 (1.0075) does not count, 800 to 810 (1.0125)
// does.
bool changed(float ratio) { return std::fabs(ratio - 1.0f) > 0.01f; }

void sortBy(std::vector<PageRect>& rects, float PageRect::*key) {
  std::sort(rects.begin(), rects.end(), [key](const PageRect& a, const PageRect& b) { return a.*key < b.*key; });
}

// Pushes overlapping pages apart along the axis (0: x, 1: y) in which the
// pages are spread.
void separate(entities::SceneEntitiesService& scene, std::vector<PageRect> rects, float gap) {
  if (rects.size() < 2) return;
  float minLeft = rects[0].left, maxLeft = rects[0].left, minTop = rects[0].top, maxTop = rects[0].top;
  for (const auto& r : rects) {
    minLeft = std::min(minLeft, r.left);
    maxLeft = std::max(maxLeft, r.left);
    minTop = std::min(minTop, r.top);
    maxTop = std::max(maxTop, r.top);
  }
  // The axis with the wider spread of page origins wins, and a tie counts as a row.
  const bool horizontal = (maxLeft - minLeft) >= (maxTop - minTop);
  sortBy(rects, horizontal ? &PageRect::left : &PageRect::top);
  for (std::size_t i = 1; i < rects.size(); ++i) {
    const PageRect& prev = rects[i - 1];
    PageRect& cur = rects[i];
    if (horizontal) {
      // Pages push each other only if they share some extent on the other axis; edges that merely
      // touch give 0 and leave the page alone.
      const float overlap = std::min(prev.top + prev.height, cur.top + cur.height) - std::max(prev.top, cur.top);
      const float x = prev.left + prev.width + gap;
      // The gap is enforced too, not just the overlap: with a page at 0 of width 100 and a gap of
      // 40, a page at 110 moves to 140. A page already further away stays, so pages never move
      // back.
      if (overlap > 0.0f && x > cur.left) {
        cur.left = x;
        setPositionX(scene, cur.block, x);
      }
    } else {
      const float overlap = std::min(prev.left + prev.width, cur.left + cur.width) - std::max(prev.left, cur.left);
      const float y = prev.top + prev.height + gap;
      if (overlap > 0.0f && y > cur.top) {
        cur.top = y;
        setPositionY(scene, cur.block, y);
      }
    }
  }
}

// Counts consecutive pairs whose initial offsets differ by more than half
// the predecessor's initial extent along one axis.
int countSteps(std::vector<PageRect> rects, const std::vector<InitialPageSize>& sizes, bool horizontal) {
  // Without recorded sizes both axes count 0 steps, which makes the caller choose a column.
  if (sizes.empty()) return 0;
  sortBy(rects, horizontal ? &PageRect::initialLeft : &PageRect::initialTop);
  int steps = 0;
  for (std::size_t i = 1; i < rects.size(); ++i) {
    const auto* e = initialOf(sizes, rects[i - 1].block);
    if (e == nullptr) continue;
    const float prevStart = horizontal ? rects[i - 1].initialLeft : rects[i - 1].initialTop;
    const float curStart = horizontal ? rects[i].initialLeft : rects[i].initialTop;
    // After a page 800 wide at 0, one at 840 is a step since 840 > 400, while one at 10 belongs to
    // the same column.
    if (curStart > prevStart + (horizontal ? e->width : e->height) / 2.0f) ++steps;
  }
  return steps;
}

void reflow(entities::SceneEntitiesService& scene, std::vector<PageRect> rects,
            const std::vector<InitialPageSize>& sizes, float defaultGap) {
  if (rects.size() < 2) return;
  int changedPages = 0;
  for (const auto& r : rects) {
    const auto* e = initialOf(sizes, r.block);
    if (e == nullptr) continue;
    // An initial extent of 0 is left out, as it gives no ratio to compare.
    if ((e->width > 0.0f && changed(r.width / e->width)) || (e->height > 0.0f && changed(r.height / e->height))) {
      ++changedPages;
    }
  }
  const bool several = !sizes.empty() && changedPages >= 2;
  const bool horizontal = countSteps(rects, sizes, true) > countSteps(rects, sizes, false);
  // Main axis: x for a horizontal re-flow; the cross axis is the other one.
  auto start = [horizontal](PageRect& r) -> float& { return horizontal ? r.left : r.top; };
  // Like `start`, this returns a reference, so assigning through it updates the rectangle itself.
  auto cross = [horizontal](PageRect& r) -> float& { return horizontal ? r.top : r.left; };
  auto extent = [horizontal](const PageRect& r) { return horizontal ? r.width : r.height; };
  auto crossExtent = [horizontal](const PageRect& r) { return horizontal ? r.height : r.width; };
  auto initialStart = [horizontal](const PageRect& r) { return horizontal ? r.initialLeft : r.initialTop; };
  auto initialCross = [horizontal](const PageRect& r) { return horizontal ? r.initialTop : r.initialLeft; };
  auto initialExtent = [horizontal](const InitialPageSize& e) { return horizontal ? e.width : e.height; };
  auto initialCrossExtent = [horizontal](const InitialPageSize& e) { return horizontal ? e.height : e.width; };
  auto setMain = [&](ecs::Entity block, float v) {
    horizontal ? setPositionX(scene, block, v) : setPositionY(scene, block, v);
  };
  auto setCross = [&](ecs::Entity block, float v) {
    horizontal ? setPositionY(scene, block, v) : setPositionX(scene, block, v);
  };

  sortBy(rects, horizontal ? &PageRect::initialLeft : &PageRect::initialTop);
  PageRect& first = rects[0];
  const auto* firstInitial = initialOf(sizes, first.block);
  // How much the first page grew across the main axis: in a row, a height going from 600 to 900
  // gives 1.5.
  float f = 1.0f;
  if (firstInitial != nullptr && initialCrossExtent(*firstInitial) > 0.0f) {
    f = crossExtent(first) / initialCrossExtent(*firstInitial);
  }
  const float crossRef = initialCross(first);
  // True if the first page kept its cross extent or at least two pages changed; offsets across the
  // axis then move only in the second case.
  const bool keep = std::fabs(f - 1.0f) <= 0.01f || several;
  for (std::size_t i = 1; i < rects.size(); ++i) {
    PageRect& prev = rects[i - 1];
    PageRect& cur = rects[i];
    const auto* ep = initialOf(sizes, prev.block);
    const auto* ec = initialOf(sizes, cur.block);
    float g = defaultGap;
    if (!sizes.empty() && ep != nullptr && ec != nullptr) {
      // The gap before the resize, negative where the two pages overlapped.
      const float g0 = initialStart(cur) - (initialStart(prev) + initialExtent(*ep));
      const float rp = initialExtent(*ep) > 0.0f ? extent(prev) / initialExtent(*ep) : 1.0f;
      const float rc = initialExtent(*ec) > 0.0f ? extent(cur) / initialExtent(*ec) : 1.0f;
      if (several) {
        // The gap scales with the page behind it, else with the one before it. With pages at 0 and
        // 840, both going from 800 to 400 wide, the gap of 40 becomes 20 and the second page
        // starts at 420.
        const float k = changed(rc) ? rc : (changed(rp) ? rp : 1.0f);
        g = std::max(0.0f, std::min(defaultGap, g0 * k));
      } else if (changed(rp) || changed(rc) || g0 < 0.0f) {
        // The old gap is kept but held between 0 and the default: with a default of 40, 100
        // becomes 40 and -20 becomes 0.
        g = std::max(0.0f, std::min(defaultGap, g0));
      } else {
        g = g0;
      }
    }
    // The first page is the anchor and is never written; shifts add up from page to page.
    start(cur) = start(prev) + extent(prev) + g;
    setMain(cur.block, start(cur));
    const float d = initialCross(cur) - crossRef;
    if (std::fabs(d) > 0.5f) {
      // If only one page changed, and it is the first, its neighbours follow just when their
      // offset exceeds half the larger cross extent.
      const bool move = keep ? several : std::fabs(d) > std::max(crossExtent(cur), crossExtent(first)) / 2.0f;
      if (move) {
        cross(cur) = crossRef + d * f;
        setCross(cur.block, cross(cur));
      }
    }
  }
}

}  // namespace

// Has to run before the resize, since the ratios taken later compare against these sizes.
std::vector<InitialPageSize> recordInitialPageSizes(const entities::SceneEntitiesService& scene, ecs::Entity root) {
  std::vector<InitialPageSize> out;
  const auto& registry = scene.registry;
  if (!registry.valid(root)) return out;
  const auto* children = std::as_const(registry).tryGet<scene::Children>(root);
  if (children == nullptr) return out;
  for (const ecs::Entity child : children->value) {
    if (!registry.valid(child) || !registry.allOf<designblocks::PageTag>(child)) continue;
    const auto* size = std::as_const(registry).tryGet<Size>(child);
    if (size == nullptr || !inDesignUnits(size->width, size->height)) continue;
    out.push_back({child, size->width.value, size->height.value});
  }
  return out;
}

std::vector<PageRect> collectPageRects(const entities::SceneEntitiesService& scene, ecs::Entity parent) {
  std::vector<PageRect> out;
  const auto& registry = scene.registry;
  if (!registry.valid(parent)) return out;
  const auto* children = std::as_const(registry).tryGet<scene::Children>(parent);
  if (children == nullptr) return out;
  for (const ecs::Entity child : children->value) {
    if (!registry.valid(child) || !registry.allOf<designblocks::PageTag>(child)) continue;
    const auto* position = std::as_const(registry).tryGet<Position>(child);
    const auto* size = std::as_const(registry).tryGet<Size>(child);
    if (position == nullptr || size == nullptr) continue;
    if (!inDesignUnits(position->left, position->top) || !inDesignUnits(size->width, size->height)) continue;
    // The position goes in twice: left and top advance during the arrangement, while the initial
    // pair keeps the place found here for sorting and measuring old gaps.
    out.push_back({position->left.value, position->top.value, size->width.value, size->height.value,
                   position->left.value, position->top.value, child});
  }
  return out;
}

float defaultPageGap(const entities::SceneEntitiesService& scene, ecs::Entity root) {
  const auto* props = scene.registry.valid(root) ? scene.registry.tryGet<designblocks::SceneProps>(root) : nullptr;
  // The negated comparison also catches a dpi that is not a number.
  if (props == nullptr || !(props->dpi > 0.0f) || !std::isfinite(props->dpi)) return 40.0f;
  switch (props->designUnit) {
    case types::DesignUnit::Inch:
      return 40.0f / props->dpi;
    case types::DesignUnit::Millimeter:
      // The gap is 40 pixels expressed in the design unit: at 300 dpi about 0.133 inches or 3.39
      // millimeters.
      return 40.0f / props->dpi * 25.4f;
    case types::DesignUnit::Pixel:
      break;
  }
  return 40.0f;
}

void arrangePagesAfterResize(entities::SceneEntitiesService& scene, ecs::Entity root,
                             const std::vector<ecs::Entity>& resizedBlocks,
                             const std::vector<InitialPageSize>& initialSizes) {
  const auto& registry = scene.registry;
  if (!registry.valid(root)) return;
  std::size_t resized = 0;
  for (const ecs::Entity b : resizedBlocks) {
    if (registry.valid(b) && registry.allOf<designblocks::PageTag>(b)) ++resized;
  }
  std::size_t pages = 0;
  const auto* children = std::as_const(registry).tryGet<scene::Children>(root);
  if (children != nullptr) {
    for (const ecs::Entity child : children->value) {
      if (registry.valid(child) && registry.allOf<designblocks::PageTag>(child)) ++pages;
    }
  }
  const float gap = defaultPageGap(scene, root);
  // Pages placed or sized in other units count here, though collectPageRects leaves them out and
  // they are not moved.
  if (resized < pages) {
    separate(scene, collectPageRects(scene, root), gap);
  } else if (children != nullptr) {
    reflow(scene, collectPageRects(scene, root), initialSizes, gap);
  }
}

}  // namespace qor::layout
