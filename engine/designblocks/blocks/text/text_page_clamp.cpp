/*
 * Limits the width of automatic-width text during editing in two steps: clampTextMeasureWidth
 * supplies the wrap width while measuring, and clampTextFrameToPage corrects a frame that still
 * crosses a page edge after layout. Both store their limit in the block's TextClampedMaxWidth. Its
 * `clamped` flag is true while the limit belongs to the running edit and false once a measure has
 * seen the block outside an edit, which is how the next edit recognises a leftover and drops it.
 */
#include "engine/designblocks/blocks/text/text_page_clamp.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/text/text_block_layout.h"
#include "engine/designblocks/base/world_transform.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/settings/settings_access.h"

namespace qor::designblocks {

namespace {

bool hasAutoWidth(const ecs::Registry& reg, ecs::Entity block) {
  const auto* size = std::as_const(reg).tryGet<layout::Size>(block);
  return size != nullptr && size->width.unit == layout::LayoutUnit::Auto;
}

const DesignBlockFrame* pageFrameOf(const entities::SceneEntitiesService& entities, ecs::Entity block) {
  const ecs::Entity page = findPageOfTextBlock(entities, block);
  return page == ecs::nullEntity ? nullptr : entities.registry.tryGet<DesignBlockFrame>(page);
}

}  // namespace

ecs::Entity findPageOfTextBlock(const entities::SceneEntitiesService& entities, ecs::Entity block) {
  const auto& reg = entities.registry;
  // A walk up a broken (cyclic) tree ends after as many steps as there are
  // entities.
  for (std::size_t steps = reg.alive() + 1; steps > 0 && reg.valid(block); --steps) {
    if (reg.allOf<PageTag>(block)) return block;
    // A PageRef that names the block itself is passed over, since following it would lead nowhere;
    // the walk then goes on by the parent. The target of another PageRef is tested for PageTag in
    // the next round.
    if (const auto* ref = std::as_const(reg).tryGet<PageRef>(block); ref != nullptr && ref->value != block) {
      block = ref->value;
      continue;
    }
    const auto* parent = std::as_const(reg).tryGet<scene::Parent>(block);
    if (parent == nullptr) break;
    block = parent->value;
  }
  return ecs::nullEntity;
}

bool textPageClampEnabled(core::ServiceRegistry& services) {
  auto* main = services.getService<entities::MainEntitiesService>();
  return main != nullptr && settings::getSettings(main->registry).features.clampTextBlockWidthToPageDimensionsDuringEditing;
}

float clampTextMeasureWidth(core::ServiceRegistry& services, ecs::Entity block, float width) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  auto& reg = entities.registry;
  if (!hasAutoWidth(reg, block) || !textPageClampEnabled(services)) return width;
  const auto* kept = std::as_const(reg).tryGet<TextClampedMaxWidth>(block);
  if (!reg.allOf<editor::TextIsBeingEditedTag>(block)) {
    if (kept == nullptr) return width;
    // The first measure after the edit clears the flag; later ones find it cleared and patch
    // nothing. The kept width then replaces the `width` passed in.
    if (kept->clamped) reg.patch<TextClampedMaxWidth>(block, [](TextClampedMaxWidth& c) { c.clamped = false; });
    return std::min(reg.get<TextClampedMaxWidth>(block).width, kUnboundedTextSide);
  }
  if (kept != nullptr && !kept->clamped) {
    reg.remove<TextClampedMaxWidth>(block);
    return width;
  }
  const auto* frame = std::as_const(reg).tryGet<DesignBlockFrame>(block);
  const auto* page = pageFrameOf(entities, block);
  const auto* text = std::as_const(reg).tryGet<Text>(block);
  if (frame == nullptr || page == nullptr || text == nullptr) return width;
  const float x = frame->origin.x;
  const float fw = frame->dimensions.x;
  const float pw = page->dimensions.x;
  const float f = horizontalAlignmentFactor(text->horizontalAlignment);
  // The room depends on the alignment. On a page 1000 wide, a block at x 700 with width 200 has
  // 1000 - 700 = 300 at factor 0 and 700 + 200 = 900 at factor 1; in between, its centre at 800
  // leaves twice the smaller of 200 and 800, so 400.
  float available = 0.0f;
  if (f <= 0.0f) {
    available = pw - x;
  } else if (f >= 1.0f) {
    available = x + fw;
  } else {
    const float centre = x + fw / 2.0f;
    available = 2.0f * std::min(pw - centre, centre);
  }
  // The first limit needs a frame that has reached the edge. Once one is kept it is renewed even
  // if wrapping made the frame narrower, or the text could switch between wrapped and unwrapped
  // from one measure to the next. No room, or NaN, leaves `width` alone.
  if (!(available > 0.0f) || !(kept != nullptr || fw >= available)) return width;
  reg.emplaceOrReplace<TextClampedMaxWidth>(block, TextClampedMaxWidth{available, true});
  return available;
}

bool clampTextFrameToPage(core::ServiceRegistry& services, ecs::Entity block) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  auto& reg = entities.registry;
  if (!hasAutoWidth(reg, block) || !reg.allOf<editor::TextIsBeingEditedTag>(block) ||
      !textPageClampEnabled(services)) {
    return false;
  }
  const auto* page = pageFrameOf(entities, block);
  const auto* frame = std::as_const(reg).tryGet<DesignBlockFrame>(block);
  const auto* size = std::as_const(reg).tryGet<layout::Size>(block);
  if (page == nullptr || frame == nullptr || size == nullptr) return false;
  const float x = frame->origin.x;
  const float fw = frame->dimensions.x;
  const float pw = page->dimensions.x;
  if (!(x < 0.0f || x + fw > pw)) return false;
  const float left = std::max(x, 0.0f);
  // On a page 1000 wide, x -50 and width 300 give left 0 and width 250. A block wholly beyond the
  // edge, say at x 1100, gives a negative width and is left where it is.
  const float width = std::min(x + fw, pw) - left;
  if (!(width > 0.0f)) return false;
  reg.emplaceOrReplace<TextClampedMaxWidth>(block, TextClampedMaxWidth{width, true});
  const bool autoHeight = size->height.unit == layout::LayoutUnit::Auto;
  const float fh = frame->dimensions.y;
  const float trialHeight = autoHeight ? kUnboundedTextSide : fh;
  // Narrower text may need more lines, so an automatic height is found by shaping without a height
  // bound first; a fixed height stays.
  const float height = autoHeight ? shapeTextBlock(services, block, true, width, trialHeight).shaped->height : fh;
  shapeTextBlock(services, block, true, width, height);
  reg.patch<DesignBlockFrame>(block, [&](DesignBlockFrame& f) {
    f.origin.x = left;
    f.dimensions.x = width;
    f.dimensions.y = height;
  });
  // Comes after the patch, since the origin may have moved.
  scene::updateLocalToWorld(block, entities);
  return true;
}

}  // namespace qor::designblocks
