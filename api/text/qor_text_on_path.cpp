// Text that runs along a path: the path as SVG path data, its offset and
// its direction.
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "api/qor.h"
#include "api/base/qor_helpers.h"
#include "api/base/qor_services.h"
#include "api/text/qor_text_block_check.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/position_setters.h"
#include "engine/entities/entities_service.h"
#include "engine/gfx/pathops/contour_measure.h"
#include "engine/gfx/core/path.h"
#include "engine/gfx/svg/path.h"
#include "engine/model/designblocks/text_block_kinds.h"

namespace qor {

namespace {

using designblocks::Text;

// Within [-1, 1]. A NaN offset is stored as 0: it would place no glyph and
// never compare equal to itself.
float clampPathOffset(float offset) { return std::isnan(offset) ? 0.0f : std::clamp(offset, -1.0f, 1.0f); }

// The extent of a path that text can follow: its one measurable contour.
Result<gfx::Rect> checkTextPath(const std::string& svgPath) {
  // Empty data is refused up front with the same error as data that does not parse. Removing a
  // path is done by passing no value to setTextOnPath.
  if (svgPath.empty()) return Error(ErrorId::BLOCK_TEXT_ON_PATH_INVALID_SVG_PATH);
  auto parsed = gfx::parseSvgPathData(svgPath);
  if (!parsed) return Error(ErrorId::BLOCK_TEXT_ON_PATH_INVALID_SVG_PATH);
  gfx::ContourMeasureIter contours(parsed.value(), false, 1.0f);
  // The first call must find a contour and the second must find none. "M0 0 L10 0" passes, while
  // "M0 0 L10 0 M0 5 L10 5" fails on the second call as several subpaths.
  if (contours.next() == nullptr) return Error(ErrorId::BLOCK_TEXT_ON_PATH_NO_MEASURABLE_CONTOUR);
  if (contours.next() != nullptr) return Error(ErrorId::BLOCK_TEXT_ON_PATH_MULTIPLE_SUBPATHS);
  return parsed.value().bounds();
}

}  // namespace

// Defined outside the unnamed namespace, so other sources can link to it. The general block check
// runs first, so a missing block and a block without text give different errors.
QORResult<ecs::Entity> validateTextBlock(entities::SceneEntitiesService& entities, Block block) {
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  if (!entities.registry.allOf<Text>(toEntity(block))) return Error(ErrorId::BLOCK_NOT_A_TEXT_BLOCK_SIMPLE);
  return toEntity(block);
}

// All checks come before the first write, so a refused path leaves the block's path and size as
// they were. Passing no value removes the path and keeps the size.
QORResult<void> QORTextApi::setTextOnPath(Block block, std::optional<std::string> svgPath) {
  auto& entities = servicesOf(facade()).get<entities::SceneEntitiesService>();
  auto entity = validateTextBlock(entities, block);
  if (!entity) return std::move(entity).error();
  std::optional<gfx::Rect> bounds;
  if (svgPath) {
    // Path data keeps to its budget before it is parsed.
    if (auto refused = checkStoredString(facade(), "text/baselinePath", *svgPath)) return std::move(*refused);
    auto checked = checkTextPath(*svgPath);
    if (!checked) return std::move(checked).error();
    bounds = checked.value();
  }
  const ecs::Entity target = entity.value();
  entities.registry.patch<Text>(target, [&](Text& text) {
    // The path data is stored as the caller wrote it. The parsed form serves only for the checks
    // and the bounds.
    text.baselinePath = svgPath;
    // Cleared on every successful call, including one that removes the path.
    text.pathExternalRef.clear();
  });
  // The frame takes the size of the path only if both sides are positive. A straight horizontal
  // path such as "M0 0 L10 0" has bounds of 10 by 0, so the block keeps its width and height.
  if (bounds && bounds->width() > 0.0f && bounds->height() > 0.0f) {
    layout::setWidth(entities, target, bounds->width());
    layout::setHeight(entities, target, bounds->height());
  }
  return {};
}

QORResult<std::optional<std::string>> QORTextApi::getTextOnPath(Block block) {
  auto& entities = servicesOf(facade()).get<entities::SceneEntitiesService>();
  auto entity = validateTextBlock(entities, block);
  if (!entity) return std::move(entity).error();
  // An empty optional means that the text has no path. It is a normal result and not an error.
  return entities.registry.get<Text>(entity.value()).baselinePath;
}

// An offset out of range is not refused but pulled in: 1.5 is stored as 1, -3 as -1.
QORResult<void> QORTextApi::setTextOnPathOffset(Block block, float offset) {
  auto& entities = servicesOf(facade()).get<entities::SceneEntitiesService>();
  auto entity = validateTextBlock(entities, block);
  if (!entity) return std::move(entity).error();
  entities.registry.patch<Text>(entity.value(), [&](Text& text) { text.pathOffset = clampPathOffset(offset); });
  return {};
}

QORResult<float> QORTextApi::getTextOnPathOffset(Block block) {
  auto& entities = servicesOf(facade()).get<entities::SceneEntitiesService>();
  auto entity = validateTextBlock(entities, block);
  if (!entity) return std::move(entity).error();
  // Clamped on reading as well, so the host gets a value in range even if `pathOffset` was not
  // written by the setter.
  return clampPathOffset(entities.registry.get<Text>(entity.value()).pathOffset);
}

// The flag is stored whether or not the text has a path, and setTextOnPath does not reset it.
QORResult<void> QORTextApi::setTextOnPathFlipped(Block block, bool flipped) {
  auto& entities = servicesOf(facade()).get<entities::SceneEntitiesService>();
  auto entity = validateTextBlock(entities, block);
  if (!entity) return std::move(entity).error();
  entities.registry.patch<Text>(entity.value(), [&](Text& text) { text.pathFlipped = flipped; });
  return {};
}

QORResult<bool> QORTextApi::getTextOnPathFlipped(Block block) {
  auto& entities = servicesOf(facade()).get<entities::SceneEntitiesService>();
  auto entity = validateTextBlock(entities, block);
  if (!entity) return std::move(entity).error();
  return entities.registry.get<Text>(entity.value()).pathFlipped;
}

}  // namespace qor
