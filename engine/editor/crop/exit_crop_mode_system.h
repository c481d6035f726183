// Ends the crop edit mode on a single click beside the draggable handles,
// and whenever the mode lost its block (another mode, no single visible
// croppable selection); then removes the crop handles, the crop grid, the
// crop tags and what a cut-short drag left on the block.
#pragma once

#include "engine/entities/system.h"

namespace qor::editor {

class ExitCropModeSystem final : public entities::System<ExitCropModeSystem> {
 public:
  void update(core::ServiceRegistry& registry) const override;
};

}  // namespace qor::editor
