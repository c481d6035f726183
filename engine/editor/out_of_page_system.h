// Marks the blocks that lie off their page with OutOfPageTag, anew in every
// pass: a block in groups is judged, and marked, by its outermost group;
// pages and generated blocks never are. Boxes that only touch count as on
// the page.
#pragma once

#include "engine/entities/system.h"

namespace qor::editor {

class OutOfPageSystem final : public entities::System<OutOfPageSystem> {
 public:
  void update(core::ServiceRegistry& registry) const override;
};

}  // namespace qor::editor
