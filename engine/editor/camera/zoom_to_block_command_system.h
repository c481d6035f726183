// The command system that frames a block with the camera of its scene.
#pragma once

#include <memory>
#include <optional>

#include "engine/commands/command.h"
#include "engine/commands/command_system.h"
#include "engine/model/editor/camera_commands.h"
#include "engine/entities/entities_service.h"

namespace qor::editor {

// Moves and zooms the camera of the block's scene so that the block, with
// the command's padding and the safe-area insets around it, fills the view.
// While implicit updates are on, a command is first postponed once to the
// next pass, so that a block created in this update is laid out. Fails with
// EDITOR.ZOOM_NO_CAMERA when the block's scene has no live camera and with
// EDITOR.ZOOM_BLOCK_NOT_LAYOUTED when the block has no frame.
class ZoomToBlockCommandSystem final : public commands::ICommandSystem<ZoomToBlockCommand> {
 public:
  using ICommandSystem::ICommandSystem;
  using ICommandSystem::update;
  std::optional<commands::CommandBuffer> update(const ecs::Entity entity, const ZoomToBlockCommand& command,
                                                core::ServiceRegistry& services) const override;
};

inline std::unique_ptr<ZoomToBlockCommandSystem> makeZoomToBlockCommandSystem(entities::MainEntitiesService& main) {
  return std::make_unique<ZoomToBlockCommandSystem>(main);
}

}  // namespace qor::editor
