// Switching the editing role: rewrites the role, the global scope states and
// the double-click selection mode of the settings record in one step and
// announces the change.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/core/service.h"
#include "engine/result/result.h"
#include "engine/types/enums.h"

namespace qor::settings {

class RoleService final : public core::Service<RoleService> {
 public:
  // The registry must outlive the service (it owns it).
  explicit RoleService(core::ServiceRegistry& services) : services_(services) {}

  // Writes the role's row of the role table into the settings record of the
  // engine-global registry (creating the record when missing), raises the
  // settings update signal, then queues a RoleChangedEvent and triggers one
  // at once. Setting the current role again repeats every step. A value
  // that is not one of the four roles fails with "UTILS.ENUM_VALUE_INVALID"
  // and changes and announces nothing.
  QORResult<void> setRole(core::EditorRole role);

 private:
  core::ServiceRegistry& services_;
};

}  // namespace qor::settings
