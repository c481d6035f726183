// The trigger-render command: asks for the scene to be drawn again in the
// next update, even when nothing else changed. Its command system puts
// NeedsRenderTag on every root scene, which the render system group watches.
#pragma once

#include <memory>
#include <optional>

#include "engine/commands/command.h"
#include "engine/commands/command_system.h"
#include "engine/core/core_fwd.h"
#include "engine/entities/entities_fwd.h"
#include "engine/model/editor/edit_mode_components.h"

namespace qor::editor {

class TriggerRenderCommandSystem final : public commands::ICommandSystem<TriggerRenderCommand> {
 public:
  using ICommandSystem::ICommandSystem;
  using ICommandSystem::update;
  // Tags every root scene that lacks it with NeedsRenderTag; always
  // succeeds, without a follow-up batch.
  std::optional<commands::CommandBuffer> update(const ecs::Entity entity, const TriggerRenderCommand& command,
                                                core::ServiceRegistry& services) const override;
};

std::unique_ptr<TriggerRenderCommandSystem> makeTriggerRenderCommandSystem(entities::MainEntitiesService& main);

// Queues a trigger-render command as a batch of its own, handled in the
// next update call.
void queueTriggerRender(core::ServiceRegistry& services);

}  // namespace qor::editor
