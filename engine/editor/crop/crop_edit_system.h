// Turns drags of the crop handles into edits of the cropped block: the move
// handle moves the fill content inside the frame, an outer handle scales it
// about the opposite content corner, an inner handle resizes the frame while
// the content stays put. Each finished drag is one undo step named
// "action.image.crop".
#pragma once

#include "engine/entities/system.h"

namespace qor::editor {

class CropEditSystem final : public entities::System<CropEditSystem> {
 public:
  void update(core::ServiceRegistry& registry) const override;
};

}  // namespace qor::editor
