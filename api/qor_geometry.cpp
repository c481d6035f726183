// The facade's geometry methods that change where a block sits and how
// large it is: position and size with their modes, whole-block resizing,
// stacking order, scene properties, rotation and flip. Each method runs its
// checks in a fixed order before its first change, so a refused call leaves
// the scene as it was; the geometry itself is done by the layout actions.
#include <cmath>
#include <source_location>
#include <string>
#include <utility>
#include <vector>

#include "api/qor.h"
#include "api/qor_geometry.h"
#include "api/qor_helpers.h"
#include "engine/assets/asset_registry.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/model/block_state_service.h"
#include "engine/designblocks/actions/content_fill.h"
#include "engine/designblocks/model/design_block.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/model/design_block_utils.h"
#include "engine/designblocks/systems/design_blocks_system.h"
#include "engine/designblocks/actions/position_setters.h"
#include "engine/designblocks/systems/post_layout_system.h"
#include "engine/designblocks/systems/property_sync_system.h"
#include "engine/designblocks/model/synced_properties.h"
#include "engine/entities/entities_service.h"
#include "engine/layout/content_aware_resize.h"
#include "engine/layout/crop_resize.h"
#include "engine/layout/rotation_flip.h"
#include "engine/layout/scale_fill.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/scene/scene_actions.h"
#include "engine/scene/scene_queries.h"
#include "engine/settings/qor_settings.h"
#include "engine/settings/settings_access.h"

