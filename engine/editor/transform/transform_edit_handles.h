// The transform handles of the selection: the main handle (the selection
// frame as a whole, which moves it), the corner and edge resize handles,
// the rotation handle and the move icon. Created, restyled and destroyed in
// step with the selection, the edit mode and the settings; placed on screen
// by TransformHandleSyncSystem right after.
#pragma once

#include "engine/entities/system.h"

namespace qor::editor {

class TransformEditHandleSystem final : public entities::System<TransformEditHandleSystem> {
 public:
  void update(core::ServiceRegistry& registry) const override;
};

}  // namespace qor::editor
