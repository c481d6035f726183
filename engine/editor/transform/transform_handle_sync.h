// Places the transform handles on screen each frame: the main handle over
// the followed frame (at least 25 pixels a side), the resize handles at
// their relative positions, the rotation handle and the move icon below the
// frame, all turned with it.
#pragma once

#include "engine/entities/system.h"

namespace qor::editor {

class TransformHandleSyncSystem final : public entities::System<TransformHandleSyncSystem> {
 public:
  void update(core::ServiceRegistry& registry) const override;
};

}  // namespace qor::editor
