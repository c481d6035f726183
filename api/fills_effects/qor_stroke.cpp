// The stroke of a block: one Stroke record on the block's own entity, added
// by the block's type and never added or removed here. Every write checks the
// block, the scope "stroke/change" and then the record's presence, patches
// the record once and records a synchronisation callback that repeats the
// change (without checks) on blocks that receive the key. The overprint flag
// lives apart, in OverprintProps, shared with the fill.
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "api/qor.h"
#include "api/fills_effects/qor_fills_effects_fill.h"
#include "api/base/qor_helpers.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/appearance_actions.h"
#include "engine/designblocks/actions/line_stroke_rule.h"
#include "engine/designblocks/base/synced_properties.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/types/appearance.h"

namespace qor {

namespace {

using types::Stroke;



// The checks every stroke write shares, in order: the block, the scope, the
// record's presence. The value is the entity whose Stroke is written.
QORResult<ecs::Entity> prepareStrokeMutation(QOR& api, const entities::SceneEntitiesService& entities, Block block) {
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  if (auto error = checkPermission(api, block, "stroke/change")) return std::move(*error);
  if (!entities.registry.allOf<Stroke>(toEntity(block))) return Error(ErrorId::BLOCK_STROKES_UNSUPPORTED);
  return toEntity(block);
}

// Patches the fields `change` sets on the entity, then records the same change
// for the blocks that receive `key`; a receiver without a stroke is skipped.
template <typename Change>
void patchAndSync(entities::SceneEntitiesService& entities, ecs::Entity entity, const char* key, Change change) {
  entities.registry.patch<Stroke>(entity, change);
  designblocks::DesignBlockUtils::markSyncedPropertyDirty(
      entities, entity, key, [change](core::ServiceRegistry& services, ecs::Entity target) {
        auto& registry = services.get<entities::SceneEntitiesService>().registry;
        if (registry.allOf<Stroke>(target)) registry.patch<Stroke>(target, change);
      });
}

// A write without a value test: the shared checks, then the patch.
template <typename Change>
QORResult<void> writeStroke(QOR& api, Block block, const char* key, Change change) {
  auto& entities = sceneOf(api);
  QOR_TRY(const ecs::Entity entity, prepareStrokeMutation(api, entities, block));
  patchAndSync(entities, entity, key, std::move(change));
  return {};
}

// A write of the enabled flag or the position: refused on a line when the
// line would lose its look (see lineStrokeRefusal).
template <typename Change>
QORResult<void> writeLineStroke(QOR& api, Block block, const char* key, Change change) {
  auto& entities = sceneOf(api);
  QOR_TRY(const ecs::Entity entity, prepareStrokeMutation(api, entities, block));
  Stroke next = entities.registry.get<Stroke>(entity);
  change(next);
  if (auto error = designblocks::lineStrokeRefusal(entities.registry, entity, next)) return std::move(*error);
  patchAndSync(entities, entity, key, std::move(change));
  return {};
}

// A copy of one member of the block's stroke.
template <typename Member>
QORResult<Member> readStroke(QOR& api, Block block, Member Stroke::*member) {
  QOR_TRY(Stroke stroke, getComponent<Stroke>(sceneOf(api), block));
  return std::move(stroke.*member);
}

// The style step: the style, its dash pattern computed once from the
// stroke's current width, and the style's cap on both ends and on the dashes
// (the single cap value stays).
void applyStrokeStyle(ecs::Registry& registry, ecs::Entity entity, types::StrokeStyle style) {
  registry.patch<Stroke>(entity, [style](Stroke& stroke) {
    using enum types::StrokeStyle;
    const bool round = style == DashedRound || style == Dotted || style == LongDashedRound;
    const types::StrokeCap cap = round ? types::StrokeCap::Round : types::StrokeCap::Butt;
    stroke.style = style;
    stroke.dashArray = types::defaultDashPattern(style, stroke.width);
    stroke.startCap = cap;
    stroke.endCap = cap;
    stroke.dashStartCap = cap;
    stroke.dashEndCap = cap;
  });
}

}  // namespace

QORResult<bool> QORStrokeApi::hasStroke(const entities::SceneEntitiesService& entities, Block block) {
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  return entities.registry.allOf<Stroke>(toEntity(block));
}

QORResult<bool> QORStrokeApi::hasStroke(Block block) { return hasStroke(sceneOf(facade()), block); }

QORResult<bool> QORStrokeApi::getStrokeEnabled(Block block) { return readStroke(facade(), block, &Stroke::enabled); }

QORResult<void> QORStrokeApi::setStrokeEnabled(Block block, bool enabled) {
  return writeLineStroke(facade(), block, "stroke/enabled", [enabled](Stroke& stroke) { stroke.enabled = enabled; });
}

QORResult<types::Color> QORStrokeApi::getStrokeColor(Block block) {
  return readStroke(facade(), block, &Stroke::color);
}

QORResult<std::array<float, 4>> QORStrokeApi::getStrokeColorRGBA(Block block) {
  QOR_TRY(const types::Color color, getStrokeColor(block));
  if (color.colorSpace != types::ColorSpace::sRGB) {
    return Error(ErrorId::BLOCK_COLOR_NOT_IN_COLOR_SPACE, {{"colorSpace", getColorSpaceName(types::ColorSpace::sRGB)}});
  }
  return std::array<float, 4>{color.components.x, color.components.y, color.components.z, color.components.w};
}

QORResult<void> QORStrokeApi::setStrokeColor(Block block, const types::Color& given) {
  auto& entities = sceneOf(facade());
  QOR_TRY(const ecs::Entity entity, prepareStrokeMutation(facade(), entities, block));
  if (auto error = hasInvalidColorRange(facade(), given)) return std::move(*error);
  const types::Color color = keptColor(given);
  entities.registry.patch<Stroke>(entity, [&color](Stroke& stroke) { stroke.color = color; });
  // A line shows its colour through the stroke: a fill that is not a solid
  // colour would contradict it.
  designblocks::DesignBlockActions::disableNonSolidLineFill(entities, entity);
  designblocks::DesignBlockUtils::markSyncedPropertyDirty(
      entities, entity, "stroke/color", [color](core::ServiceRegistry& services, ecs::Entity target) {
        auto& scene = services.get<entities::SceneEntitiesService>();
        if (!scene.registry.allOf<Stroke>(target)) return;
        scene.registry.patch<Stroke>(target, [&color](Stroke& stroke) { stroke.color = color; });
        designblocks::DesignBlockActions::disableNonSolidLineFill(scene, target);
      });
  return {};
}

QORResult<float> QORStrokeApi::getStrokeWidth(Block block) { return readStroke(facade(), block, &Stroke::width); }

QORResult<void> QORStrokeApi::setStrokeWidth(Block block, float width) {
  auto& entities = sceneOf(facade());
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  if (auto error = checkPermission(facade(), block, "stroke/change")) return std::move(*error);
  // +0, -0 and every finite positive value; NaN fails the comparison.
  if (!(width >= 0.0f) || std::isinf(width)) return Error(ErrorId::BLOCK_STROKE_WIDTH_INVALID);
  const ecs::Entity entity = toEntity(block);
  if (!entities.registry.allOf<Stroke>(entity)) return Error(ErrorId::BLOCK_STROKES_UNSUPPORTED);
  entities.registry.patch<Stroke>(entity, [width](Stroke& stroke) { stroke.width = width; });
  // A line's thickness is its height.
  designblocks::DesignBlockActions::setStrokeWidth(entities, entity, width);
  designblocks::DesignBlockUtils::markSyncedPropertyDirty(
      entities, entity, "stroke/width", [width](core::ServiceRegistry& services, ecs::Entity target) {
        auto& scene = services.get<entities::SceneEntitiesService>();
        if (scene.registry.allOf<Stroke>(target)) {
          scene.registry.patch<Stroke>(target, [width](Stroke& stroke) { stroke.width = width; });
        }
        designblocks::DesignBlockActions::setStrokeWidth(scene, target, width);
      });
  return {};
}

QORResult<types::StrokeStyle> QORStrokeApi::getStrokeStyle(Block block) {
  return readStroke(facade(), block, &Stroke::style);
}

QORResult<void> QORStrokeApi::setStrokeStyle(Block block, types::StrokeStyle style) {
  auto& entities = sceneOf(facade());
  QOR_TRY(const ecs::Entity entity, prepareStrokeMutation(facade(), entities, block));
  applyStrokeStyle(entities.registry, entity, style);
  designblocks::DesignBlockUtils::markSyncedPropertyDirty(
      entities, entity, "stroke/style", [style](core::ServiceRegistry& services, ecs::Entity target) {
        auto& registry = services.get<entities::SceneEntitiesService>().registry;
        if (registry.allOf<Stroke>(target)) applyStrokeStyle(registry, target, style);
      });
  return {};
}

QORResult<types::StrokePosition> QORStrokeApi::getStrokePosition(Block block) {
  return readStroke(facade(), block, &Stroke::position);
}

QORResult<void> QORStrokeApi::setStrokePosition(Block block, types::StrokePosition position) {
  return writeLineStroke(facade(), block, "stroke/position",
                         [position](Stroke& stroke) { stroke.position = position; });
}

QORResult<types::StrokeCornerGeometry> QORStrokeApi::getStrokeCornerGeometry(Block block) {
  return readStroke(facade(), block, &Stroke::cornerGeometry);
}

QORResult<void> QORStrokeApi::setStrokeCornerGeometry(Block block, types::StrokeCornerGeometry geometry) {
  return writeStroke(facade(), block, "stroke/cornerGeometry",
                     [geometry](Stroke& stroke) { stroke.cornerGeometry = geometry; });
}

QORResult<types::StrokeCap> QORStrokeApi::getStrokeCap(Block block) {
  return readStroke(facade(), block, &Stroke::cap);
}

QORResult<void> QORStrokeApi::setStrokeCap(Block block, types::StrokeCap cap) {
  return writeStroke(facade(), block, "stroke/cap", [cap](Stroke& stroke) {
    stroke.startCap = cap;
    stroke.endCap = cap;
    stroke.cap = cap;
  });
}

QORResult<types::StrokeCap> QORStrokeApi::getStrokeStartCap(Block block) {
  return readStroke(facade(), block, &Stroke::startCap);
}

QORResult<void> QORStrokeApi::setStrokeStartCap(Block block, types::StrokeCap cap) {
  return writeStroke(facade(), block, "stroke/startCap", [cap](Stroke& stroke) {
    stroke.startCap = cap;
    stroke.cap = cap;
  });
}

QORResult<types::StrokeCap> QORStrokeApi::getStrokeEndCap(Block block) {
  return readStroke(facade(), block, &Stroke::endCap);
}

QORResult<void> QORStrokeApi::setStrokeEndCap(Block block, types::StrokeCap cap) {
  return writeStroke(facade(), block, "stroke/endCap", [cap](Stroke& stroke) { stroke.endCap = cap; });
}

QORResult<types::StrokeCap> QORStrokeApi::getStrokeDashStartCap(Block block) {
  return readStroke(facade(), block, &Stroke::dashStartCap);
}

QORResult<void> QORStrokeApi::setStrokeDashStartCap(Block block, types::StrokeCap cap) {
  return writeStroke(facade(), block, "stroke/dashStartCap", [cap](Stroke& stroke) { stroke.dashStartCap = cap; });
}

QORResult<types::StrokeCap> QORStrokeApi::getStrokeDashEndCap(Block block) {
  return readStroke(facade(), block, &Stroke::dashEndCap);
}

QORResult<void> QORStrokeApi::setStrokeDashEndCap(Block block, types::StrokeCap cap) {
  return writeStroke(facade(), block, "stroke/dashEndCap", [cap](Stroke& stroke) { stroke.dashEndCap = cap; });
}

QORResult<std::vector<float>> QORStrokeApi::getStrokeDashArray(Block block) {
  return readStroke(facade(), block, &Stroke::dashArray);
}

QORResult<void> QORStrokeApi::setStrokeDashArray(Block block, std::vector<float> dashArray) {
  auto& entities = sceneOf(facade());
  QOR_TRY(const ecs::Entity entity, prepareStrokeMutation(facade(), entities, block));
  if (auto refused = checkListLength(facade(), "stroke/dashArray", dashArray.size())) return std::move(*refused);
  for (const float entry : dashArray) {
    if (!std::isfinite(entry)) return Error(ErrorId::BLOCK_STROKE_DASH_ARRAY_INVALID);
  }
  // An empty pattern on a stroke that is not Solid is the style's pattern,
  // as a load of the stroke gives it.
  patchAndSync(entities, entity, "stroke/dashArray", [dashArray = std::move(dashArray)](Stroke& stroke) {
    stroke.dashArray = dashArray;
    types::fillInDashPattern(stroke);
  });
  return {};
}

QORResult<float> QORStrokeApi::getStrokeDashOffset(Block block) {
  return readStroke(facade(), block, &Stroke::dashOffset);
}

QORResult<void> QORStrokeApi::setStrokeDashOffset(Block block, float offset) {
  auto& entities = sceneOf(facade());
  QOR_TRY(const ecs::Entity entity, prepareStrokeMutation(facade(), entities, block));
  if (!std::isfinite(offset)) return Error(ErrorId::BLOCK_STROKE_DASH_OFFSET_INVALID);
  patchAndSync(entities, entity, "stroke/dashOffset", [offset](Stroke& stroke) { stroke.dashOffset = offset; });
  return {};
}

QORResult<void> QORStrokeApi::setStrokeOverprint(Block block, bool overprint) {
  auto& entities = sceneOf(facade());
  const auto stroke = hasStroke(entities, block);
  if (!stroke.hasValue() || !stroke.value()) return Error(ErrorId::BLOCK_STROKE_MISSING);
  if (auto error = checkPermission(facade(), block, "stroke/change")) return std::move(*error);
  const ecs::Entity entity = toEntity(block);
  const auto* current = entities.registry.tryGet<designblocks::OverprintProps>(entity);
  const designblocks::OverprintProps updated{current ? current->fill : false, overprint};
  entities.registry.emplaceOrReplace<designblocks::OverprintProps>(entity, updated);
  return {};
}

QORResult<bool> QORStrokeApi::getStrokeOverprint(Block block) {
  const auto& entities = sceneOf(facade());
  const auto stroke = hasStroke(entities, block);
  if (!stroke.hasValue() || !stroke.value()) return Error(ErrorId::BLOCK_STROKE_MISSING);
  const auto* props = entities.registry.tryGet<designblocks::OverprintProps>(toEntity(block));
  return props ? props->stroke : false;
}

}  // namespace qor
