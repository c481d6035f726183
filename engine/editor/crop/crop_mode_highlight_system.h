// With "page/highlightWhenCropping" on, the current page may show its hover
// highlight only in the crop edit mode: the system takes the page's
// DisableHighlightTag away in the crop mode and puts it back in every other.
#pragma once

#include "engine/entities/system.h"

namespace qor::editor {

class CropModeHighlightSystem final : public entities::System<CropModeHighlightSystem> {
 public:
  void update(core::ServiceRegistry& registry) const override;
};

}  // namespace qor::editor
