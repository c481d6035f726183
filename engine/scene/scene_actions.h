// The engine-level operations that create a whole scene and change
// scene-wide properties: a blank scene, the conversion of every block
// measure to another design unit and the switch between the free page
// layout and a stack layout.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_service.h"
#include "engine/model/types/component_values.h"
#include "engine/result/result.h"
#include "engine/types/enums.h"

namespace qor::designblocks {
struct SceneProps;
}  // namespace qor::designblocks

namespace qor::scene {

class SceneActions {
 public:
  // Replaces the current document with a new scene holding `props`, a
  // camera and, for a stack layout (or with the page carousel switched on),
  // a stack. Resources that are not pending, the editor state and the undo
  // history of the old document go; the first history snapshot of the new
  // scene is requested. Never fails.
  static Result<ecs::Entity> createScene(core::ServiceRegistry& services, const designblocks::SceneProps& props,
                                         bool spacingInScreenspace, float spacing);

  // Scales every measure of the root scene's blocks that is in design units
  // from the scene's unit to `unit`, then records the new unit.
  // SCENE.NOT_VALID without a root scene.
  static Result<void> convertToDesignUnit(core::ServiceRegistry& services, const types::DesignUnit& unit);

  // Switches the scene between the free layout and the stack layouts,
  // moving its pages into a new stack or out of the old one (keeping their
  // place in the world). SCENE.ENTITY_INVALID for a dead entity,
  // SCENE.ENTITY_NOT_A_SCENE for one without scene props.
  static Result<void> setSceneLayout(core::ServiceRegistry& services, ecs::Entity scene, types::SceneLayout layout);

  // A new stack block under `parent`, not selectable, with an automatic
  // size, the axis of `layout` and the spacing given.
  static ecs::Entity createStack(core::ServiceRegistry& services, ecs::Entity parent, const types::SceneLayout& layout,
                                 bool spacingInScreenspace, float spacing);

  // Attaches the page to the scene's stack in a stack layout (the first
  // direct child carrying Stack), otherwise to the scene.
  static void addPageToScene(entities::SceneEntitiesService& entities, const ecs::Entity& scene,
                             const ecs::Entity& page);
};

}  // namespace qor::scene
