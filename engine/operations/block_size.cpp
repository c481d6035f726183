#include "engine/operations/block_size.h"

#include <cmath>
#include <utility>

#include <fmt/format.h>
#include <glm/vec2.hpp>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/content_fill.h"
#include "engine/designblocks/actions/position_setters.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/designblocks/base/stored_value_bounds.h"
#include "engine/designblocks/base/synced_properties.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/scene_passes.h"
#include "engine/layout/scale_plan.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/operations/block_checks.h"
#include "engine/operations/block_transform.h"
#include "engine/operations/crop_resize.h"
#include "engine/operations/finite_scale.h"
#include "engine/settings/settings_access.h"

namespace qor::operations {

namespace {

using designblocks::DesignBlockUtils::markSyncedPropertyDirty;
using entities::SceneEntitiesService;

void writeSizeUnit(SceneEntitiesService& entities, ecs::Entity block, Axis axis, layout::LayoutUnit unit) {
  if (axis == Axis::X) {
    layout::setWidthMode(entities, block, unit);
  } else {
    layout::setHeightMode(entities, block, unit);
  }
}

void writePlainSize(SceneEntitiesService& entities, ecs::Entity block, Axis axis, float value) {
  if (axis == Axis::X) {
    layout::setWidth(entities, block, value);
  } else {
    layout::setHeight(entities, block, value);
  }
}

// The crop-aware resize: keeps the fill's crop, retaining a Contain mode and,
// when the setting says so, a Cover mode. Reads the setting when it runs.
void resizeKeepingCrop(core::ServiceRegistry& services, const designblocks::LaidOutScene& laidOut, ecs::Entity block,
                       Axis axis, float value) {
  auto& entities = services.get<SceneEntitiesService>();
  auto& mainEntities = services.get<entities::MainEntitiesService>();
  auto& registry = services.get<designblocks::DesignBlocksRegistry>();
  const bool retainCover = settings::getSettings(mainEntities.registry).features.transformEditsRetainCoverMode;
  if (axis == Axis::X) {
    layout::resizeWidth(registry, mainEntities, entities, laidOut, block, true, retainCover, value);
  } else {
    layout::resizeHeight(registry, mainEntities, entities, laidOut, block, true, retainCover, value);
  }
}

// A group is scaled as a whole about its top-left corner, as far as its
// lengths stay finite (largestScaleFactor). The group's own checks come
// first, then those of scale() that a group may still fail (a factor above 0
// and within the lengths it holds), all over one pass: the plan of every
// member is worked out once, and the plan checked is the plan written.
Result<void> scaleGroupTo(core::ServiceRegistry& services, ecs::Entity group, Axis axis, float value) {
  QOR_TRY(const entities::UpToDate fresh, entities::bringSceneUpToDate(services, false));
  auto current = getReportedSize(services, group, axis);
  if (!current) return std::move(current).error();
  if (!(*current > 0.0f)) {
    return Error(axis == Axis::X ? ErrorId::BLOCK_WIDTH_INVALID_FOR_SCALING
                                 : ErrorId::BLOCK_HEIGHT_INVALID_FOR_SCALING);
  }
  auto other = getReportedSize(services, group, axis == Axis::X ? Axis::Y : Axis::X);
  if (!other) return std::move(other).error();
  const char* key = axis == Axis::X ? "width" : "height";
  const float largest = largestScaleFactor(*current, *other);
  const float factor = value / *current;
  if (!(std::fabs(factor) <= largest)) {
    return designblocks::storedValueOutOfRange(key, value, fmt::format("at most {} for this group", largest * *current));
  }
  auto& entities = services.get<SceneEntitiesService>();
  const designblocks::LaidOutScene laidOut(fresh, entities.registry);
  if (!laidOut.laidOut(group)) return Error(ErrorId::BLOCK_NOT_LAID_OUT_SCALE);
  // Members near the largest float may go beyond it at a factor the sizes
  // allow: every place and extent is worked out before any is written.
  QOR_TRY(const layout::ScalePlan plan,
          planFiniteScale(entities, laidOut, group, glm::vec2(0.0f), factor,
                          {key, value,
                           "one that keeps the place and size of every member of the group within the float range"}));
  if (auto error = checkScaleFactorAbove0(factor)) return std::move(*error);
  if (auto error = checkScaleFactorWithinLengths(entities, laidOut, group, factor)) return std::move(*error);
  plan.write(entities, services.get<designblocks::DesignBlocksRegistry>());
  return {};
}

// The checks that both size edits make after the block check (and, for the
// size, the finite value).
std::optional<Error> checkResizable(core::ServiceRegistry& services, const ecs::Registry& registry, ecs::Entity block) {
  if (auto error = checkScope(services, block, "layer/resize")) return error;
  if (auto error = refuseRenderBlock(registry, block, ErrorId::BLOCK_TYPE_NO_SIZE)) return error;
  if (registry.allOf<designblocks::TransformLockedTag>(block)) return Error(ErrorId::BLOCK_TRANSFORM_LOCKED_RESIZE);
  return std::nullopt;
}

}  // namespace

Result<void> setSize(core::ServiceRegistry& services, ecs::Entity block, Axis axis, float value, bool maintainCrop) {
  auto& entities = services.get<SceneEntitiesService>();
  auto& registry = entities.registry;
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  if (!std::isfinite(value)) return notFiniteError(value);
  if (auto error = checkResizable(services, registry, block)) return std::move(*error);
  if (registry.allOf<designblocks::Group>(block)) return scaleGroupTo(services, block, axis, value);

  if (registry.allOf<designblocks::FixedAspectRatioTag>(block))
    registry.remove<designblocks::FixedAspectRatioTag>(block);
  if (registry.allOf<designblocks::FixedSizeTag>(block)) registry.remove<designblocks::FixedSizeTag>(block);
  // Only whether cropping is allowed matters here; a refusal picks the plain
  // path instead of failing the call.
  const bool cropRefused = checkScope(services, block, "layer/crop").has_value();
  const char* key = axis == Axis::X ? "width" : "height";
  const bool synced = registry.allOf<designblocks::SyncedProperties>(block);

  if (!maintainCrop || cropRefused) {
    writePlainSize(entities, block, axis, value);
    if (synced) {
      markSyncedPropertyDirty(entities, block, key, [axis, value](core::ServiceRegistry& target, ecs::Entity other) {
        writePlainSize(target.get<SceneEntitiesService>(), other, axis, value);
      });
    }
    return {};
  }

  QOR_TRY(const entities::UpToDate fresh, entities::bringSceneUpToDate(services, true));
  resizeKeepingCrop(services, designblocks::LaidOutScene(fresh, registry), block, axis, value);
  if (synced) {
    const auto replay = [axis, value](core::ServiceRegistry& target, const designblocks::LaidOutScene& laidOut,
                                      ecs::Entity other) { resizeKeepingCrop(target, laidOut, other, axis, value); };
    markSyncedPropertyDirty(entities, block, key, designblocks::DesignBlockUtils::applyInPass(replay));
  }
  return {};
}

Result<void> setSizeMode(core::ServiceRegistry& services, ecs::Entity block, Axis axis,
                         std::optional<layout::LayoutUnit> unit) {
  auto& entities = services.get<SceneEntitiesService>();
  auto& registry = entities.registry;
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  if (auto error = checkResizable(services, registry, block)) return std::move(*error);

  if (unit) {
    if (*unit == layout::LayoutUnit::Auto) {
      // Lays out the current size before it turns automatic; nothing derived is read here.
      QOR_TRY_VOID(entities::bringSceneUpToDate(services, false));
    }
    writeSizeUnit(entities, block, axis, *unit);
  }
  if (registry.allOf<designblocks::SyncedProperties>(block)) {
    markSyncedPropertyDirty(entities, block, axis == Axis::X ? "width/mode" : "height/mode",
                            [axis, unit](core::ServiceRegistry& target, ecs::Entity other) {
                              if (unit) writeSizeUnit(target.get<SceneEntitiesService>(), other, axis, *unit);
                            });
  }
  return {};
}

Result<layout::Size> getSize(core::ServiceRegistry& services, ecs::Entity block) {
  const auto& entities = services.get<SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  if (auto error = refuseRenderBlock(entities.registry, block, ErrorId::BLOCK_TYPE_NO_SIZE)) return std::move(*error);
  const auto* size = entities.registry.tryGet<layout::Size>(block);
  if (size == nullptr) return Error(ErrorId::BLOCK_NO_SIZE);
  return *size;
}

Result<float> getReportedSize(core::ServiceRegistry& services, ecs::Entity block, Axis axis) {
  auto size = getSize(services, block);
  if (!size) return std::move(size).error();
  auto& entities = services.get<SceneEntitiesService>();
  // An automatically sized text block reports its laid-out size.
  if (designblocks::DesignBlockUtils::markAutoExtentForLayout(entities, services.get<entities::MainEntitiesService>(),
                                                              block, axis == Axis::X)) {
    QOR_TRY(const entities::UpToDate fresh, entities::bringSceneUpToDate(services, false));
    if (auto laidOut = designblocks::DesignBlockUtils::laidOutExtent(fresh, entities, block, axis == Axis::X)) {
      return *laidOut;
    }
  }
  return axis == Axis::X ? size->width.value : size->height.value;
}

}  // namespace qor::operations
