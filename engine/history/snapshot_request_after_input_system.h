// Asks for a history snapshot in every pass in which new input reached the
// input state: the edits that input drove have marked the scene by then,
// and a request without a marked scene stores nothing.
#pragma once

#include "engine/entities/system.h"

namespace qor::editor {

class HistorySnapshotRequestAfterInputStateChangeSystem final
    : public entities::System<HistorySnapshotRequestAfterInputStateChangeSystem> {
 public:
  void update(core::ServiceRegistry& services) const override;
};

}  // namespace qor::editor
