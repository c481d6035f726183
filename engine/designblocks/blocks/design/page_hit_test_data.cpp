// What area of a page answers to the pointer: the page grown by the part of
// its stroke outside it, its bleed while its margins show, and the areas of
// its title, which are no hit on the page itself.
#include <cstddef>
#include <memory>

#include <glm/vec4.hpp>
#include <utility>

#include "engine/designblocks/blocks/design/page_block.h"
#include "engine/designblocks/base/child_hit_test_data.h"
#include "engine/designblocks/base/hit_test_data_builder.h"
#include "engine/entities/entities_service.h"
#include "engine/gfx/core/path.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/laid_out_text_bounds.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/shape_outline.h"
#include "engine/model/hittest/hittest_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/types/appearance.h"

namespace qor::designblocks {

namespace {

// How far the stroke reaches outside the page.
float strokeOutset(const types::Stroke& stroke) {
  const bool invisible = stroke.color.colorSpace == types::ColorSpace::sRGB && stroke.color.components.w == 0.0f;
  if (!stroke.enabled || !(stroke.width > 0.0f) || invisible) return 0.0f;
  switch (types::drawnPosition(stroke)) {
    case types::StrokePosition::Center: return stroke.width / 2.0f;
    case types::StrokePosition::Outer: return stroke.width;
    default: return 0.0f;
  }
}

// The rectangle from `transform` applied to (left, top) to it applied to
// (right, bottom), which the pointer takes as no hit on the page.
hittest::HitTestArea titleArea(const glm::mat4& transform, float left, float top, float right, float bottom) {
  const glm::vec4 from = transform * glm::vec4(left, top, 0.0f, 1.0f);
  const glm::vec4 to = transform * glm::vec4(right, bottom, 0.0f, 1.0f);
  hittest::HitTestArea area{from.x, from.y, to.x, to.y};
  area.excluded = true;
  return area;
}

}  // namespace

void PageBlock::updateHitTestData(SceneEntitiesService& entities, DesignBlocksRegistry& registry, Entity page) const {
  auto& reg = entities.registry;
  const auto* frame = std::as_const(reg).tryGet<DesignBlockFrame>(page);
  if (frame == nullptr) return;
  const float w = frame->dimensions.x;
  const float h = frame->dimensions.y;
  const Page& props = reg.get<Page>(page);
  const float o = strokeOutset(reg.get<types::Stroke>(page));

  hittest::HitTestData data;
  std::size_t count = 0;
  data.areas[count++] = hittest::growToMinimumSizeOnScreen(entities, page, hittest::HitTestArea{-o, -o, w + o, h + o});
  if (props.marginEnabled) {
    const glm::vec4& m = props.margin;  // left, top, right, bottom
    data.areas[count++] = hittest::HitTestArea{-m.x, -m.y, w + m.z, h + m.w};
  }
  hittest::visitChildHitTestData(
      entities, registry, page, "//velmar.qor/text", [&](Entity child, const hittest::HitTestData& title) {
        if (!reg.allOf<TitleTag>(child)) return;
        const auto* local = std::as_const(reg).tryGet<scene::LocalToParent>(child);
        const glm::mat4 transform = local != nullptr ? local->value : glm::mat4(1.0f);
        // The title's text, down into the page.
        if (const auto* text = std::as_const(reg).tryGet<LaidOutTextBounds>(child); text != nullptr) {
          if (count < hittest::kHitTestAreaCount) {
            data.areas[count++] = titleArea(transform, text->left, text->top, text->right, h);
          }
          return;
        }
        for (const hittest::HitTestArea& area : title.areas) {
          if (count >= hittest::kHitTestAreaCount) break;
          if (area.left == area.right && area.top == area.bottom) continue;
          data.areas[count++] = titleArea(transform, area.left, area.top, area.right, area.bottom);
        }
      });
  const auto* outline = std::as_const(reg).tryGet<CachedShapePath>(page);
  if (outline != nullptr && outline->path != nullptr && !outline->path->isRect()) {
    data.shapePath = std::make_shared<const gfx::Path>(*outline->path);
    data.rectsOnly = false;
  } else {
    data.rectsOnly = true;
  }
  data.showShapeOutline = true;
  reg.emplaceOrReplace<hittest::HitTestData>(page, std::move(data));
}

}  // namespace qor::designblocks
