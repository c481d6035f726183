// With "page/selectWhenNoBlocksSelected" on, a page is selected as soon as
// no design block is: the only page, else the page last worked on, else the
// current page. Runs last in the pass.
#pragma once

#include "engine/ecs/entity.h"
#include "engine/entities/system.h"

namespace qor::selection {

class AutoSelectPageSystem final : public entities::System<AutoSelectPageSystem> {
 public:
  void update(core::ServiceRegistry& registry) const override;

 private:
  // The page of the most recently seen selected block.
  mutable ecs::Entity lastPage_ = ecs::nullEntity;
};

}  // namespace qor::selection
