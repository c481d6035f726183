// A pointer move with the button up (or a resting pointer while something
// plays) asks which block lies under the pointer: a hover request.
#pragma once

#include "engine/entities/system.h"

namespace qor::editor {

class HoverHighlightSystem final : public entities::System<HoverHighlightSystem> {
 public:
  void update(core::ServiceRegistry& registry) const override;
};

}  // namespace qor::editor
