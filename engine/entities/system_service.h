// The service that holds the top-level systems and groups in the order in
// which they run.
#pragma once

#include <deque>
#include <memory>

#include "engine/core/service.h"
#include "engine/entities/system.h"
#include "engine/entities/system_pass.h"
#include "engine/result/result.h"

namespace qor::entities {

class SystemService : public core::Service<SystemService> {
 public:
  SystemService() = default;
  // Releases the systems, first to last.
  ~SystemService() override;

  // Tells the system onAdded, then appends it.
  void addSystem(std::unique_ptr<ISystem> system);

  // Runs every system once by the run rule, front to back, outside a frame:
  // nothing else of a frame happens (no command batches, no event
  // delivery). A pass of its own: refused while another pass runs. The
  // scene passes run it; the areas ask them.
  Result<void> runSystems(core::ServiceRegistry& registry);

  std::deque<std::shared_ptr<ISystem>> systems;
  // Keeps passes over the systems from nesting.
  SystemPassGuard passGuard;
};

}  // namespace qor::entities
