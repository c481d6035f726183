// What a text block asks of the tracker of text changes
// (systems/text_change_tracker.h): whether its update is due, and to be
// noted again. The engine registers the tracker under this interface.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/core/service.h"
#include "engine/ecs/entity.h"

namespace qor::ecs {
class Registry;
}

namespace qor::designblocks {

class TextUpdateMarks : public core::Service<TextUpdateMarks> {
 public:
  // Listens to the registries and services that text work reads; called
  // at the start of every pass.
  virtual void connect(core::ServiceRegistry& services) = 0;
  virtual bool connectedTo(const ecs::Registry& scene) const = 0;
  // Whether the block's update is due; clears the mark. Always true while
  // the tracker is not connected.
  virtual bool takeUpdateDue(ecs::Entity block) = 0;
  // Whether the block's update is due, the mark kept. Always true while the
  // tracker is not connected.
  virtual bool updateDue(ecs::Entity block) const = 0;
  // Both passes redo the text work of the block (when it is a text block).
  virtual void noteBlock(ecs::Entity block) = 0;
};

}  // namespace qor::designblocks
