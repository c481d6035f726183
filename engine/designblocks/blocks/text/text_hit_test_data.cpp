// What area of a text block answers to the pointer.
#include <cfloat>
#include <cmath>
#include <memory>
#include <utility>

#include "engine/designblocks/blocks/text/text_block.h"
#include "engine/designblocks/blocks/text/text_on_path_components.h"
#include "engine/designblocks/base/hit_test_data_builder.h"
#include "engine/entities/entities_service.h"
#include "engine/gfx/core/path.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/laid_out_text_bounds.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/hittest/hittest_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"

namespace qor::designblocks {

namespace {

// Only C-locale white space, or nothing.
bool isBlankText(const std::string& text) { return text.find_first_not_of(" \t\n\v\f\r") == std::string::npos; }

}  // namespace

// The order of the cases is their priority: unresolved text, text on a path, whole frame,
// background, laid-out text. Because the path case comes before the selection test, selected text
// on a path still answers with its contours and not with its frame.
void TextBlock::updateHitTestData(SceneEntitiesService& entities, DesignBlocksRegistry& /*registry*/,
                                  Entity block) const {
  auto& reg = entities.registry;
  const auto* resolved = std::as_const(reg).tryGet<ResolvedTextData>(block);
  if (resolved == nullptr) {
    // Never resolved: nothing of it can be hit yet.
    hittest::HitTestData& data = reg.getOrEmplace<hittest::HitTestData>(block);
    data.areas.fill(hittest::HitTestArea{});
    // The areas were written straight through the reference, which notifies nobody; the patch is
    // what signals the update.
    reg.patch<hittest::HitTestData>(block);
    return;
  }
  const auto* text = std::as_const(reg).tryGet<Text>(block);
  if (text != nullptr && text->baselinePath.has_value()) {
    // Starts from default data, so blank text or missing contours also replace whatever area and
    // shape an earlier update left on the block.
    hittest::HitTestData data;
    const auto* contours = std::as_const(reg).tryGet<TextOnPathContours>(block);
    if (!isBlankText(resolved->text) && contours != nullptr && !contours->path.isEmpty()) {
      // The hit data holds its own path object, so it does not point into the contours component,
      // which may be replaced or removed.
      data.shapePath = std::make_shared<const gfx::Path>(contours->path);
      const gfx::Rect bounds = contours->path.bounds();
      data.areas[0] = hittest::HitTestArea{bounds.left, bounds.top, bounds.right, bounds.bottom};
      data.showShapeOutline = false;
      data.fillVisible = true;
    }
    reg.emplaceOrReplace<hittest::HitTestData>(block, std::move(data));
    return;
  }
  const auto* bounds = std::as_const(reg).tryGet<LaidOutTextBounds>(block);
  const auto* frame = std::as_const(reg).tryGet<DesignBlockFrame>(block);
  // A selected block, a blank one or one not laid out yet answers with its
  // whole frame: a selected block can be grabbed anywhere inside it.
  if (reg.allOf<selection::SelectedTag>(block) || isBlankText(resolved->text) || bounds == nullptr ||
      frame == nullptr) {
    hittest::generateHitTestData(entities, block, nullptr, false, false);
    return;
  }
  const auto* background = std::as_const(reg).tryGet<types::BackgroundColor>(block);
  if (background != nullptr && background->enabled && types::isVisibleColor(background->color)) {
    // The absolute value makes negative padding count as well: it shrinks the box, so the frame
    // would be the wrong area for it.
    const bool padded = std::fabs(background->paddingLeft) >= FLT_EPSILON ||
                        std::fabs(background->paddingTop) >= FLT_EPSILON ||
                        std::fabs(background->paddingRight) >= FLT_EPSILON ||
                        std::fabs(background->paddingBottom) >= FLT_EPSILON;
    if (background->cornerRadius == 0.0f && !padded) {
      // The background covers the frame.
      hittest::generateHitTestData(entities, block, nullptr, false, false);
      return;
    }
    // The padding moves each side outwards from the frame, whose origin is (0, 0). A frame of 200
    // by 50 with a padding of 10 on each side gives left -10, top -10, right 210, bottom 60.
    const gfx::Rect rect{-background->paddingLeft, -background->paddingTop,
                         frame->dimensions.x + background->paddingRight,
                         frame->dimensions.y + background->paddingBottom};
    auto shape = std::make_shared<gfx::Path>();
    // A box that is only padded, with a radius of 0, stays a plain rectangle.
    if (background->cornerRadius != 0.0f) {
      shape->addRoundRect(rect, background->cornerRadius, background->cornerRadius);
    } else {
      shape->addRect(rect);
    }
    hittest::generateHitTestData(entities, block, std::move(shape), true, false);
    return;
  }
  // No background: the laid-out text answers.
  auto shape = std::make_shared<gfx::Path>();
  // One rectangle around the whole laid-out text, so gaps between glyphs and lines inside it
  // belong to the shape too, while the empty rest of the frame does not.
  shape->addRect(gfx::Rect{bounds->left, bounds->top, bounds->right, bounds->bottom});
  hittest::generateHitTestData(entities, block, std::move(shape), false, false);
}

}  // namespace qor::designblocks
