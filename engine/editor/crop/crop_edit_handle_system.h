// The handles of the crop edit mode around the cropped block: the frame
// handles (corner brackets and edge bars on the frame), the scale handles
// (circles at the content's corners) and the move handle over the content.
// Created, restyled and destroyed in step with the block, its crop, its
// permissions and the settings; placed on screen by CropHandleSyncSystem
// right after.
#pragma once

#include "engine/entities/system.h"

namespace qor::editor {

class CropEditHandleSystem final : public entities::System<CropEditHandleSystem> {
 public:
  void update(core::ServiceRegistry& registry) const override;
};

}  // namespace qor::editor
