/*
 * Answers in two stages. The block's state (lock, parent layout, position type, page settings)
 * first decides which transforms are possible at all, and the scopes then narrow that result.
 * Pages take a branch of their own, ruled by settings; other blocks depend on lock and placement
 * alone.
 */
#include "engine/designblocks/actions/transform_capabilities.h"

#include <utility>

#include "engine/designblocks/base/design_block_utils.h"
#include "engine/designblocks/base/scope_permissions.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/settings/qor_settings.h"

namespace qor::designblocks::DesignBlockUtils {

TransformCapabilities getTransformCapabilities(entities::SceneEntitiesService& entities,
                                               const settings::QORSettings& settings, ecs::Entity block) {
  const ecs::Registry& registry = entities.registry;
  ecs::Entity group = ecs::nullEntity;
  // For the Adopter role the first ancestor listed is remembered, as its move scope can stand in
  // for the block's own. For other roles the group stays null.
  if (settings.role == core::EditorRole::Adopter) {
    const std::vector<ecs::Entity> groups = getAncestors(block, entities);
    if (!groups.empty()) group = groups.front();
  }

  const bool locked = registry.allOf<TransformLockedTag>(block);
  const auto* parent = std::as_const(registry).tryGet<scene::Parent>(block);
  // The parent must be alive before its tag is read, since a Parent may name an entity that is
  // gone.
  const bool laidOut = parent && registry.valid(parent->value) && registry.allOf<ControlsChildLayoutTag>(parent->value);
  // Placed by the parent's layout: the position type, not the unit, decides.
  const auto* position = std::as_const(registry).tryGet<layout::Position>(block);
  const bool relative = position && position->type == layout::PositionType::Relative;

  bool crop = false;
  bool resize = false;
  bool rotate = false;
  bool flip = false;
  // Starts as true, so a locked page, which no branch below touches, cannot be moved.
  bool moveBlocked = true;
  if (registry.allOf<PageTag>(block)) {
    if (!locked) {
      crop = settings.page.allowCropInteraction;
      resize = settings.page.allowResizeInteraction;
      // A page placed by a layout can still be cropped and resized as the settings say, but keeps
      // rotate, flip and move off.
      if (!laidOut && !relative) {
        const ecs::Entity root = findRootScene(entities);
        const auto* sceneProps = root != ecs::nullEntity ? registry.tryGet<SceneProps>(root) : nullptr;
        // A Free scene lets pages move even against the setting: with allowMoveInteraction false,
        // free is true and moveBlocked becomes false. Without a root scene or its SceneProps, the
        // setting alone decides.
        const bool free = sceneProps && sceneProps->layout == types::SceneLayout::Free;
        rotate = settings.page.allowRotateInteraction;
        flip = free || settings.page.allowMoveInteraction;
        moveBlocked = !(free || settings.page.allowMoveInteraction);
      }
    }
  } else {
    crop = resize = !locked;
    rotate = flip = !(locked || laidOut || relative);
    moveBlocked = locked || laidOut || relative;
  }

  TransformCapabilities capabilities;
  const bool groupAllows = group != ecs::nullEntity && isAllowedByScope(entities, settings, "layer/move", group);
  // Either scope is enough for a move, but neither overrides moveBlocked; the other four
  // transforms ask the block's own scope only.
  if (!moveBlocked) capabilities.move = groupAllows || isAllowedByScope(entities, settings, "layer/move", block);
  capabilities.crop = crop && isAllowedByScope(entities, settings, "layer/crop", block);
  capabilities.resize = resize && isAllowedByScope(entities, settings, "layer/resize", block);
  capabilities.rotate = rotate && isAllowedByScope(entities, settings, "layer/rotate", block);
  capabilities.flip = flip && isAllowedByScope(entities, settings, "layer/flip", block);
  return capabilities;
}

}  // namespace qor::designblocks::DesignBlockUtils
