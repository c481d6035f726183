/*
 * Carries out a queued zoom-to-block command: finds the camera of the block's scene, frames the
 * block with it and answers success or failure. With implicit updates enabled a command takes two
 * runs, the first merely marking it deferred and handing it back to be run again.
 */
#include "engine/editor/camera/zoom_to_block_command_system.h"

#include "engine/core/service_registry.h"
#include "engine/designblocks/camera/camera_framing.h"
#include "engine/entities/entity_destroy_system.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/scene/scene_queries.h"

namespace qor::editor {

std::optional<commands::CommandBuffer> ZoomToBlockCommandSystem::update(const ecs::Entity entity,
                                                                        const ZoomToBlockCommand& command,
                                                                        core::ServiceRegistry& services) const {
  auto& main = services.get<entities::MainEntitiesService>();
  auto& sceneEntities = services.get<entities::SceneEntitiesService>();
  const auto& reg = sceneEntities.registry;
  const ecs::Entity scene = scene::getSceneOf(sceneEntities, command.id);
  const ecs::Entity camera = scene::findCameraOfScene(sceneEntities, scene);
  // Checked before the deferral, so a scene without a camera fails on the first run, and again on
  // the second.
  if (scene::isNullId(camera) || !reg.valid(camera) || !reg.allOf<designblocks::Camera>(camera)) {
    return commands::fail(main, entity, ErrorId::EDITOR_ZOOM_NO_CAMERA);
  }
  const settings::QORSettings& settings = getSingletonComponent<settings::QORSettings>(main.registry);
  if (settings.features.implicitUpdatesEnabled && !command.deferred) {
    main.registry.patch<ZoomToBlockCommand>(entity, [](ZoomToBlockCommand& c) { c.deferred = true; });
    // The entity has to survive for its second run, so the marks for destruction and completion
    // are taken off. Its callback stays attached and is not answered yet.
    main.registry.remove<entities::EntityDestroyTag, commands::CommittedTag>(entity);
    return commands::CommandBuffer{entity};
  }
  // The block may have gone since it was queued, or may have no frame yet. Without implicit
  // updates there is no second run, so the frame must already exist on the first.
  if (!reg.valid(command.id) || !reg.allOf<designblocks::DesignBlockFrame>(command.id)) {
    return commands::fail(main, entity, ErrorId::EDITOR_ZOOM_BLOCK_NOT_LAYOUTED);
  }
  const types::OuterMargin2D& insets = settings.camera.safeAreaInsets;
  computeZoomToBlockCamera(camera, sceneEntities, command.id,
                           EdgeInsets{command.padding.left, command.padding.top, command.padding.right,
                                      command.padding.bottom},
                           EdgeInsets{insets.left, insets.top, insets.right, insets.bottom}, true);
  // The empty value is enough: zoomToBlock's callback looks only at whether the result holds one.
  return commands::succeed(main, entity, ecs::MetaAny());
}

}  // namespace qor::editor
