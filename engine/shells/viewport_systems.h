// The viewport-culling service the engine registers and its design-block
// group drives. Owed by the vector path editing area: until it is built the
// service keeps no culling state and its pass culls nothing.
#pragma once

#include "engine/core/service.h"
#include "engine/shells/shell.h"

namespace qor::core {
class ServiceRegistry;
}

namespace qor::viewport {

class ViewportCullingService final : public core::Service<ViewportCullingService>, public shells::Shell {
 public:
  // The per-frame culling pass.
  void update(core::ServiceRegistry& /*registry*/) {}
};

}  // namespace qor::viewport
