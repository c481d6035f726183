// The camera command systems of the engine's command group: clamping the
// camera and zooming to a block. The zoom-to-block system is built (editor
// area). Clamping is owed by the history, pages and camera area: until it
// is built it answers each of its commands with EDITOR.COMMAND_UNIMPLEMENTED.
#pragma once

#include <memory>

#include "engine/editor/zoom_to_block_command_system.h"
#include "engine/shells/shell_command_systems.h"
#include "engine/shells/shell_systems.h"

namespace qor::editor {

class ClampCameraCommandSystem final : public shells::UnbuiltCommandSystem<ClampCameraCommand> {
 public:
  using UnbuiltCommandSystem::UnbuiltCommandSystem;
};

inline std::unique_ptr<ClampCameraCommandSystem> makeClampCameraCommandSystem(entities::MainEntitiesService& main) {
  return std::make_unique<ClampCameraCommandSystem>(main);
}

}  // namespace qor::editor
