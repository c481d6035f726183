// Which edit handle is under the pointer, and clicks and double clicks on
// handles. Handles are hit in their input area (turned by their screen
// rotation), higher sorting orders first.
#pragma once

#include "engine/ecs/entity.h"
#include "engine/entities/system.h"

namespace qor::editor {

struct HoveredHandles {
  ecs::Entity hovered = ecs::nullEntity;
  // The first element-move handle under the pointer, hovered or not.
  ecs::Entity move = ecs::nullEntity;
};

// Marks the handle under the newest pointer position with HoveredHandleTag
// and keeps the input state's pointer-over flags.
HoveredHandles updateHoveredHandle(core::ServiceRegistry& registry);

// Runs updateHoveredHandle when the input changed and puts ClickedHandleTag
// and DoubleClickedHandleTag for one pass on clickable handles released on;
// a double click on the main handle marks the selected blocks too.
class HandleHoverAndClickSystem final : public entities::System<HandleHoverAndClickSystem> {
 public:
  void update(core::ServiceRegistry& registry) const override;
};

}  // namespace qor::editor
