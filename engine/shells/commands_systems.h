// Command systems of the command layer whose commands are not built yet:
// rendering to the screen and loading and saving elements. Owed by the
// commands area (render-to-screen, element load and save commands). Until
// they are built they answer each of their commands with
// EDITOR.COMMAND_UNIMPLEMENTED.
#pragma once

#include <memory>

#include "engine/entities/system_group.h"
#include "engine/shells/components_commands.h"
#include "engine/shells/shell_command_systems.h"
#include "engine/shells/shell_systems.h"

namespace qor::commands {

class RenderToScreenCommandSystem final : public shells::UnbuiltCommandSystem<RenderToScreenCommand> {
 public:
  using UnbuiltCommandSystem::UnbuiltCommandSystem;
};
class LoadElementsCommandSystem final : public shells::UnbuiltCommandSystem<LoadElementsCommand> {
 public:
  using UnbuiltCommandSystem::UnbuiltCommandSystem;
};
class SaveElementsCommandSystem final : public shells::UnbuiltCommandSystem<SaveElementsCommand> {
 public:
  using UnbuiltCommandSystem::UnbuiltCommandSystem;
};

inline std::unique_ptr<RenderToScreenCommandSystem> makeRenderToScreenCommandSystem(
    entities::MainEntitiesService& main) {
  return std::make_unique<RenderToScreenCommandSystem>(main);
}

// The group "SceneSerializationCommands": the load, then the save command
// system.
inline std::unique_ptr<entities::SystemGroup> makeSceneSerializationCommandsGroup(
    entities::MainEntitiesService& main) {
  auto group = std::make_unique<entities::SystemGroup>("SceneSerializationCommands");
  group->addSystem(std::make_unique<LoadElementsCommandSystem>(main));
  group->addSystem(std::make_unique<SaveElementsCommandSystem>(main));
  return group;
}

}  // namespace qor::commands
