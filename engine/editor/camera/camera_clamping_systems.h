// The camera clamping group's systems: the zoom system holds each clamped
// scene's camera zoom within its limits, then the position system holds the
// camera's centre within the padded area of the request's blocks. Both tag
// the camera while a limit holds it and leave it alone while a page is
// being moved or transformed. Also the one-shot clamp-camera command, which
// clamps the root camera to the whole scene content.
#pragma once

#include <optional>
#include <span>

#include "engine/commands/command_system.h"
#include "engine/core/core_fwd.h"
#include "engine/designblocks/base/block_geometry.h"
#include "engine/model/editor/camera_commands.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/system.h"

namespace qor::editor {

// The union of the blocks' boxes (a scene stands for its content, a page
// with a margin is widened by it); boxes without extent are skipped.
designblocks::BoundingBox clampArea(const entities::SceneEntitiesService& entities, std::span<const ecs::Entity> blocks);

class ClampCameraZoomSystem final : public entities::System<ClampCameraZoomSystem> {
 public:
  void update(core::ServiceRegistry& services) const override;
};

class ClampCameraPositionSystem final : public entities::System<ClampCameraPositionSystem> {
 public:
  void update(core::ServiceRegistry& services) const override;
};

// Clamps the root camera to the scene content (grown by the command's
// paddings where the content is larger than the view) and answers where the
// camera stands in its range. The camera stays put while any scene has a
// position clamping request. Fails with "SCENE.NOT_VALID",
// "EDITOR.CAMERA_NOT_VALID" or "EDITOR.SCENE_SIZE_UNAVAILABLE".
class ClampCameraCommandSystem final : public commands::ICommandSystem<ClampCameraCommand> {
 public:
  using ICommandSystem::ICommandSystem;
  using ICommandSystem::update;
  std::optional<commands::CommandBuffer> update(const ecs::Entity entity, const ClampCameraCommand& command,
                                                core::ServiceRegistry& services) const override;
};

inline std::unique_ptr<ClampCameraCommandSystem> makeClampCameraCommandSystem(entities::MainEntitiesService& main) {
  return std::make_unique<ClampCameraCommandSystem>(main);
}

}  // namespace qor::editor
