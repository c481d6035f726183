// Old documents stored a block's mirroring as two flags; the engine mirrors
// through negative Scale components. Readers tag such blocks with
// NeedsLegacyFlip and the scene loader queues one LegacyFlipCommand, which
// this system answers in the next update pass, after layout.
#pragma once

#include <optional>

#include "engine/commands/command_system.h"
#include "engine/model/editor/legacy_flip_components.h"

namespace qor::editor {

// Converts the flags of every tagged block that has a frame into Scale and
// Position (through layout::applyLegacyFlip) and removes its tag; a tagged
// block without a frame keeps its tag. The command always succeeds.
class LegacyFlipCommandSystem final : public commands::ICommandSystem<LegacyFlipCommand> {
 public:
  explicit LegacyFlipCommandSystem(entities::MainEntitiesService& main) : ICommandSystem<LegacyFlipCommand>(main) {}

  using ICommandSystem<LegacyFlipCommand>::update;
  std::optional<commands::CommandBuffer> update(const ecs::Entity entity, const LegacyFlipCommand& command,
                                                core::ServiceRegistry& services) const override;
};

}  // namespace qor::editor
