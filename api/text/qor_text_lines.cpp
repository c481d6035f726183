// The laid-out lines of a text block as the host reads them, the alignment
// that Auto resolves to, and the composition query of the text cursor.
#include <algorithm>
#include <array>
#include <glm/glm.hpp>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "api/qor.h"
#include "api/base/qor_helpers.h"
#include "api/base/qor_services.h"
#include "engine/commands/command.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/text/text_automatic_font_size.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/text/text_editing_components.h"
#include "engine/model/text/text_enums.h"
#include "engine/runtime/engine.h"
#include "engine/text/drawn_text_lines.h"
#include "engine/text/text_service.h"
#include "engine/types/enums.h"

namespace qor {

namespace {

using designblocks::Text;

Error notATextBlock(Block block) { return Error(ErrorId::BLOCK_NOT_A_TEXT_BLOCK, {{"block", block}}); }
// Also returned when the text cannot be shaped for want of a text service, because shapedText
// gives null in both cases.
Error notLaidOut(Block block) { return Error(ErrorId::BLOCK_ENTITY_NOT_LAID_OUT, {{"block", block}}); }

// The block's text as drawn in its frame (at the fitted size of an
// automatic font size); none before the block has a frame (it was never
// laid out) or without a text service.
std::shared_ptr<const text::ShapedTextBlock> shapedText(QOR& api, Block block) {
  return designblocks::shapeTextAsDrawn(servicesOf(api), toEntity(block));
}

bool isTextBlock(QOR& api, Block block) {
  const auto& registry = servicesOf(api).get<entities::SceneEntitiesService>().registry;
  // The entity is tested for validity first, and the short circuit keeps a dead handle from being
  // asked for its components.
  return registry.valid(toEntity(block)) && registry.allOf<Text>(toEntity(block));
}

}  // namespace

QORResult<std::int32_t> QORTextApi::getTextVisibleLineCount(Block block) {
  if (!isTextBlock(facade(), block)) return notATextBlock(block);
  const auto shaped = shapedText(facade(), block);
  if (!shaped) return notLaidOut(block);
  // Counts only the lines that are drawn. The two line queries below accept indices from 0 up to,
  // but not including, this number.
  return static_cast<std::int32_t>(text::drawnLineIndices(*shaped).size());
}

QORResult<std::array<float, 4>> QORTextApi::getTextVisibleLineGlobalBoundingBoxXYWH(Block block,
                                                                                    std::int32_t lineIndex) {
  if (!isTextBlock(facade(), block)) return notATextBlock(block);
  const auto& registry = servicesOf(facade()).get<entities::SceneEntitiesService>().registry;
  const auto* world = registry.tryGet<scene::LocalToWorld>(toEntity(block));
  const auto shaped = shapedText(facade(), block);
  // Needs both the shaped text and a world transform. A block that lacks either is reported as not
  // laid out.
  if (!shaped || world == nullptr) return notLaidOut(block);
  const std::vector<std::int32_t> lines = text::drawnLineIndices(*shaped);
  if (lineIndex < 0 || static_cast<std::size_t>(lineIndex) >= lines.size()) {
    return Error(ErrorId::BLOCK_TEXT_INVALID_LINE_INDEX, {{"lineIndex", lineIndex}});
  }
  const auto box = text::lineBox(*shaped, lines[static_cast<std::size_t>(lineIndex)]);
  if (!box) return Error(ErrorId::BLOCK_TEXT_LINE_BOUNDS_FAILED, {{"lineIndex", lineIndex}});
  // The axis-aligned box of the four corners in global coordinates.
  glm::vec2 low(std::numeric_limits<float>::infinity());
  // Both bounds start at the far infinities so that the first corner replaces them, whatever its
  // sign.
  glm::vec2 high(-std::numeric_limits<float>::infinity());
  for (const glm::vec2 corner : {glm::vec2(box->x0, box->y0), glm::vec2(box->x1, box->y0),
                                 glm::vec2(box->x1, box->y1), glm::vec2(box->x0, box->y1)}) {
    // The same as multiplying the matrix by (x, y, 0, 1), with the column for z left out. All four
    // corners are needed because a rotation can make any of them the outermost: a box from (0, 0)
    // to (10, 4) turned by 90 degrees gives corners from (-4, 0) to (0, 10), and so the result -4,
    // 0, 4, 10.
    const glm::vec4 mapped = corner.x * world->value[0] + corner.y * world->value[1] + world->value[3];
    low = glm::min(low, glm::vec2(mapped));
    high = glm::max(high, glm::vec2(mapped));
  }
  // The last two values are width and height, not the far corner.
  return std::array<float, 4>{low.x, low.y, high.x - low.x, high.y - low.y};
}

QORResult<std::string> QORTextApi::getTextVisibleLineContent(Block block, std::int32_t lineIndex) {
  if (!isTextBlock(facade(), block)) return notATextBlock(block);
  const auto shaped = shapedText(facade(), block);
  if (!shaped) return notLaidOut(block);
  const std::vector<std::int32_t> lines = text::drawnLineIndices(*shaped);
  // Repeats the bounds check of the bounding box query, so both accept the same indices. With no
  // drawn lines every index is refused.
  if (lineIndex < 0 || static_cast<std::size_t>(lineIndex) >= lines.size()) {
    return Error(ErrorId::BLOCK_TEXT_INVALID_LINE_INDEX, {{"lineIndex", lineIndex}});
  }
  auto content = text::lineContent(*shaped, lines[static_cast<std::size_t>(lineIndex)]);
  if (!content) return Error(ErrorId::BLOCK_TEXT_INVALID_RANGE_FOR_LINE, {{"lineIndex", lineIndex}});
  // Moves the string out of `content` instead of copying it.
  return *std::move(content);
}

QORResult<types::HorizontalTextAlignment> QORTextApi::getTextEffectiveHorizontalAlignment(Block block) {
  if (!isTextBlock(facade(), block)) return notATextBlock(block);
  const auto& registry = servicesOf(facade()).get<entities::SceneEntitiesService>().registry;
  const types::HorizontalTextAlignment alignment = registry.get<Text>(toEntity(block)).horizontalAlignment;
  // An explicit alignment is returned before any shaping, so it can be read from a block that was
  // never laid out.
  if (alignment != types::HorizontalTextAlignment::Auto) return alignment;
  const auto shaped = shapedText(facade(), block);
  // Where the other queries report an error, Auto without shaped runs resolves to Left. The check
  // also keeps min_element from returning the end iterator, which is dereferenced below.
  if (!shaped || shaped->runs.empty()) return types::HorizontalTextAlignment::Left;
  // The runs are not assumed to be stored in text order, so the one with the smallest start is
  // searched for. With a left-to-right run at 5 and a right-to-left run at 0, the latter decides
  // and the answer is Right.
  const auto first = std::min_element(shaped->runs.begin(), shaped->runs.end(),
                                      [](const text::ShapedRun& a, const text::ShapedRun& b) { return a.start < b.start; });
  return first->direction == static_cast<std::uint8_t>(text::TextDirection::RightToLeft)
             ? types::HorizontalTextAlignment::Right
             : types::HorizontalTextAlignment::Left;
}

bool QORTextApi::unstable_isTextCursorInCompositionRange() {
  // Answered by the text edit mode; with no block being edited no handler
  // answers and nothing is being composed.
  auto inRange = std::make_shared<bool>(false);
  const commands::Arguments arguments{ecs::MetaAny(text::IsCursorInCompositionRange{})};
  // The callback holds its own share of `inRange`, so the flag outlives this function should the
  // answer arrive later. A failed result or one that is not a bool leaves it false.
  auto queued = facade().getEngine().execute("qor/text/isCursorInCompositionRange", arguments,
                                             [inRange](const Result<ecs::MetaAny>& result) {
                                               if (!result) return;
                                               if (const bool* value = result.value().tryCast<bool>())
                                                 *inRange = *value;
                                             });
  // The command is only queued by execute, so the engine is updated here to get it answered before
  // the flag is read. A call to this query therefore also runs whatever else that update does.
  if (queued) facade().getEngine().update();
  return *inRange;
}

}  // namespace qor
