/*
 * Searches for a block's font scale and hands the stored one to readers. automaticFontScale
 * compares the shaping request and frame with those of the last search and bisects only when they
 * differ. TextBlock::postLayout keeps the result as TextFontScale, or removes that component for a
 * scale of 1; textFontScaleOf and shapeTextAsDrawn read it, so they give the current scale only
 * after layout has run.
 */
#include "engine/designblocks/blocks/text/text_automatic_font_size.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/text/text_block_layout.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/layout/layout_components.h"

namespace qor::designblocks {

namespace {

bool isAuto(const layout::LayoutValue& value) { return value.unit == layout::LayoutUnit::Auto; }

// A line lies outside the frame: the lines together are taller than it.
bool overflowsHeight(const text::ShapedTextBlock& shaped, float height) {
  // The small margin keeps a rounding difference from counting as an overflow.
  return shaped.height > height + 0.0001f;
}

bool fits(const text::ShapedTextBlock& shaped, float width, float height) {
  if (overflowsHeight(shaped, height)) return false;
  for (const text::TextLine& line : shaped.lines) {
    if (line.bounds.width > width + 0.0001f) return false;
  }
  return true;
}

// The bisection of the block's font scale for the frame.
float searchFontScale(core::ServiceRegistry& services, ecs::Entity block, const Text& props, float width,
                      float height) {
  const TextShapingResult atOne = shapeTextBlock(services, block, true, width, height, 1.0f);
  if (atOne.shaped->lines.empty()) return 1.0f;
  float tallest = 0.0f;
  for (const text::TextLine& line : atOne.shaped->lines) tallest = std::max(tallest, line.bounds.height);
  // At this scale the tallest line alone fills the height: height 100 and a line of 20 give 5. A
  // maximum size of 60 at font size 24 then lowers it to 2.5.
  float hi = tallest > 0.0f ? height / tallest : 1.0f;
  if (props.maxAutomaticFontSize > 0.0f) hi = std::min(hi, props.maxAutomaticFontSize / props.fontSize);
  float lo = std::max(props.minAutomaticFontSize, 0.001f) / props.fontSize;
  if (overflowsHeight(*atOne.shaped, height)) hi = std::min(hi, 1.0f);
  const auto tolerance = float(0.1 / double(props.fontSize));
  for (int trial = 0; trial < kMaxFontScaleTrials && lo + tolerance < hi; ++trial) {
    const float middle = (lo + hi) * 0.5f;
    const TextShapingResult trialShape = shapeTextBlock(services, block, false, width, height, middle);
    if (fits(*trialShape.shaped, width, height)) {
      lo = middle;
    } else {
      hi = middle;
    }
  }
  // lo is the largest scale that passed, or the minimum if no trial did; the minimum itself is
  // never tried, so text may still overflow there. If the minimum lies above hi, the loop does not
  // run and the minimum wins.
  return std::isfinite(lo) && lo > 0.0f ? lo : 1.0f;
}

}  // namespace

float automaticFontScale(core::ServiceRegistry& services, ecs::Entity block, float width, float height) {
  auto& reg = services.get<entities::SceneEntitiesService>().registry;
  const auto* props = std::as_const(reg).tryGet<Text>(block);
  // Written as a negation so that a NaN font size is turned away too, before the search divides by
  // it.
  if (props == nullptr || !props->automaticFontSizeEnabled || !(props->fontSize > 0.0f)) return 1.0f;
  if (const auto* size = std::as_const(reg).tryGet<layout::Size>(block); size != nullptr && (isAuto(size->width) || isAuto(size->height))) {
    return 1.0f;
  }
  // The request is built at scale 1, so the scale found does not change its own key.
  text::TextShapeCacheKey key{buildTextShapingRequest(services, block, 1.0f, true), std::int32_t(ecs::toIntegral(block)),
                              width, height, true, props->minAutomaticFontSize, props->maxAutomaticFontSize};
  if (const auto* last = std::as_const(reg).tryGet<TextFontScaleSearch>(block); last != nullptr && last->key == key) return last->scale;
  const float scale = searchFontScale(services, block, *props, width, height);
  reg.emplaceOrReplace<TextFontScaleSearch>(block, TextFontScaleSearch{std::move(key), scale});
  return scale;
}

float textFontScaleOf(core::ServiceRegistry& services, ecs::Entity block) {
  const auto& reg = services.get<entities::SceneEntitiesService>().registry;
  const auto* scale = std::as_const(reg).tryGet<TextFontScale>(block);
  return scale != nullptr ? scale->scale : 1.0f;
}

std::shared_ptr<const text::ShapedTextBlock> shapeTextAsDrawn(core::ServiceRegistry& services, ecs::Entity block) {
  const auto& reg = services.get<entities::SceneEntitiesService>().registry;
  const auto* frame = std::as_const(reg).tryGet<DesignBlockFrame>(block);
  if (frame == nullptr || !reg.allOf<Text>(block) || services.getService<text::ITextService>() == nullptr) return nullptr;
  return shapeTextBlock(services, block, true, frame->dimensions.x, frame->dimensions.y, textFontScaleOf(services, block))
      .shaped;
}

}  // namespace qor::designblocks
