// The command systems of the first command group that move blocks into and
// out of the scene as text and that ask for the scene to be presented:
// "qor/loadElements", "qor/saveElements" and "qor/render".
#pragma once

#include <memory>
#include <optional>

#include "engine/commands/command.h"
#include "engine/commands/command_system.h"
#include "engine/commands/render_to_screen_command.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/system_group.h"
#include "engine/model/commands/element_command_records.h"

namespace qor::commands {

// Sizes the render target to the root scene's camera and marks the root
// scene for presentation in this pass (and for a redraw when the target's
// size changed). Without a rendering service, a live root-scene camera or a
// finite camera resolution it changes nothing. Always answers with an empty
// success.
class RenderToScreenCommandSystem final : public ICommandSystem<RenderToScreenCommand> {
 public:
  using ICommandSystem::ICommandSystem;
  using ICommandSystem::update;
  std::optional<CommandBuffer> update(const ecs::Entity entity, const RenderToScreenCommand& command,
                                      core::ServiceRegistry& services) const override;
};

// Reads a blocks document into the root scene: pages go under the scene,
// other blocks under the page nearest to the viewport centre (the scene
// without one). Answers with the loaded elements. Fails with
// EDITOR.SCENE_CONTENT_EMPTY for blank text, SCENE.NOT_VALID without a root
// scene, and SCENE.BLOCKS_INPUT_INVALID for text that is not a blocks
// document or a malformed one; on failure no block is left behind.
class LoadElementsCommandSystem final : public ICommandSystem<LoadElementsCommand> {
 public:
  using ICommandSystem::ICommandSystem;
  using ICommandSystem::update;
  std::optional<CommandBuffer> update(const ecs::Entity entity, const LoadElementsCommand& command,
                                      core::ServiceRegistry& services) const override;
};

// Writes the listed blocks as a blocks document in the "QOR1" envelope.
// Fails with SCENE.BLOCK_AT_INDEX_INVALID naming the first id that is not a
// live block, and with the serializer's error when writing fails.
class SaveElementsCommandSystem final : public ICommandSystem<SaveElementsCommand> {
 public:
  using ICommandSystem::ICommandSystem;
  using ICommandSystem::update;
  std::optional<CommandBuffer> update(const ecs::Entity entity, const SaveElementsCommand& command,
                                      core::ServiceRegistry& services) const override;
};

inline std::unique_ptr<RenderToScreenCommandSystem> makeRenderToScreenCommandSystem(
    entities::MainEntitiesService& main) {
  return std::make_unique<RenderToScreenCommandSystem>(main);
}

// The group "SceneSerializationCommands": the load, then the save command
// system, so every load of a pass runs before every save.
inline std::unique_ptr<entities::SystemGroup> makeSceneSerializationCommandsGroup(
    entities::MainEntitiesService& main) {
  auto group = std::make_unique<entities::SystemGroup>("SceneSerializationCommands");
  group->addSystem(std::make_unique<LoadElementsCommandSystem>(main));
  group->addSystem(std::make_unique<SaveElementsCommandSystem>(main));
  return group;
}

}  // namespace qor::commands
