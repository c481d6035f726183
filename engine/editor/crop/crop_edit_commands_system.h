// The two crop commands of the host: "qor/editor/setAbsoluteCropTranslation"
// places the fill content of the selected block (the one selected last) so
// that its origin corner lies at a point of the frame, as far as the content
// keeps covering the frame; "qor/editor/setCropAreaSize" gives its frame a
// size while the content keeps its place. Each command is answered: an
// empty success, EDITOR.CROP_NO_SELECTED_ELEMENT without a selection or
// EDITOR.CROP_ELEMENT_NOT_CROPPABLE for a block that cannot be cropped.
#pragma once

#include "engine/entities/system.h"

namespace qor::editor {

class CropEditCommandsSystem final : public entities::System<CropEditCommandsSystem> {
 public:
  void update(core::ServiceRegistry& registry) const override;
};

}  // namespace qor::editor