namespace qor {

namespace {

using designblocks::DesignBlockUtils::markSyncedPropertyDirty;
using designblocks::DesignBlockUtils::runImplicitSystemsUpdate;
using entities::SceneEntitiesService;

// Selects the half of a pair of operations: X means left edge, width and horizontal flip, Y means
// top edge, height and vertical flip. It lets both public methods of a pair share one
// implementation.
enum class Axis { X, Y };


// A block without a type gives an empty key, so an error can be built for it too.
std::string typeKeyOf(const ecs::Registry& registry, ecs::Entity block) {
  const auto* type = registry.tryGet<designblocks::DesignBlockType>(block);
  return type ? type->key : std::string();
}

// An error naming the block's type key, raised at `location`.
Error typeError(ErrorId id, const ecs::Registry& registry, ecs::Entity block, const std::source_location& location) {
  return Error(id, {{"type", typeKeyOf(registry, block)}}, location);
}

// The number is widened to double for the error's parameters. NaN and the infinities are passed
// through as they are, so the message can show what was given.
Error notFinite(float value, const std::source_location& location) {
  return Error(ErrorId::EDITOR_VALUE_NOT_FINITE, {{"value", static_cast<double>(value)}}, location);
}

// A block without a Position counts as not relative. The setters therefore accept it, and
// writePositionMode then adds the component.
bool isRelativelyPlaced(const ecs::Registry& registry, ecs::Entity block) {
  const auto* position = registry.tryGet<layout::Position>(block);
  return position != nullptr && position->type == layout::PositionType::Relative;
}

// Writes the unit of one position edge for an API mode; a mode outside the
// enumeration writes nothing. Adds a default Position when missing and
// raises its update signal in every case.
void writePositionMode(ecs::Registry& registry, ecs::Entity block, Axis axis, PositionMode mode) {
  // patch works on an existing component, so a missing one is created first.
  registry.getOrEmplace<layout::Position>(block);
  registry.patch<layout::Position>(block, [&](layout::Position& position) {
    // Absolute and Percent change the unit and keep the number: an edge of 50 design units becomes
    // 50 percent, with no conversion against the parent's size. Callers that want the block to
    // stay in place must set the position afterwards.
    layout::LayoutValue& edge = axis == Axis::X ? position.left : position.top;
    switch (mode) {
      case PositionMode::Absolute:
        edge.unit = layout::LayoutUnit::DesignUnit;
        break;
      case PositionMode::Percent:
        edge.unit = layout::LayoutUnit::Percent;
        break;
      case PositionMode::Auto:
        // Auto replaces the whole value, so the former number is lost. Going back to Absolute
        // afterwards does not restore it.
        edge = layout::LayoutValue::undefined();
        break;
    }
  });
}

PositionMode positionModeOf(const layout::Position& position, Axis axis) {
  // A relatively placed block is positioned by its parent, so it reports Auto on both axes even if
  // its edges still hold a unit.
  if (position.type == layout::PositionType::Relative) return PositionMode::Auto;
  switch ((axis == Axis::X ? position.left : position.top).unit) {
    case layout::LayoutUnit::Percent:
      return PositionMode::Percent;
    case layout::LayoutUnit::DesignUnit:
      return PositionMode::Absolute;
    default:
      // Every unit other than the two above reads as Auto.
      return PositionMode::Auto;
  }
}

// The reverse of unitOfSizeMode for the three API modes. Units that have no API mode of their own
// also read as Auto.
SizeMode sizeModeOf(const layout::LayoutValue& value) {
  switch (value.unit) {
    case layout::LayoutUnit::Percent:
      return SizeMode::Percent;
    case layout::LayoutUnit::DesignUnit:
      return SizeMode::Absolute;
    default:
      return SizeMode::Auto;
  }
}

// The layout unit of an API size mode; empty for a value outside the
// enumeration.
std::optional<layout::LayoutUnit> unitOfSizeMode(SizeMode mode) {
  // The switch has no default, so a number cast to SizeMode outside the three cases leaves it and
  // reaches the empty result below. setSizeModeOnAxis takes that as nothing to write.
  switch (mode) {
    case SizeMode::Absolute:
      return layout::LayoutUnit::DesignUnit;
    case SizeMode::Percent:
      return layout::LayoutUnit::Percent;
    case SizeMode::Auto:
      return layout::LayoutUnit::Auto;
  }
  return std::nullopt;
}

// Used for the edited block and again in the sync callback, so both get the change through the
// same calls.
void setSizeMode(SceneEntitiesService& entities, ecs::Entity block, Axis axis, layout::LayoutUnit unit) {
  if (axis == Axis::X) {
    layout::setWidthMode(entities, block, unit);
  } else {
    layout::setHeightMode(entities, block, unit);
  }
}

// The resize that passes no crop options on. setSizeOnAxis takes it when the caller does not want
// the crop maintained or when cropping is refused.
void setPlainSize(SceneEntitiesService& entities, ecs::Entity block, Axis axis, float value) {
  if (axis == Axis::X) {
    layout::setWidth(entities, block, value);
  } else {
    layout::setHeight(entities, block, value);
  }
}

// The crop-aware resize: keeps the fill's crop, retaining a Contain mode and,
// when the setting says so, a Cover mode. Reads the setting when it runs.
void resizeKeepingCrop(core::ServiceRegistry& services, ecs::Entity block, Axis axis, float value) {
  // Everything is looked up in the services passed in, because the sync callback calls this with
  // the target's services and not with those of the original call.
  auto& entities = services.get<SceneEntitiesService>();
  auto& mainEntities = services.get<entities::MainEntitiesService>();
  auto& registry = services.get<designblocks::DesignBlocksRegistry>();
  // The setting lives in the main registry, while the block lives in the scene registry. Mixing up
  // the two would look for the settings in the wrong place.
  const bool retainCover = settings::getSettings(mainEntities.registry).features.transformEditsRetainCoverMode;
  if (axis == Axis::X) {
    // The literal true retains a Contain mode unconditionally; the argument after it makes
    // retaining a Cover mode depend on the setting.
    layout::resizeWidth(registry, mainEntities, entities, block, true, retainCover, value);
  } else {
    layout::resizeHeight(registry, mainEntities, entities, block, true, retainCover, value);
  }
}

// A flip is stored as the sign of the scale: (-1, 1) is flipped horizontally and not vertically.
// Without a Scale component the block counts as unflipped on both axes.
bool isFlipped(const ecs::Registry& registry, ecs::Entity block, Axis axis) {
  const auto* scale = registry.tryGet<scene::Scale>(block);
  if (scale == nullptr) return false;
  return (axis == Axis::X ? scale->value.x : scale->value.y) < 0.0f;
}

// The two flags name the axis to work on and do not carry the wanted state. Callers must therefore
// compare isFlipped with the state they want and call this when the two differ.
void flipOnAxis(SceneEntitiesService& entities, ecs::Entity block, Axis axis) {
  layout::setFlip(entities, block, axis == Axis::X, axis == Axis::Y);
}

// The re-apply of a rotation or flip on a synced block: skipped for blocks
// that could not take it themselves.
bool canTakeSyncedTransform(const ecs::Registry& registry, ecs::Entity block) {
  // Validity is tested first because the other lookups need a live entity. The conditions match
  // those of setRotation and setFlipOnAxis: no render block, no transform lock, and a frame from
  // the layout. Permissions are not part of it.
  return registry.valid(block) &&
         !registry.anyOf<designblocks::RenderBlockTag, designblocks::TransformLockedTag>(block) &&
         registry.allOf<designblocks::DesignBlockFrame>(block);
}

}  // namespace

// ---- position ----------------------------------------------------------------

namespace {

// The work behind setPositionX and setPositionY. The order of the checks decides which error a
// caller sees when several apply: a locked block given NaN reports the value, and a locked block
// without the "layer/move" scope reports the lock.
QORResult<void> setPositionOnAxis(QOR& api, Block block, Axis axis, float value, std::source_location location) {
  auto& services = api.getServices();
  auto& entities = services.get<SceneEntitiesService>();
  auto& registry = entities.registry;
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  const ecs::Entity e = toEntity(block);
  // NaN or an infinity stored as a position would spread through later layout arithmetic, so it is
  // stopped before any change.
  if (!std::isfinite(value)) return notFinite(value, location);
  if (registry.allOf<designblocks::RenderBlockTag>(e)) {
    return typeError(ErrorId::BLOCK_TYPE_NO_POSITION, registry, e, location);
  }
  // Here the parent decides the position, so a value set from outside is refused. Contrast the
  // getters, which still read such a block.
  if (isRelativelyPlaced(registry, e)) return Error(ErrorId::BLOCK_POSITION_PARENT_CONTROLLED, {}, location);
  if (registry.allOf<designblocks::TransformLockedTag>(e)) return Error(ErrorId::BLOCK_POSITION_LOCKED, {}, location);
  if (auto error = checkPermission(api, block, "layer/move")) return std::move(*error);

  // A group moves its members by the difference to its current x, which the
  // systems must have brought up to date.
  if (registry.allOf<designblocks::Group>(e)) runImplicitSystemsUpdate(services, true);
  if (axis == Axis::X) {
    layout::setPositionX(entities, e, value);
  } else {
    layout::setPositionY(entities, e, value);
  }
  // The tag asks for an automatic position. It is removed as soon as either axis is set
  // explicitly, so that the value given by the caller stands.
  if (registry.allOf<designblocks::NeedsFreeLayoutAutoPositionTag>(e)) {
    registry.remove<designblocks::NeedsFreeLayoutAutoPositionTag>(e);
  }
  if (registry.allOf<designblocks::SyncedProperties>(e)) {
    // Each axis has its own key, so a change of x does not mark y. The callback hands over the
    // position itself and not the distance moved: after setting x to 120, the other block also
    // gets x 120, wherever it was before.
    markSyncedPropertyDirty(entities, e, axis == Axis::X ? "position/x" : "position/y",
                            [axis, value](core::ServiceRegistry& target, ecs::Entity other) {
                              auto& otherEntities = target.get<SceneEntitiesService>();
                              if (axis == Axis::X) {
                                // The layout setter is called directly, so the checks above are
                                // not repeated for the other block.
                                layout::setPositionX(otherEntities, other, value);
                              } else {
                                layout::setPositionY(otherEntities, other, value);
                              }
                            });
  }
  return {};
}

QORResult<void> setPositionModeOnAxis(QOR& api, Block block, Axis axis, PositionMode mode,
                                      std::source_location location) {
  auto& entities = api.getServices().get<SceneEntitiesService>();
  auto& registry = entities.registry;
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  const ecs::Entity e = toEntity(block);
  if (registry.allOf<designblocks::RenderBlockTag>(e)) {
    return typeError(ErrorId::BLOCK_TYPE_NO_POSITION, registry, e, location);
  }
  if (isRelativelyPlaced(registry, e)) return Error(ErrorId::BLOCK_POSITION_PARENT_CONTROLLED, {}, location);
  const bool locked = registry.allOf<designblocks::TransformLockedTag>(e);
  // A group accepts Absolute alone. The test is prepared here because the two axes use it at
  // different points below.
  const bool groupNotAbsolute = mode != PositionMode::Absolute && registry.allOf<designblocks::Group>(e);
  // The two axes test lock and group mode in opposite orders.
  if (axis == Axis::X) {
    // A locked group set to Percent shows the difference: on X it reports BLOCK_POSITION_LOCKED,
    // on Y BLOCK_GROUP_ABSOLUTE_ONLY. Callers may depend on which error they get, so merging the
    // branches would be visible to them.
    if (locked) return Error(ErrorId::BLOCK_POSITION_LOCKED, {}, location);
    if (groupNotAbsolute) return Error(ErrorId::BLOCK_GROUP_ABSOLUTE_ONLY, {}, location);
  } else {
    if (groupNotAbsolute) return Error(ErrorId::BLOCK_GROUP_ABSOLUTE_ONLY, {}, location);
    if (locked) return Error(ErrorId::BLOCK_POSITION_LOCKED, {}, location);
  }
  if (auto error = checkPermission(api, block, "layer/move")) return std::move(*error);

  // A mode outside the enumeration gets this far for blocks that are not groups. It writes no
  // unit, yet the update signal and the sync mark follow and the call succeeds.
  writePositionMode(registry, e, axis, mode);
  if (registry.allOf<designblocks::SyncedProperties>(e)) {
    markSyncedPropertyDirty(entities, e, axis == Axis::X ? "position/x/mode" : "position/y/mode",
                            [axis, mode](core::ServiceRegistry& target, ecs::Entity other) {
                              auto& otherRegistry = target.get<SceneEntitiesService>().registry;
                              // The other block is tested because writePositionMode adds a
                              // Position where there is none, which must not happen on an entity
                              // that no longer exists.
                              if (otherRegistry.valid(other)) writePositionMode(otherRegistry, other, axis, mode);
                            });
  }
  return {};
}

// The checks shared by the position and size getters: the block's
// `Component` (Position or Size) on success. A render block has neither
// (`typeId`); a design block may lack it (`missingId`).
template <typename Component>
QORResult<Component> readLayoutComponent(QOR& api, Block block, ErrorId typeId, ErrorId missingId,
                                         std::source_location location) {
  // A template over the component keeps the order of checks the same for positions and sizes. No
  // permission is asked for, since nothing changes.
  auto& entities = api.getServices().get<SceneEntitiesService>();
  const auto& registry = entities.registry;
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  const ecs::Entity e = toEntity(block);
  // The render block test comes before the lookup so that the two failures stay apart: a block
  // type that cannot have the component, named in the error, and a block that merely lacks it.
  if (registry.allOf<designblocks::RenderBlockTag>(e)) return typeError(typeId, registry, e, location);
  const auto* component = registry.tryGet<Component>(e);
  if (component == nullptr) return Error(missingId, {}, location);
  // Returns a copy, so the caller holds no pointer into the registry that a later change could
  // invalidate.
  return *component;
}

QORResult<layout::Position> readPosition(QOR& api, Block block, std::source_location location) {
  return readLayoutComponent<layout::Position>(api, block, ErrorId::BLOCK_TYPE_NO_POSITION,
                                               ErrorId::BLOCK_NO_POSITION, location);
}

}  // namespace

// The source location is taken here and handed down, so that errors built from it point to this
// method and not to the helper shared by both axes. The other public methods in this file that use
// a shared helper do the same.
QORResult<void> QOR::setPositionX(Block block, float x) {
  return setPositionOnAxis(*this, block, Axis::X, x, std::source_location::current());
}

QORResult<void> QOR::setPositionY(Block block, float y) {
  return setPositionOnAxis(*this, block, Axis::Y, y, std::source_location::current());
}

QORResult<void> QOR::setPositionXMode(Block block, PositionMode mode) {
  return setPositionModeOnAxis(*this, block, Axis::X, mode, std::source_location::current());
}

QORResult<void> QOR::setPositionYMode(Block block, PositionMode mode) {
  return setPositionModeOnAxis(*this, block, Axis::Y, mode, std::source_location::current());
}

QORResult<float> QOR::getPositionX(Block block) {
  auto position = readPosition(*this, block, std::source_location::current());
  if (!position) return std::move(position).error();
  // The stored number comes back without its unit: an edge at 50 percent gives 50, just like one
  // at 50 design units. getPositionXMode tells them apart.
  return position->left.value;
}

QORResult<float> QOR::getPositionY(Block block) {
  auto position = readPosition(*this, block, std::source_location::current());
  if (!position) return std::move(position).error();
  // As for x, the number has to be read together with getPositionYMode.
  return position->top.value;
}

QORResult<PositionMode> QOR::getPositionXMode(Block block) {
  auto position = readPosition(*this, block, std::source_location::current());
  if (!position) return std::move(position).error();
  // The mode is derived from the whole Position, because the placement type can override the unit
  // of the edge.
  return positionModeOf(*position, Axis::X);
}

QORResult<PositionMode> QOR::getPositionYMode(Block block) {
  auto position = readPosition(*this, block, std::source_location::current());
  if (!position) return std::move(position).error();
  return positionModeOf(*position, Axis::Y);
}

// ---- size ----------------------------------------------------------------------

namespace {

// The work behind setWidth and setHeight. Once the checks pass there are three ways on: a group is
// scaled as a whole, a block whose crop need not or may not be kept gets the plain size, and the
// others get the crop-aware resize.
QORResult<void> setSizeOnAxis(QOR& api, Block block, Axis axis, float value, bool maintainCrop,
                              std::source_location location) {
  auto& services = api.getServices();
  auto& entities = services.get<SceneEntitiesService>();
  auto& registry = entities.registry;
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  const ecs::Entity e = toEntity(block);
  if (!std::isfinite(value)) return notFinite(value, location);
  // Permission is tested before the block type and the lock here, the reverse of the position
  // setters. A locked block without the scope therefore reports the missing permission.
  if (auto error = checkPermission(api, block, "layer/resize")) return std::move(*error);
  if (registry.allOf<designblocks::RenderBlockTag>(e)) {
    return typeError(ErrorId::BLOCK_TYPE_NO_SIZE, registry, e, location);
  }
  if (registry.allOf<designblocks::TransformLockedTag>(e)) {
    return Error(ErrorId::BLOCK_TRANSFORM_LOCKED_RESIZE, {}, location);
  }

  // A group is scaled as a whole about its top-left corner.
  if (registry.allOf<designblocks::Group>(e)) {
    // The factor below is computed from the group's current size, so that size has to be up to
    // date first.
    runImplicitSystemsUpdate(services, false);
    auto current = axis == Axis::X ? api.getWidth(block) : api.getHeight(block);
    if (!current) return std::move(current).error();
    // The comparison is negated so that NaN is caught together with zero and negative sizes. Any
    // of them would make the division below meaningless.
    if (!(*current > 0.0f)) {
      return Error(axis == Axis::X ? ErrorId::BLOCK_WIDTH_INVALID_FOR_SCALING
                                   : ErrorId::BLOCK_HEIGHT_INVALID_FOR_SCALING,
                   {}, location);
    }
    // A group 200 wide that is set to 300 is scaled by 300 / 200 = 1.5, and the single factor
    // applies to its height too, so 100 becomes 150. scale runs its own checks again and its
    // errors are returned. maintainCrop has no effect on groups.
    return api.scale(block, value / *current, 0.0f, 0.0f);
  }

  // A size given for a single axis cannot be combined with a fixed ratio or a fixed size, so both
  // tags are dropped. This happens after the last check that can refuse the call for a block that
  // is not a group.
  if (registry.allOf<designblocks::FixedAspectRatioTag>(e)) registry.remove<designblocks::FixedAspectRatioTag>(e);
  if (registry.allOf<designblocks::FixedSizeTag>(e)) registry.remove<designblocks::FixedSizeTag>(e);
  // Only whether cropping is allowed matters here; a refusal picks the plain
  // path instead of failing the call.
  const bool cropRefused = checkPermission(api, block, "layer/crop").has_value();
  const char* key = axis == Axis::X ? "width" : "height";
  const bool synced = registry.allOf<designblocks::SyncedProperties>(e);

  // The plain path is chosen once for the edited block, and its sync callback keeps to it. The
  // other block's crop permission is not asked for.
  if (!maintainCrop || cropRefused) {
    setPlainSize(entities, e, axis, value);
    if (synced) {
      markSyncedPropertyDirty(entities, e, key, [axis, value](core::ServiceRegistry& target, ecs::Entity other) {
        setPlainSize(target.get<SceneEntitiesService>(), other, axis, value);
      });
    }
    return {};
  }

  // The crop-aware resize starts from the block's present layout, so pending updates are brought
  // in before it. The plain path above needs no such step.
  runImplicitSystemsUpdate(services, true);
  resizeKeepingCrop(services, e, axis, value);
  if (synced) {
    // The callback receives the target size and not a factor, so a synced block ends up at the
    // same width or height even if it started from a different one.
    markSyncedPropertyDirty(entities, e, key, [axis, value](core::ServiceRegistry& target, ecs::Entity other) {
      resizeKeepingCrop(target, other, axis, value);
    });
  }
  return {};
}

QORResult<void> setSizeModeOnAxis(QOR& api, Block block, Axis axis, SizeMode mode, std::source_location location) {
  auto& services = api.getServices();
  auto& entities = services.get<SceneEntitiesService>();
  auto& registry = entities.registry;
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  const ecs::Entity e = toEntity(block);
  // The order of checks matches setSizeOnAxis, without the test for a finite number. Groups have
  // no special case here.
  if (auto error = checkPermission(api, block, "layer/resize")) return std::move(*error);
  if (registry.allOf<designblocks::RenderBlockTag>(e)) {
    return typeError(ErrorId::BLOCK_TYPE_NO_SIZE, registry, e, location);
  }
  if (registry.allOf<designblocks::TransformLockedTag>(e)) {
    return Error(ErrorId::BLOCK_TRANSFORM_LOCKED_RESIZE, {}, location);
  }

  // For a mode outside the enumeration the result is empty: the block keeps its mode, while the
  // sync mark below is still set and the call still succeeds.
  const std::optional<layout::LayoutUnit> unit = unitOfSizeMode(mode);
  if (unit) {
    // The systems are brought up to date while the block still has its old mode. Switching to
    // Absolute or Percent skips this step.
    if (*unit == layout::LayoutUnit::Auto) runImplicitSystemsUpdate(services, false);
    setSizeMode(entities, e, axis, *unit);
  }
  if (registry.allOf<designblocks::SyncedProperties>(e)) {
    markSyncedPropertyDirty(entities, e, axis == Axis::X ? "width/mode" : "height/mode",
                            [axis, unit](core::ServiceRegistry& target, ecs::Entity other) {
                              // The optional is captured as it is, so an empty one does nothing on
                              // the other block either.
                              if (unit) setSizeMode(target.get<SceneEntitiesService>(), other, axis, *unit);
                            });
  }
  return {};
}

// Passes on the size flavour of the two errors, so getters for width, height and their modes fail
// in the same way.
QORResult<layout::Size> readSize(QOR& api, Block block, std::source_location location) {
  return readLayoutComponent<layout::Size>(api, block, ErrorId::BLOCK_TYPE_NO_SIZE, ErrorId::BLOCK_NO_SIZE,
                                           location);
}

}  // namespace

QORResult<void> QOR::setWidth(Block block, float width, bool maintainCrop) {
  return setSizeOnAxis(*this, block, Axis::X, width, maintainCrop, std::source_location::current());
}

QORResult<void> QOR::setHeight(Block block, float height, bool maintainCrop) {
  return setSizeOnAxis(*this, block, Axis::Y, height, maintainCrop, std::source_location::current());
}

// The stored size is read first even when a laid-out one will be returned, because that read
// carries the checks: a block without a Size fails here and does not reach the layout lookup.
QORResult<float> QOR::getWidth(Block block) {
  auto size = readSize(*this, block, std::source_location::current());
  if (!size) return std::move(size).error();
  auto& services = getServices();
  // An automatically sized text block reports its laid-out width.
  if (auto laidOut = designblocks::DesignBlockUtils::getWidth(services.get<SceneEntitiesService>(),
                                                              toEntity(block), services)) {
    return *laidOut;
  }
  // Without a laid-out value the stored number is returned in its own unit, so a width of 50
  // percent gives 50. getWidthMode says how to read it.
  return size->width.value;
}

QORResult<float> QOR::getHeight(Block block) {
  // Works as getWidth does, with the laid-out height taking precedence over the stored one.
  // setSizeOnAxis relies on both when it computes a group's factor.
  auto size = readSize(*this, block, std::source_location::current());
  if (!size) return std::move(size).error();
  auto& services = getServices();
  if (auto laidOut = designblocks::DesignBlockUtils::getHeight(services.get<SceneEntitiesService>(),
                                                               toEntity(block), services)) {
    return *laidOut;
  }
  return size->height.value;
}

QORResult<void> QOR::setWidthMode(Block block, SizeMode mode) {
  return setSizeModeOnAxis(*this, block, Axis::X, mode, std::source_location::current());
}

QORResult<void> QOR::setHeightMode(Block block, SizeMode mode) {
  return setSizeModeOnAxis(*this, block, Axis::Y, mode, std::source_location::current());
}

QORResult<SizeMode> QOR::getWidthMode(Block block) {
  auto size = readSize(*this, block, std::source_location::current());
  if (!size) return std::move(size).error();
  // Takes the stored unit, not the laid-out result. An automatically sized text block thus reports
  // Auto here while getWidth returns an actual width.
  return sizeModeOf(size->width);
}

QORResult<SizeMode> QOR::getHeightMode(Block block) {
  auto size = readSize(*this, block, std::source_location::current());
  if (!size) return std::move(size).error();
  return sizeModeOf(size->height);
}

// ---- whole-block resizing -------------------------------------------------------

QORResult<void> QOR::scale(Block block, float factor, float anchorX, float anchorY) {
  // Resizes both axes by one factor about an anchor point. The anchor is given as a fraction of
  // the block's own frame, so (0, 0) is the top-left corner, as used for groups, and (0.5, 0.5)
  // the centre.
  auto& services = getServices();
  auto& entities = services.get<SceneEntitiesService>();
  auto& registry = entities.registry;
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  const ecs::Entity e = toEntity(block);
  if (auto error = checkPermission(*this, block, "layer/resize")) return std::move(*error);
  // The three numbers are tested together and all of them go into the error, so a caller can see
  // which one was not finite.
  if (!std::isfinite(factor) || !std::isfinite(anchorX) || !std::isfinite(anchorY)) {
    return Error(ErrorId::BLOCK_VALUES_NOT_FINITE_THREE,
                 {{"first", static_cast<double>(factor)},
                  {"second", static_cast<double>(anchorX)},
                  {"third", static_cast<double>(anchorY)}});
  }
  if (registry.allOf<designblocks::RenderBlockTag>(e)) {
    return typeError(ErrorId::BLOCK_TYPE_NO_FRAME, registry, e, std::source_location::current());
  }
  if (registry.allOf<designblocks::TransformLockedTag>(e)) return Error(ErrorId::BLOCK_TRANSFORM_LOCKED_SCALE);
  // The frame is looked up after this update and not before: the update can create or change it,
  // so an earlier pointer might be missing or out of date.
  runImplicitSystemsUpdate(services, false);
  const auto* frame = registry.tryGet<designblocks::DesignBlockFrame>(e);
  // A block that still has no frame after the update was not laid out, so there are no dimensions
  // to place the anchor in.
  if (frame == nullptr) return Error(ErrorId::BLOCK_NOT_LAID_OUT_SCALE);
  // Turns the fractions into a point: for a frame of 200 by 100, the anchor (0.5, 0.5) becomes
  // (100, 50).
  const glm::vec2 anchor(anchorX * frame->dimensions.x, anchorY * frame->dimensions.y);
  layout::scale(entities, services.get<designblocks::DesignBlocksRegistry>(), e, anchor, true, false, factor);
  return {};
}

QORResult<void> QOR::fillParent(Block block) {
  // An error from getParent is returned unchanged, ahead of the lock and the permissions.
  auto parent = getParent(block);
  if (!parent) return std::move(parent).error();
  auto& services = getServices();
  auto& entities = services.get<SceneEntitiesService>();
  const ecs::Entity e = toEntity(block);
  if (entities.registry.allOf<designblocks::TransformLockedTag>(e)) {
    return Error(ErrorId::BLOCK_TRANSFORM_LOCKED_FILL_PARENT);
  }
  // Filling the parent changes size as well as position, so both scopes are required. Either
  // refusal comes before the update and before any change to the block.
  if (auto error = checkPermission(*this, block, "layer/resize")) return std::move(*error);
  if (auto error = checkPermission(*this, block, "layer/move")) return std::move(*error);
  runImplicitSystemsUpdate(services, false);
  // The layout step measures the parent, so it runs after the update above. Its false result is
  // reported as a parent without a layout.
  if (!layout::fillParent(services, entities, e, toEntity(*parent))) {
    return Error(ErrorId::BLOCK_PARENT_NOT_LAID_OUT);
  }
  return {};
}

QORResult<void> QOR::resizeContentAware(std::vector<Block> blocks, float width, float height) {
  auto& services = getServices();
  auto& entities = services.get<SceneEntitiesService>();
  auto& registry = entities.registry;
  // Tested before the list is looked at, so even a call with no blocks fails when there is no
  // scene.
  if (!registry.valid(scene::findRootScene(entities))) return Error(ErrorId::SCENE_MUST_EXIST);
  if (!std::isfinite(width) || !std::isfinite(height)) {
    return Error(ErrorId::BLOCK_VALUES_NOT_FINITE_TWO,
                 {{"first", static_cast<double>(width)}, {"second", static_cast<double>(height)}});
  }
  // All blocks are checked and collected before any is resized. If the third of four is locked,
  // the first two have not been touched when the error is returned.
  std::vector<ecs::Entity> targets;
  targets.reserve(blocks.size());
  for (const Block block : blocks) {
    if (auto error = isInvalid(entities, block)) return std::move(*error);
    // Validity alone is not enough here: a block that exists but does not hang in the scene is
    // refused as well.
    if (auto error = isNotAttachedToScene(entities, block)) return std::move(*error);
    if (registry.allOf<designblocks::TransformLockedTag>(toEntity(block))) {
      return Error(ErrorId::BLOCK_TRANSFORM_LOCKED_RESIZE);
    }
    if (auto error = checkPermission(*this, block, "layer/resize")) return std::move(*error);
    targets.push_back(toEntity(block));
  }
  // The targets are handed over in one call with one common size, so the layout step sees them as
  // a set. It also receives an empty list if no blocks were given.
  if (!layout::resizeContentAware(services, entities, targets, width, height)) {
    return Error(ErrorId::EDITOR_PAGES_NOT_RESIZED);
  }
  return {};
}

// ---- stacking order ---------------------------------------------------------------

namespace {

using ReorderAction = void (*)(SceneEntitiesService&, ecs::Entity);

// Runs the shared checks and then the action passed in. The action returns nothing, so a call that
// passes the checks reports success even if the block was already at the end it was sent to.
QORResult<void> reorder(QOR& api, Block block, ReorderAction action, std::source_location location) {
  auto& entities = api.getServices().get<SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  const ecs::Entity e = toEntity(block);
  // Render blocks such as fills have no place in a stacking order, so they are refused with their
  // type in the error.
  if (entities.registry.allOf<designblocks::RenderBlockTag>(e)) {
    return typeError(ErrorId::BLOCK_TYPE_CANNOT_BE_ARRANGED, entities.registry, e, location);
  }
  action(entities, e);
  return {};
}

}  // namespace

QORResult<void> QOR::bringToFront(Block block) {
  return reorder(*this, block, &designblocks::DesignBlockActions::bringToFront, std::source_location::current());
}

QORResult<void> QOR::sendToBack(Block block) {
  return reorder(*this, block, &designblocks::DesignBlockActions::sendToBack, std::source_location::current());
}

QORResult<void> QOR::bringForward(Block block) {
  return reorder(*this, block, &designblocks::DesignBlockActions::bringForward, std::source_location::current());
}

QORResult<void> QOR::sendBackward(Block block) {
  return reorder(*this, block, &designblocks::DesignBlockActions::sendBackward, std::source_location::current());
}

// ---- scene properties -------------------------------------------------------------

namespace {

// The block check, then the scene's props ("SCENE.NOT_VALID" for a valid
// block that is not a scene).
QORResult<designblocks::SceneProps*> sceneProps(QOR& api, Block block, std::source_location location) {
  // On success this hands out a pointer into the registry. Read through it at once and do not keep
  // it, since changes to the registry can invalidate it.
  auto& entities = api.getServices().get<SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  auto* props = entities.registry.tryGet<designblocks::SceneProps>(toEntity(block));
  if (props == nullptr) return Error(ErrorId::SCENE_NOT_VALID, {}, location);
  return props;
}

// One member of the scene's properties.
template <typename Member>
QORResult<Member> readSceneProp(QOR& api, Block scene, Member designblocks::SceneProps::*member,
                                std::source_location location) {
  // The member pointer selects the field, and the value is copied out before the pointer from
  // sceneProps goes out of use.
  auto props = sceneProps(api, scene, location);
  if (!props) return std::move(props).error();
  return (*props)->*member;
}

// Changes the scene's properties in one patch.
template <typename Change>
QORResult<void> patchSceneProps(QOR& api, Block scene, Change&& change, std::source_location location) {
  // The pointer serves as a check here. The change itself goes through the registry's patch below,
  // so that the update signal is raised, which a write through the pointer would not do.
  auto props = sceneProps(api, scene, location);
  if (!props) return std::move(props).error();
  api.getServices().get<SceneEntitiesService>().registry.patch<designblocks::SceneProps>(toEntity(scene),
                                                                                       std::forward<Change>(change));
  return {};
}

}  // namespace

QORResult<types::SceneMode> QOR::getSceneMode(Block scene) {
  auto props = sceneProps(*this, scene, std::source_location::current());
  if (!props) return std::move(props).error();
  // The mode is optional, so a scene without one gives an error and not a default. This is why the
  // method does not use readSceneProp, which would return the optional itself.
  if (!(*props)->mode.has_value()) return Error(ErrorId::SCENE_NO_MODE);
  return *(*props)->mode;
}

QORResult<void> QOR::setSceneMode(Block scene, types::SceneMode mode) {
  // Assigns a value to the optional, so after this call getSceneMode succeeds for the scene. A
  // mode cannot be cleared this way.
  return patchSceneProps(
      *this, scene, [mode](designblocks::SceneProps& p) { p.mode = mode; }, std::source_location::current());
}

QORResult<types::SceneLayout> QOR::getSceneLayout(Block scene) {
  return readSceneProp(*this, scene, &designblocks::SceneProps::layout, std::source_location::current());
}

QORResult<void> QOR::setSceneLayout(Block scene, types::SceneLayout layout) {
  auto& services = getServices();
  // Validity is the one check made here. The rest is left to the scene action, whose error is
  // returned as it is.
  if (auto error = isInvalid(services.get<SceneEntitiesService>(), scene)) return std::move(*error);
  auto result = scene::SceneActions::setSceneLayout(services, toEntity(scene), layout);
  if (!result) return std::move(result).error();
  return {};
}

QORResult<types::DesignUnit> QOR::getDesignUnit(Block scene) {
  return readSceneProp(*this, scene, &designblocks::SceneProps::designUnit, std::source_location::current());
}

QORResult<void> QOR::setDesignUnit(Block scene, types::DesignUnit unit) {
  auto& services = getServices();
  // The given block has to be valid even though it is not passed to the conversion.
  if (auto error = isInvalid(services.get<SceneEntitiesService>(), scene)) return std::move(*error);
  // The conversion works on the root scene whatever block was given.
  auto result = scene::SceneActions::convertToDesignUnit(services, unit);
  if (!result) return std::move(result).error();
  return {};
}

QORResult<types::FontUnit> QOR::getFontSizeUnit(Block scene) {
  return readSceneProp(*this, scene, &designblocks::SceneProps::fontSizeUnit, std::source_location::current());
}

QORResult<void> QOR::setFontSizeUnit(Block scene, types::FontUnit unit) {
  // Replaces the unit in the scene's properties and nothing else in them. Unlike setDesignUnit, no
  // conversion is called.
  return patchSceneProps(
      *this, scene, [unit](designblocks::SceneProps& p) { p.fontSizeUnit = unit; }, std::source_location::current());
}

// ---- rotation and flip --------------------------------------------------------------

QORResult<void> QOR::setRotation(Block block, float angle) {
  auto& services = getServices();
  auto& entities = services.get<SceneEntitiesService>();
  auto& registry = entities.registry;
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  const ecs::Entity e = toEntity(block);
  // Permission comes before the test of the angle, so a caller without the scope sees the refusal
  // even when passing NaN.
  if (auto error = checkPermission(*this, block, "layer/rotate")) return std::move(*error);
  if (!std::isfinite(angle)) return notFinite(angle, std::source_location::current());
  if (registry.allOf<designblocks::RenderBlockTag>(e)) {
    return typeError(ErrorId::BLOCK_TYPE_CANNOT_HAVE_ROTATION, registry, e, std::source_location::current());
  }
  if (registry.allOf<designblocks::TransformLockedTag>(e)) return Error(ErrorId::BLOCK_TRANSFORM_LOCKED_ROTATE);
  runImplicitSystemsUpdate(services, false);
  // Tested after the update because a block that was just added may get its frame from it. Testing
  // earlier would refuse such a block.
  if (!registry.allOf<designblocks::DesignBlockFrame>(e)) return Error(ErrorId::BLOCK_NOT_LAID_OUT_ROTATION);
  layout::setRotation(entities, e, angle);
  if (registry.allOf<designblocks::SyncedProperties>(e)) {
    // The callback hands over the angle itself, not the turn made. A synced block that was
    // removed, is locked or has no frame keeps its rotation and raises no error.
    markSyncedPropertyDirty(entities, e, "rotation", [angle](core::ServiceRegistry& target, ecs::Entity other) {
      auto& otherEntities = target.get<SceneEntitiesService>();
      if (!canTakeSyncedTransform(otherEntities.registry, other)) return;
      layout::setRotation(otherEntities, other, angle);
    });
  }
  return {};
}

QORResult<float> QOR::getRotation(Block block) {
  auto& entities = getServices().get<SceneEntitiesService>();
  const auto& registry = entities.registry;
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  const ecs::Entity e = toEntity(block);
  if (registry.allOf<designblocks::RenderBlockTag>(e)) {
    return typeError(ErrorId::BLOCK_TYPE_NO_ROTATION, registry, e, std::source_location::current());
  }
  // Only the rotation about z is reported, since blocks turn in the plane. A block that has never
  // been rotated may lack the component and reads as 0.
  const auto* rotation = registry.tryGet<scene::EulerRotation>(e);
  return rotation ? rotation->value.z : 0.0f;
}

namespace {

// Takes the state wanted, not a toggle, so calling it twice with the same value leaves the block
// as after the first call. In contrast to setRotation, the block must also be attached to a scene.
QORResult<void> setFlipOnAxis(QOR& api, Block block, Axis axis, bool flip, std::source_location location) {
  auto& services = api.getServices();
  auto& entities = services.get<SceneEntitiesService>();
  auto& registry = entities.registry;
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  if (auto error = isNotAttachedToScene(entities, block)) return std::move(*error);
  const ecs::Entity e = toEntity(block);
  if (auto error = checkPermission(api, block, "layer/flip")) return std::move(*error);
  if (registry.allOf<designblocks::RenderBlockTag>(e)) {
    return typeError(ErrorId::BLOCK_TYPE_CANNOT_BE_FLIPPED, registry, e, location);
  }
  if (registry.allOf<designblocks::TransformLockedTag>(e)) {
    return Error(ErrorId::BLOCK_TRANSFORM_LOCKED_FLIP, {}, location);
  }
  runImplicitSystemsUpdate(services, false);
  // The frame is required even if the block already has the wanted state, so a block without a
  // layout fails in both cases. The error differs by axis.
  if (!registry.allOf<designblocks::DesignBlockFrame>(e)) {
    return Error(axis == Axis::X ? ErrorId::BLOCK_NOT_LAID_OUT_FLIP_H : ErrorId::BLOCK_NOT_LAID_OUT_FLIP_V, {},
                 location);
  }
  // With the scale at (-1, 1), asking for a horizontal flip finds no difference and does nothing,
  // while asking for none flips it back. The sync mark below is set in both cases.
  if (isFlipped(registry, e, axis) != flip) flipOnAxis(entities, e, axis);
  if (registry.allOf<designblocks::SyncedProperties>(e)) {
    markSyncedPropertyDirty(entities, e, axis == Axis::X ? "flip/horizontal" : "flip/vertical",
                            [axis, flip](core::ServiceRegistry& target, ecs::Entity other) {
                              auto& otherEntities = target.get<SceneEntitiesService>();
                              if (!canTakeSyncedTransform(otherEntities.registry, other)) return;
                              // Compared with the other block's own state, which may differ from
                              // that of the edited block. One that is already flipped as wanted
                              // would otherwise be turned the wrong way.
                              if (isFlipped(otherEntities.registry, other, axis) != flip) {
                                flipOnAxis(otherEntities, other, axis);
                              }
                            });
  }
  return {};
}

}  // namespace

QORResult<void> QOR::setFlipHorizontal(Block block, bool flip) {
  return setFlipOnAxis(*this, block, Axis::X, flip, std::source_location::current());
}

QORResult<void> QOR::setFlipVertical(Block block, bool flip) {
  return setFlipOnAxis(*this, block, Axis::Y, flip, std::source_location::current());
}

// Reads more leniently than the setters act: the block need not be attached to a scene or laid
// out. Without a Scale component both flags are false.
QORResult<Flip> QOR::getFlip(Block block) {
  auto& entities = getServices().get<SceneEntitiesService>();
  const auto& registry = entities.registry;
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  const ecs::Entity e = toEntity(block);
  if (registry.allOf<designblocks::RenderBlockTag>(e)) {
    return typeError(ErrorId::BLOCK_TYPE_CANNOT_BE_FLIPPED, registry, e, std::source_location::current());
  }
  return Flip{isFlipped(registry, e, Axis::X), isFlipped(registry, e, Axis::Y)};
}

}  // namespace qor
