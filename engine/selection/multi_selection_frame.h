// The frame of the multi-selection entity: the box of its visible blocks,
// in the entity's own rotation, in the space of the entity's parent. Each
// block is placed through its world matrix, so blocks under other parents
// count where they are drawn. With no visible block the frame stays.
#pragma once

#include "engine/entities/system.h"

namespace qor::selection {

class UpdateMultiSelectionSystem final : public entities::System<UpdateMultiSelectionSystem> {
 public:
  void update(core::ServiceRegistry& registry) const override;
};

}  // namespace qor::selection
