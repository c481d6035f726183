// Places the crop handles on screen: the frame handles on the block's frame,
// the scale handles on the content's corners and the move handle over the
// content, each with its drawing and input positions and rotations; hides
// the others while one is dragged and a scale handle that would cover a
// frame handle; and draws the crop grid at about a third and two thirds of
// the frame.
#pragma once

#include "engine/entities/system.h"

namespace qor::editor {

class CropHandleSyncSystem final : public entities::System<CropHandleSyncSystem> {
 public:
  void update(core::ServiceRegistry& registry) const override;
};

}  // namespace qor::editor
