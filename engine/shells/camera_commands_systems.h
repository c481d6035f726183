// The camera command systems of the engine's command group: clamping the
// camera and zooming to a block. Owed by the commands area (camera clamp and
// zoom-to-block commands): until they are built they answer each of their
// commands with EDITOR.COMMAND_UNIMPLEMENTED.
#pragma once

#include <memory>

#include "engine/engine_module.h"
#include "engine/shells/shell_command_systems.h"
#include "engine/shells/shell_systems.h"

namespace qor::editor {

class ClampCameraCommandSystem final : public shells::UnbuiltCommandSystem<ClampCameraCommand> {
 public:
  using UnbuiltCommandSystem::UnbuiltCommandSystem;
};
class ZoomToBlockCommandSystem final : public shells::UnbuiltCommandSystem<ZoomToBlockCommand> {
 public:
  using UnbuiltCommandSystem::UnbuiltCommandSystem;
};

inline std::unique_ptr<ClampCameraCommandSystem> makeClampCameraCommandSystem(entities::MainEntitiesService& main) {
  return std::make_unique<ClampCameraCommandSystem>(main);
}
inline std::unique_ptr<ZoomToBlockCommandSystem> makeZoomToBlockCommandSystem(entities::MainEntitiesService& main) {
  return std::make_unique<ZoomToBlockCommandSystem>(main);
}

}  // namespace qor::editor
