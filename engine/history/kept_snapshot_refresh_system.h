// Once a pass has done its work, the current step of the active history
// keeps the scene as it stands where the scene still writes that step's
// document and the kept copies have grown (refreshKeptSnapshot).
#pragma once

#include "engine/entities/system.h"

namespace qor::editor {

class KeptSnapshotRefreshSystem final : public entities::System<KeptSnapshotRefreshSystem> {
 public:
  void update(core::ServiceRegistry& services) const override;
};

}  // namespace qor::editor
